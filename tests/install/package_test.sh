#!/bin/bash
# The Debian package, checked as a site would meet it:
#   package_test.sh build  BUILD_DIR OUT   cpack the build tree into OUT/*.deb
#   package_test.sh run    OUT SOURCE_DIR BUILD_DIR
#       unpack it into a temporary root and run --help, init, a whole alert
#       and the demo from there, and a C host built with the package's
#       pkg-config file, with the source and build folders hidden behind
#       empty read-only file systems (a private mount namespace)
#   package_test.sh lintian OUT            lintian reports no error
#   package_test.sh units  OUT             systemd-analyze verify on both units
set -euo pipefail
root="" work=""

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
  local state=$work/var/lib/q7faalert
  mkdir -p "$state/outbox/sms"
  cp -r "$work/demo/." "$state/data"
  sed "s|/var/lib/q7faalert|$state|g" "$root/etc/q7faalert/q7faalert.toml" >"$work/q7faalert.toml"
  sed "s|/var/lib/q7faalert|$state|g" "$root/usr/share/doc/q7faalert/examples/001-2026.xml" \
    >"$work/request.xml"
  "$program" alert "$work/request.xml" --config "$work/q7faalert.toml" --error-exit \
    >"$work/result.xml"
  grep -q 'description="The alert has been sent." success="1" account="001" year="2026"' \
    "$work/result.xml"
  [[ -n $(ls -A "$state/outbox/maildir/new") ]]
  [[ -s $state/outbox/sms/sms.jsonl ]]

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
  # Warnings may remain; an error fails.
  lintian --allow-root --fail-on error --no-tag-display-limit "$(the_deb "$1")"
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
  *) echo "package_test.sh: unknown command $command" >&2; exit 2 ;;
esac
