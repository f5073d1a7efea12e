#!/bin/bash
# Runs a host of the in-process library against fresh demo data:
#   capi_test.sh c BUILD_DIR             the C program q7capi_alert
#   capi_test.sh python BUILD_DIR SCRIPT the ctypes test SCRIPT
set -euo pipefail
mode=$1 build=$2
tmp=$(mktemp -d /tmp/q7capi.XXXXXX)
trap 'rm -rf "$tmp"' EXIT

demo=$tmp/demo
"$build/q7faalert" demo --dir "$demo" >/dev/null
cat >"$tmp/q7faalert.toml" <<TOML
[mail]
transport = "maildir"
maildir = "$demo/outbox/maildir"
[sms]
outbox_dirs = ["$demo/outbox/sms"]
TOML
cat >"$tmp/request.xml" <<XML
<alert account="001" year="2026" ConnString="Provider=SQLite;Data Source=$demo;" AppServer="Provider=SQLite;Data Source=$demo;">
  <Notify mail="checked" sms="checked" infocenter="checked"><Object all="checked" filter="" ids=""/></Notify>
  <Communication><Sms server="file:$demo/outbox/sms"/></Communication>
</alert>
XML

case $mode in
  c) "$build/q7capi_alert" "$tmp/q7faalert.toml" "$tmp/request.xml" ;;
  python) python3 "$3" "$build/libq7faalert.so" "$tmp/q7faalert.toml" "$tmp/request.xml" "$demo" ;;
  *) echo "capi_test.sh: unknown mode $mode" >&2; exit 2 ;;
esac
