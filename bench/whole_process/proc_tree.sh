# Figures of a whole process tree read from /proc, shared by bench.sh and soak.sh (sourced, not run).
# A tree is a process and every descendant it has at the moment of reading (the web engine's helper
# processes included).

# The process ids of the tree under $1, the root first.
# Processes come and go while they are read, so a failed read is no error here (the callers run under
# set -e -o pipefail).
tree_pids() {
  { cat /proc/[0-9]*/stat 2>/dev/null || true; } | awk -v root="$1" '
    {
      pid = $1
      rest = $0
      sub(/^[0-9]+ \(.*\) /, "", rest)
      split(rest, f, " ")
      parent[pid] = f[2]
    }
    END {
      queue[1] = root; n = 1; head = 1
      if (!(root in parent)) exit
      while (head <= n) {
        p = queue[head++]
        print p
        for (c in parent) if (parent[c] == p) queue[++n] = c
      }
    }'
}

# Proportional set size in KiB, "<tree, all> <tree, anonymous> <root alone, anonymous>": shared pages
# count once, split among their sharers. The anonymous part (heaps, stacks, shared memory) is what the
# programs made themselves; the rest is mapped files, whose share moves with how many other processes
# on the machine map the same libraries, so only the anonymous part tells growth apart from a neighbour
# starting a browser. The root alone is the program's own process, without the page's renderer.
tree_pss_kib() {
  local pid
  for pid in $(tree_pids "$1"); do
    echo "process $pid"
    cat "/proc/$pid/smaps_rollup" 2>/dev/null || true
  done | awk -v root="$1" '
    $1 == "process" { inRoot = ($2 == root) }
    $1 == "Pss:" { all += $2 }
    $1 == "Pss_Anon:" || $1 == "Pss_Shmem:" { anon += $2; if (inRoot) rootAnon += $2 }
    END { print all + 0, anon + 0, rootAnon + 0 }'
}

# CPU time of the tree in clock ticks: user + system of every live process, plus what its reaped
# children used (so helpers that already ended still count, and none counts twice).
tree_cpu_ticks() {
  local pids
  pids=$(tree_pids "$1")
  [ -n "$pids" ] || { echo 0; return; }
  for pid in $pids; do cat "/proc/$pid/stat" 2>/dev/null || true; done | awk '
    { rest = $0; sub(/^[0-9]+ \(.*\) /, "", rest); split(rest, f, " "); total += f[12] + f[13] + f[14] + f[15] }
    END { print total + 0 }'
}

# CPU accounting groups, by the pid of the program start_headless started in them.
declare -A cpu_group_of=()

# A fresh CPU accounting group where one can be made (root, with cgroup v1's cpuacct or cgroup v2
# mounted), or nothing.
new_cpu_group() {
  local base
  for base in /sys/fs/cgroup/cpuacct /sys/fs/cgroup; do
    if [ -f "$base/cpuacct.usage" ] || [ -f "$base/cgroup.controllers" ]; then
      mktemp -d "$base/lumbra-bench.XXXXXX" 2>/dev/null && return 0
    fi
  done
  return 0
}

# CPU time of the tree under $1 in microseconds. Where the tree was started in a group of its own,
# the group's own count: every thread of every process of the tree, exact, those that already ended
# included. Elsewhere the clock ticks of tree_cpu_ticks, whose rounding (10 ms per figure of each
# process) is a tenth of what a paused tree uses in half a minute.
tree_cpu_us() {
  local group=${cpu_group_of[$1]:-}
  if [ -n "$group" ] && [ -f "$group/cpuacct.usage" ]; then
    echo $(($(cat "$group/cpuacct.usage") / 1000))
  elif [ -n "$group" ] && [ -f "$group/cpu.stat" ]; then
    awk '$1 == "usage_usec" { print $2 }' "$group/cpu.stat"
  else
    echo $(($(tree_cpu_ticks "$1") * 1000000 / $(getconf CLK_TCK)))
  fi
}

# Threads of the tree, and of its root alone: "<tree> <root>".
tree_threads() {
  local total=0 root=0 pid count
  for pid in $(tree_pids "$1"); do
    count=$({ ls "/proc/$pid/task" 2>/dev/null || true; } | wc -l)
    total=$((total + count))
    [ "$pid" = "$1" ] && root=$count
  done
  echo "$total $root"
}

# Ends the tree under $1: TERM to the root, then KILL to whatever of the tree is left after a grace.
end_tree() {
  local root=$1 pids i
  pids=$(tree_pids "$root")
  [ -n "$pids" ] || return 0
  kill -TERM "$root" 2>/dev/null || true
  for i in $(seq 50); do
    kill -0 "$root" 2>/dev/null || break
    sleep 0.1
  done
  for pid in $pids; do kill -KILL "$pid" 2>/dev/null || true; done
  wait "$root" 2>/dev/null || true
  local group=${cpu_group_of[$root]:-}
  [ -n "$group" ] || return 0
  # A group goes once the last of its processes has gone.
  for i in $(seq 50); do
    [ -d "$group" ] || break
    rmdir "$group" 2>/dev/null && break
    sleep 0.1
  done
  unset "cpu_group_of[$root]"
}

now_ms() { date +%s%3N; }

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) { print "n/a"; exit } if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# "met" when figure $1 is at most goal $2, "NOT met" above it, "no figure" without one.
verdict() { awk -v r="$1" -v g="$2" 'BEGIN { if (r == "n/a" || r == "") print "no figure"; else print (r + 0 <= g + 0 ? "met" : "NOT met") }'; }

# A fresh home for one run, so no run reuses another's settings, caches or single-instance lock.
fresh_home() {
  local home
  home=$(mktemp -d "${TMPDIR:-/tmp}/lumbra-bench.XXXXXX")
  mkdir -p "$home/config" "$home/cache" "$home/data" "$home/runtime" "$home/music"
  chmod 700 "$home/runtime"
  echo "$home"
}

# Runs "$@" in the environment of a headless run in home $1 (shifted off), in the background.
start_headless() {
  local home=$1
  shift
  local flags=${QTWEBENGINE_CHROMIUM_FLAGS:-}
  [ "$(id -u)" -eq 0 ] && flags=${flags:---no-sandbox --disable-gpu}
  local group
  group=$(new_cpu_group)
  # The program joins its group before it starts, so all it starts is counted there too.
  (
    if [ -n "$group" ]; then echo "$BASHPID" >"$group/cgroup.procs" || rmdir "$group"; fi 2>/dev/null
    exec env HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
      XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/runtime" XDG_MUSIC_DIR="$home/music" \
      LUMBRA_MUSIC_DIR="$home/music" LUMBRA_NO_UPDATE_AGENT=1 \
      QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" QTWEBENGINE_CHROMIUM_FLAGS="$flags" \
      "$@"
  ) &
  if [ -n "$group" ]; then cpu_group_of[$!]=$group; fi
}
