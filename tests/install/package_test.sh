#!/bin/bash
# The Debian package, checked as a site would meet it:
#   package_test.sh build  BUILD_DIR OUT   cpack the build tree into OUT/*.deb
#   package_test.sh run    OUT SOURCE_DIR BUILD_DIR
#       unpack it into a temporary root and run --help, init, the demo, a
#       whole alert twice with the shipped settings (the second sends nothing
#       again; the metrics file of the settings, and --metrics), check and
#       history from there, a run that a settings typo stops (its metrics), the
#       run lock that root makes and the service's user then meets, and a C
#       host built with the package's pkg-config file, with the source and
#       build folders hidden behind empty read-only file systems (a private
#       mount namespace)
#   package_test.sh lintian OUT            lintian reports no error
#   package_test.sh units  OUT             systemd-analyze verify on both units
#   package_test.sh hardening OUT          every ELF file is linked -z relro -z now
#   package_test.sh security OUT           systemd-analyze security rates the
#       service's exposure 3.0 or lower
#   package_test.sh systemd-run OUT        a whole alert under the service's
#       sandbox, where systemd runs (skipped otherwise)
#   package_test.sh maintscripts OUT       removal stops every timer instance
#       and keeps it enabled, installing again starts it, purge unlinks it
#       and removes the metrics files, against a scratch root
set -euo pipefail
[[ ${Q7_TRACE:-} ]] && set -x
root="" work="" unit="" scratch=""

the_deb() {
  local debs=("$1"/*.deb)
  [[ -f ${debs[0]} ]] || { echo "no package in $1: the build step did not run" >&2; exit 1; }
  echo "${debs[0]}"
}

unpacked_root() {
  local root
  root=$(mktemp -d /tmp/q7package-root.XXXXXX)
  dpkg-deb -x "$(the_deb "$1")" "$root"
  echo "$root"
}

build() {
  local build_dir=$1 out=$2
  rm -rf "$out" && mkdir -p "$out"
  cpack --config "$build_dir/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
    { cat "$out/cpack.log" >&2; exit 1; }
  rm -rf "$out/_CPack_Packages"
  dpkg-deb --info "$(the_deb "$out")"
}

# Runs inside the mount namespace: the tree to hide is gone from here on.
run_hidden() {
  local root=$1 work=$2
  shift 2
  # The build folder first: it may lie inside the source folder.
  for folder in "$@"; do mount -t tmpfs -o ro,size=64k q7hidden "$folder"; done
  for folder in "$@"; do
    if [[ -n $(ls -A "$folder") ]]; then echo "$folder is still reachable" >&2; exit 1; fi
  done
  # The working folder may be one of them (ctest runs in the build folder).
  cd "$work"

  local program=$root/usr/bin/q7faalert
  "$program" --help >"$work/help.txt"
  grep -q "^usage: q7faalert" "$work/help.txt"

  "$program" init "$work/data" --account 001 --year 2026 >/dev/null
  [[ -f $work/data/ZKSystem.db && -f $work/data/ZKDATA_001_2026.db ]]

  # The demo data, then a whole alert through the alert command: the result's
  # description comes from the installed catalogs, the mail and the SMS from
  # the installed delivery libraries.
  "$program" demo --dir "$work/demo" >"$work/demo.txt"
  grep -q "The alert has been sent." "$work/demo.txt"
  # The shipped settings and example request, with /var/lib/q7faalert moved
  # into the scratch folder and the demo data as the account's databases.
  local state=$work/var/lib/q7faalert textfiles=$work/var/lib/prometheus/node-exporter
  mkdir -p "$state/outbox/sms" "$textfiles"
  cp -r "$work/demo/." "$state/data"
  local moved="s|/var/lib/q7faalert|$state|g; s|/var/lib/prometheus/node-exporter|$textfiles|g"
  sed "$moved" "$root/etc/q7faalert/q7faalert.toml" >"$work/q7faalert.toml"
  sed "$moved" "$root/usr/share/doc/q7faalert/examples/001-2026.xml" >"$work/request.xml"
  "$program" alert "$work/request.xml" --config "$work/q7faalert.toml" --error-exit >"$work/result.xml"
  grep -q 'description="The alert has been sent." success="1" account="001" year="2026"' \
    "$work/result.xml"
  [[ -n $(ls -A "$state/outbox/maildir/new") ]]
  [[ -s $state/outbox/sms/sms.jsonl ]]
  # The shipped settings' metrics file, without any --metrics, as
  # node_exporter's textfile collector takes it.
  local metrics=$textfiles/q7faalert-001-2026.prom
  grep -q '^q7faalert_last_success_timestamp_seconds{account="001",year="2026"} ' "$metrics"
  grep -qx 'q7faalert_consecutive_failed_runs{account="001",year="2026"} 0' "$metrics"
  promtool check metrics <"$metrics"
  # The shipped settings name the account, year and period in every subject,
  # and give each reader's subject in the reader's language.
  python3 - "$state/outbox/maildir/new" <<'PY'
import email, os, sys
from email import policy
folder = sys.argv[1]
subjects = [str(email.message_from_binary_file(open(os.path.join(folder, name), "rb"),
                                               policy=policy.default)["Subject"])
            for name in os.listdir(folder)]
if not all("(account 001, 2026/" in s for s in subjects) or all(s.isascii() for s in subjects):
    sys.exit("subjects: %r" % subjects)
PY
  # The data check of the same request reads the installed catalogs and the
  # same databases: the demo's operators without a mobile number are findings.
  local checked=0
  "$program" check "$work/request.xml" --config "$work/q7faalert.toml" >"$work/check.txt" \
    2>/dev/null || checked=$?
  [[ $checked -eq 4 ]]
  grep -qx 'operator bob: cUserHand is Null: no SMS to this operator' "$work/check.txt"
  # The shipped settings keep the notice ledger, for the daily timer: a second
  # run sends no SMS or mail again, its metrics count them as already sent,
  # and history lists what the first run sent.
  local sms_lines mails
  sms_lines=$(wc -l <"$state/outbox/sms/sms.jsonl")
  mails=$(find "$state/outbox/maildir/new" -type f | wc -l)
  "$program" alert "$work/request.xml" --config "$work/q7faalert.toml" --error-exit \
    --metrics "$work/run.prom" >/dev/null
  [[ $(wc -l <"$state/outbox/sms/sms.jsonl") -eq $sms_lines ]]
  [[ $(find "$state/outbox/maildir/new" -type f | wc -l) -eq $mails ]]
  grep -Eq '^q7faalert_last_run_messages\{account="001",year="2026",channel="sms",outcome="already_sent"\} [1-9]' \
    "$work/run.prom"
  "$program" history "$work/request.xml" --config "$work/q7faalert.toml" --json >"$work/history.jsonl"
  grep -q '"channel":"sms","card":"[^"]*","outcome":"sent"' "$work/history.jsonl"
  grep -q '"channel":"mail","card":"[^"]*","outcome":"sent"' "$work/history.jsonl"

  # A run that the settings stop (a typo: exit 1) still writes the metrics
  # file, as a failed run.
  cp "$work/q7faalert.toml" "$work/typo.toml"
  printf '[deliverry]\nonce_per_period = true\n' >>"$work/typo.toml"
  local failed=0
  "$program" alert "$work/request.xml" --config "$work/typo.toml" >/dev/null 2>"$work/typo.err" || failed=$?
  [[ $failed -eq 1 ]] || { cat "$work/typo.err" >&2; exit 1; }
  grep -q 'unknown setting deliverry' "$work/typo.err"
  grep -qx 'q7faalert_consecutive_failed_runs{account="001",year="2026"} 1' "$metrics"
  grep -q '^q7faalert_last_failure_timestamp_seconds{account="001",year="2026"} ' "$metrics"
  grep -q '^q7faalert_last_success_timestamp_seconds{account="001",year="2026"} ' "$metrics"
  promtool check metrics <"$metrics"

  # The timer's runs are the service's user, here nobody: a run as root
  # makes the run lock with the owner of the system database, so that the
  # service's next run takes it, and a lock file that run cannot open stops
  # it (exit 1, naming the file and its owner) rather than run unlocked.
  local site=$work/site
  mkdir -p "$site/outbox/sms" "$site/textfiles"
  cp -r "$work/demo/." "$site/data"
  local sited="s|/var/lib/q7faalert|$site|g; s|/var/lib/prometheus/node-exporter|$site/textfiles|g"
  sed "$sited" "$root/etc/q7faalert/q7faalert.toml" >"$site/q7faalert.toml"
  sed "$sited" "$root/usr/share/doc/q7faalert/examples/001-2026.xml" >"$site/request.xml"
  chown -R nobody:nogroup "$site"
  chmod 0755 "$work" "$root"
  local lock=$site/data/ZKSystem.run-001-2026.lock
  "$program" alert "$site/request.xml" --config "$site/q7faalert.toml" >/dev/null
  [[ $(stat -c %U "$lock") == nobody ]] || { echo "root made $lock as $(stat -c %U "$lock")" >&2; exit 1; }
  runuser -u nobody -- "$program" alert "$site/request.xml" --config "$site/q7faalert.toml" \
    >/dev/null 2>"$site/service.err"
  if grep -q 'not kept apart' "$site/service.err"; then cat "$site/service.err" >&2; exit 1; fi
  chown root:root "$lock" && chmod 0600 "$lock"
  failed=0
  runuser -u nobody -- "$program" alert "$site/request.xml" --config "$site/q7faalert.toml" \
    >"$site/result.xml" 2>"$site/service.err" || failed=$?
  [[ $failed -eq 1 && ! -s $site/result.xml ]] || { cat "$site/service.err" >&2; exit 1; }
  grep -qF "the run lock $lock cannot be opened (Permission denied): it belongs to user root" \
    "$site/service.err" || { cat "$site/service.err" >&2; exit 1; }

  # A host built against the package's header and pkg-config file runs the
  # alert in its own process, twice on one instance.
  "$work/capi_alert" "$work/q7faalert.toml" "$work/request.xml" >/dev/null
  echo "ran from $root with $* hidden"
}

run() {
  local out=$1 source_dir=$2 build_dir=$3
  root=$(unpacked_root "$out")
  work=$(mktemp -d /tmp/q7package-work.XXXXXX)
  trap 'rm -rf "$root" "$work"' EXIT
  # Nothing of the build or source tree is compiled into what was installed.
  if grep -rlF -e "$source_dir/" -e "$build_dir/" "$root"; then
    echo "the files above name the source or build folder" >&2
    exit 1
  fi
  # The C host, compiled and linked as a site's host would be, from the
  # unpacked root's pkg-config file (its paths follow where the file is).
  local flags
  read -ra flags <<<"$(PKG_CONFIG_PATH=$root/usr/lib/pkgconfig pkg-config --cflags --libs q7faalert)"
  cc -pthread -o "$work/capi_alert" "$source_dir/tests/install/capi_alert.c" "${flags[@]}"
  if ! unshare --mount --propagation private true 2>/dev/null; then
    echo "no private mount namespace here (needs root): skipped" >&2
    exit 77
  fi
  unshare --mount --propagation private "$0" run-hidden "$root" "$work" "$build_dir" "$source_dir"
}

lint() {
  # Warnings may remain; an error fails, and so does a hardening tag.
  local report
  report=$(lintian --allow-root --fail-on error --tag-display-limit 0 "$(the_deb "$1")") ||
    { echo "$report" >&2; exit 1; }
  echo "$report"
  if grep -q 'hardening-' <<<"$report"; then echo "lintian reports missing hardening" >&2; exit 1; fi
}

hardening() {
  root=$(unpacked_root "$1")
  trap 'rm -rf "$root"' EXIT
  local checked=0 file
  while IFS= read -r -d '' file; do
    [[ $(head -c 4 "$file" | od -An -c | tr -d ' ') == 177ELF ]] || continue
    # Read whole before grep: grep -q stopping early would make readelf's
    # SIGPIPE fail the pipeline under pipefail.
    local segments dynamic
    segments=$(readelf -lW "$file") dynamic=$(readelf -dW "$file")
    grep -q GNU_RELRO <<<"$segments" || { echo "$file: no RELRO" >&2; exit 1; }
    grep -Eq 'BIND_NOW|FLAGS.*NOW' <<<"$dynamic" || { echo "$file: no BIND_NOW" >&2; exit 1; }
    checked=$((checked + 1))
  done < <(find "$root" -type f -print0)
  ((checked >= 4)) || { echo "only $checked ELF files found" >&2; exit 1; }
  # The program calls the checked forms of the buffer functions.
  local symbols
  symbols=$(nm -D "$root/usr/bin/q7faalert")
  grep -q '__[a-z]*_chk' <<<"$symbols" ||
    { echo "q7faalert: not built with _FORTIFY_SOURCE" >&2; exit 1; }
  echo "$checked ELF files hardened"
}

# Sets `unit`: the service unit as installed, under an instance name, in the
# unpacked root.
instance_unit() {
  root=$(unpacked_root "$1")
  trap 'rm -rf "$root" "$work"' EXIT
  mkdir -p "$root/instance"
  unit=$root/instance/q7faalert@001-2026.service
  cp "$root/usr/lib/systemd/system/q7faalert@.service" "$unit"
}

security() {
  local report exposure
  instance_unit "$1"
  report=$(systemd-analyze security --offline=yes --no-pager "$unit" 2>&1) ||
    { echo "$report" >&2; exit 1; }
  exposure=$(sed -n 's/.*Overall exposure level for .*: \([0-9.]*\).*/\1/p' <<<"$report")
  [[ -n $exposure ]] || { echo "$report" >&2; echo "no exposure level" >&2; exit 1; }
  echo "exposure $exposure"
  awk -v e="$exposure" 'BEGIN { exit !(e <= 3.0) }' || { echo "$report" >&2; exit 1; }
}

# The [Service] hardening of the unit as systemd-run properties, so that a
# whole alert runs in the same sandbox as the timer's runs.
sandbox_properties() {
  sed -n '/^\[Service\]/,/^\[/p' "$1" | grep -E '^[A-Za-z]+=' |
    grep -Ev '^(Type|ExecStart|User|Group|StateDirectory|WorkingDirectory)=' | sed 's/^/--property=/'
}

systemd_run() {
  if [[ ! -d /run/systemd/system ]]; then
    echo "systemd is not running here: the whole run under the unit's sandbox is skipped" >&2
    exit 77
  fi
  # PrivateTmp= hides /tmp and /var/tmp from the run: everything lies here.
  work=$(mktemp -d "$PWD/q7package-sandbox.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  root=$work/root
  dpkg-deb -x "$(the_deb "$1")" "$root"
  unit=$root/usr/lib/systemd/system/q7faalert@.service
  "$root/usr/bin/q7faalert" demo --dir "$work/demo" >/dev/null
  sed "s|/var/lib/q7faalert/data|$work/demo|g; s|/var/lib/q7faalert|$work|g" \
    "$root/usr/share/doc/q7faalert/examples/001-2026.xml" >"$work/request.xml"
  sed "s|/var/lib/q7faalert|$work|g; s|/var/lib/prometheus/node-exporter|$work/textfiles|g" \
    "$root/etc/q7faalert/q7faalert.toml" >"$work/q7faalert.toml"
  mkdir -p "$work/outbox/sms" "$work/textfiles"
  local properties
  mapfile -t properties < <(sandbox_properties "$unit")
  systemd-run --quiet --wait --pipe --collect "${properties[@]}" \
    --property=ReadWritePaths="$work" \
    "$root/usr/bin/q7faalert" alert "$work/request.xml" --config "$work/q7faalert.toml" \
    --summary --error-exit >"$work/result.xml"
  grep -q 'success="1"' "$work/result.xml"
  echo "a whole alert ran under the unit's sandbox"
}

# The maintainer scripts against a scratch root ($DPKG_ROOT), with a
# systemctl that writes down what it is asked and stand-ins for the commands
# that postinst runs on the real system: remove stops every instance and
# keeps which are enabled, installing again starts those, purge unlinks them
# and removes the package's metrics files, never another package's.
maintscripts() {
  scratch=$(mktemp -d /tmp/q7package-maint.XXXXXX)
  trap 'rm -rf "$scratch"' EXIT
  dpkg-deb -e "$(the_deb "$1")" "$scratch/control"
  local fake=$scratch/root wants=$scratch/root/etc/systemd/system/timers.target.wants
  local textfiles=$scratch/root/var/lib/prometheus/node-exporter
  mkdir -p "$wants" "$fake/run/systemd/system" "$scratch/bin" "$textfiles"
  for instance in 001-2026 002-2026; do
    ln -s /usr/lib/systemd/system/q7faalert@.timer "$wants/q7faalert@$instance.timer"
  done
  ln -s /usr/lib/systemd/system/q7faalert-bounces.timer "$wants/q7faalert-bounces.timer"
  mkdir -p "$fake/etc/systemd/system/multi-user.target.wants"
  ln -s /usr/lib/systemd/system/q7faalert-receipts.service \
    "$fake/etc/systemd/system/multi-user.target.wants/q7faalert-receipts.service"
  ln -s /usr/lib/systemd/system/other.timer "$wants/other.timer"
  touch "$textfiles/q7faalert-001-2026.prom" "$textfiles/q7faalert-002-2026.prom.AbC123.tmp" \
    "$textfiles/apt.prom"
  cat >"$scratch/bin/systemctl" <<'FAKE'
#!/bin/sh
echo "$*" >>"$SYSTEMCTL_LOG"
case $1 in
  list-units) printf '%s\n' 'q7faalert@001-2026.timer loaded active waiting x' \
                             'q7faalert@003-2026.service loaded active running x' \
                             'q7faalert-receipts.service loaded active running x' ;;
esac
FAKE
  local command
  for command in adduser install dpkg-statoverride getent systemd-tmpfiles; do
    printf '#!/bin/sh\necho "%s $*" >>"$SYSTEMCTL_LOG.other"\n' "$command" >"$scratch/bin/$command"
  done
  chmod +x "$scratch/bin/"*
  local log=$scratch/systemctl.log
  export SYSTEMCTL_LOG=$log DPKG_ROOT=$fake PATH=$scratch/bin:$PATH

  sh "$scratch/control/prerm" upgrade
  [[ ! -s $log ]] || { echo "an upgrade stopped or disabled units:" >&2; cat "$log" >&2; exit 1; }
  sh "$scratch/control/prerm" remove
  grep -qx 'stop q7faalert@001-2026.timer q7faalert@003-2026.service q7faalert-receipts.service' "$log" ||
    { echo "prerm did not stop every instance:" >&2; cat "$log" >&2; exit 1; }
  if grep -q '^disable' "$log"; then echo "prerm disabled instances:" >&2; cat "$log" >&2; exit 1; fi
  sh "$scratch/control/postrm" remove
  [[ -L $wants/q7faalert@001-2026.timer && -L $wants/q7faalert@002-2026.timer ]] ||
    { echo "removal forgot the enabled instances: $(ls "$wants")" >&2; exit 1; }

  # Installed again: every enabled unit runs again; on an upgrade a daemon
  # that runs starts again with the new program.
  local unit version
  for version in "" 1.0.0; do
    : >"$log"
    sh "$scratch/control/postinst" configure ${version:+"$version"}
    for unit in q7faalert@001-2026.timer q7faalert@002-2026.timer q7faalert-bounces.timer \
      q7faalert-receipts.service; do
      grep -q "^start .*$unit" "$log" ||
        { echo "postinst did not start $unit:" >&2; cat "$log" >&2; exit 1; }
    done
    if [[ -n $version ]]; then
      grep -qxF 'try-restart q7faalert-*.service' "$log" ||
        { echo "an upgrade did not restart the daemons:" >&2; cat "$log" >&2; exit 1; }
    elif grep -q '^try-restart' "$log"; then
      echo "a first install restarted units:" >&2; cat "$log" >&2; exit 1
    fi
  done
  grep -q "^systemd-tmpfiles --root=$fake --create q7faalert.conf" "$log.other" ||
    { echo "postinst did not apply its tmpfiles.d entry:" >&2; cat "$log.other" >&2; exit 1; }

  # Purged, without systemd running: the links go, and the metrics files.
  rm -rf "$fake/run/systemd"
  sh "$scratch/control/postrm" purge
  if compgen -G "$fake/etc/systemd/system/*.wants/q7faalert[@-]*" >/dev/null; then
    echo "links left behind: $(ls "$wants")" >&2
    exit 1
  fi
  [[ -L $wants/other.timer ]] || { echo "postrm took another package's link" >&2; exit 1; }
  [[ $(ls "$textfiles") == apt.prom ]] ||
    { echo "purge left or took these metrics files: $(ls "$textfiles")" >&2; exit 1; }
  echo "remove stops and keeps, install starts again, purge unlinks every instance"
}

units() {
  root=$(unpacked_root "$1")
  trap 'rm -rf "$root"' EXIT
  # The root holds the package; the system's own units (sysinit.target,
  # timers.target, ...) are added beside ours for the dependencies.
  cp -rn /lib/systemd/system/. "$root/usr/lib/systemd/system/"
  local report
  report=$(MANPATH=$root/usr/share/man systemd-analyze verify --root="$root" \
    q7faalert@001-2026.service q7faalert@001-2026.timer 2>&1) || { echo "$report" >&2; exit 1; }
  # A warning (an unknown key, a bad value that is ignored) fails as well.
  if [[ -n $report ]]; then echo "$report" >&2; exit 1; fi
  echo "both units verified"
}

command=$1
shift
case $command in
  build) build "$@" ;;
  run) run "$@" ;;
  run-hidden) run_hidden "$@" ;;
  lintian) lint "$@" ;;
  units) units "$@" ;;
  hardening) hardening "$@" ;;
  security) security "$@" ;;
  systemd-run) systemd_run "$@" ;;
  maintscripts) maintscripts "$@" ;;
  *) echo "package_test.sh: unknown command $command" >&2; exit 2 ;;
esac
