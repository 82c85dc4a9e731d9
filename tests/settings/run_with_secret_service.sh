#!/bin/sh
# Runs a test program in a home folder of its own, with a secret service of its own ("keyring"),
# with a session bus address where nothing answers ("none"), or on a session bus that starts no
# service by itself, where the test starts the keyring when it wants one ("later").
set -u
mode=$1
shift
dir=$(mktemp -d "${TMPDIR:-/tmp}/lumbra-settings.XXXXXX") || exit 1
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/home/.config" "$dir/keyrings" "$dir/runtime"
chmod 700 "$dir/runtime"
export HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" XDG_DATA_HOME="$dir/keyrings" XDG_RUNTIME_DIR="$dir/runtime"
if [ "$mode" = none ]; then
    DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/no-bus" "$@"
    exit $?
fi
if [ "$mode" = later ]; then
    cat >"$dir/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$dir</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
    dbus-run-session --config-file="$dir/bus.conf" -- "$@"
    exit $?
fi
# An empty line unlocks (and first creates) the login keyring without any prompt; the daemon ends
# with the session bus.
dbus-run-session -- sh -c 'echo "" | gnome-keyring-daemon --unlock --components=secrets >/dev/null && exec "$@"' sh "$@"
