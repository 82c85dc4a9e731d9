#!/bin/sh
# Runs a test program whose wall clock the test can move, while the machine's stays where it is:
# libfaketime is preloaded with the offset from the real time in the file named by
# FAKETIME_TIMESTAMP_FILE ("+0" at first), read again once a second. The monotonic clock is left true.
# Without libfaketime the program runs with the true clock, and the test skips what needs the other;
# under CI=true, where the faketime package is installed, that is a failure.
set -u
library=
for candidate in /usr/lib/*/faketime/libfaketimeMT.so.1 /usr/lib/faketime/libfaketimeMT.so.1; do
    [ -e "$candidate" ] && library=$candidate && break
done
if [ -z "$library" ]; then
    if [ "${CI:-}" = true ]; then
        echo "libfaketime is not installed (scripts/debian-packages.txt names faketime): failed"
        exit 1
    fi
    echo "libfaketime is not installed: the wall-clock jumps are skipped"
    exec "$@"
fi
control=$(mktemp)
trap 'rm -f "$control"' EXIT
printf '+0' >"$control"
# An AddressSanitizer build wants its runtime first among the loaded libraries; libfaketime only
# passes the calls it does not change on, so the order does no harm there.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
LD_PRELOAD="$library${LD_PRELOAD:+:$LD_PRELOAD}" FAKETIME_TIMESTAMP_FILE=$control FAKETIME_CACHE_DURATION=1 \
    FAKETIME_DONT_FAKE_MONOTONIC=1 DONT_FAKE_MONOTONIC=1 "$@"
status=$?
exit $status
