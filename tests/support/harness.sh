# Shared by the test scripts that start servers of their own (X, Wayland, buses): sourced, not run.

# Exits 77 (skipped) when one of the tools is not installed; under CI=true, where every tool a test
# needs is in scripts/debian-packages.txt, a missing one fails the test instead.
require_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 && continue
        if [ "${CI:-}" = true ]; then
            echo "$tool is not installed (scripts/debian-packages.txt names it): failed"
            exit 1
        fi
        echo "$tool is not installed: skipped"
        exit 77
    done
}

# A scratch folder in $tmp and a list of background processes in pids; both go when the script ends.
tmp=$(mktemp -d)
pids=()
harness_cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
    rm -rf "$tmp"
}
trap harness_cleanup EXIT
