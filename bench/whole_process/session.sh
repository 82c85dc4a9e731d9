# What the whole-process scripts run their programs against, shared by bench.sh and
# desktop_lyrics_bench.sh (sourced, not run): an Xvfb server, a sound server with a null sink, and the
# built-in station behind the logging relay. Each start_* sets the pid of what it started
# (xvfbPid, pulsePid, stationPid) for the caller's cleanup, which also removes pulseDir.

# Starts an Xvfb server on a free display (Xvfb -displayfd: it never meets another one's server) and
# points the programs started after it there. $1: the folder for its log.
start_xvfb() {
  command -v Xvfb >/dev/null || { echo "Xvfb is missing (Debian package xvfb)" >&2; return 1; }
  # Xvfb writes its display's number to the descriptor once clients can connect.
  exec 3< <(Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>"$1/xvfb.err")
  xvfbPid=$!
  local number
  read -r -t 20 number <&3 || { echo "Xvfb did not start (see $1/xvfb.err)" >&2; return 1; }
  export DISPLAY=:$number QT_QPA_PLATFORM=xcb
}

# Starts a PulseAudio server of its own with a null sink, as a desktop's sound server, and points the
# programs started after it there. $1: the folder for its log.
start_null_sink() {
  command -v pulseaudio >/dev/null || { echo "pulseaudio is missing (Debian package pulseaudio); or --sound none" >&2; return 1; }
  pulseDir=$(mktemp -d)
  HOME=$pulseDir PULSE_RUNTIME_PATH=$pulseDir/runtime PULSE_STATE_PATH=$pulseDir/state \
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no -L "module-null-sink sink_name=nullsink" \
    -L "module-native-protocol-unix socket=$pulseDir/native auth-anonymous=1" >"$1/pulseaudio.log" 2>&1 &
  pulsePid=$!
  for _ in $(seq 100); do [ -S "$pulseDir/native" ] && break; sleep 0.1; done
  [ -S "$pulseDir/native" ] || { echo "the sound server did not start (see $1/pulseaudio.log)" >&2; return 1; }
  export PULSE_SERVER=unix:$pulseDir/native
}

# Starts bench_station_server $1 with the demo songs of folder $2 and the music folder $3, logging to
# relayLog (set by the caller); sets url to the station page behind the relay. $4: the folder for its
# error output.
start_station() {
  "$1" --demo "$2" --music "$3" >"$relayLog" 2>"$4/station.err" &
  stationPid=$!
  url=""
  for _ in $(seq 200); do
    url=$(awk '$1 == "url" { print $2; exit }' "$relayLog")
    [ -n "$url" ] && break
    sleep 0.05
  done
  [ -n "$url" ] || { echo "the station did not start (see $4/station.err)" >&2; return 1; }
}

# Voluntary context switches of the main thread of $1: each is the thread going to sleep, so each
# later wake-up is one of them.
main_thread_switches() {
  awk '$1 == "voluntary_ctxt_switches:" { print $2 }' "/proc/$1/task/$1/status" 2>/dev/null || echo 0
}

# Asks the relay at url to pause every page waiting for it; prints how many there were.
pause_pages() {
  local hostPort=${url#http://}
  hostPort=${hostPort%%/*}
  exec 4<>"/dev/tcp/${hostPort%:*}/${hostPort##*:}" || { echo 0; return; }
  printf 'GET /bench/pause HTTP/1.0\r\nHost: %s\r\n\r\n' "$hostPort" >&4
  tail -n 1 <&4
  exec 4<&-
}

# Sleeps until the epoch ms $1.
sleep_until() {
  sleep "$(awk -v t="$1" -v now="$(now_ms)" 'BEGIN { d = (t - now) / 1000; print (d > 0 ? d : 0) }')"
}

# The line number of the relay log's last line so far: what a run asked for comes after it.
relay_mark() { wc -l <"$relayLog"; }

# Waits (up to 60 s, or until process $3 ends) for the first request after relay log line $1 to a
# path matching $2; prints its arrival (epoch ms), or nothing.
wait_for_request() {
  local at="" t0
  t0=$(now_ms)
  while :; do
    at=$(tail -n +"$(($1 + 1))" "$relayLog" | awk -v p="$2" '$1 == "req" && $6 ~ p { print $2; exit }')
    [ -n "$at" ] && break
    if [ $(($(now_ms) - t0)) -gt 60000 ] || ! kill -0 "$3" 2>/dev/null; then break; fi
    sleep 0.02
  done
  echo "$at"
}

# Requests in the relay log after line $1 to paths matching $2 that arrived between $3 and $4 (ms).
count_requests() {
  tail -n +"$(($1 + 1))" "$relayLog" |
    awk -v p="$2" -v a="$3" -v b="$4" '$1 == "req" && $6 ~ p && $2 >= a && $2 <= b { n++ } END { print n + 0 }'
}
