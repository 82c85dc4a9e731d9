#!/bin/bash
# Builds the Debian package once and checks it as dpkg, apt and the desktop see it.
#   check_package.sh build <cpack> <build dir> <package dir> <version>
#       cpack -G DEB makes exactly one lumbra5_<version>_<arch>.deb in <package dir>
#   check_package.sh files <package dir> <version> <window-state tool> <program dir>
#       the contents, the control file, the desktop entry and metainfo as their validators see them,
#       the screenshots the metainfo names, and `Lumbra5 --version` from a root the package was unpacked into
#   check_package.sh apt <package dir> <version>
#       apt installs it on this machine, the menu's command plays the built-in station, and removing it
#       leaves nothing behind but the user's own settings (needs root)
# A missing tool skips (exit 77), except under CI=true where it fails.
set -euo pipefail
mode=$1
shift

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

need() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 && continue
        [ "${CI:-}" = true ] && fail "$tool is not installed (scripts/debian-packages.txt lists its package)"
        echo "$tool is not installed: skipped"
        exit 77
    done
}

# The one package of this version in the folder.
package_file() {
    local found=("$1"/lumbra5_"$2"_*.deb)
    [ ${#found[@]} -eq 1 ] && [ -f "${found[0]}" ] || fail "expected one lumbra5_$2_<arch>.deb in $1, found: ${found[*]}"
    echo "${found[0]}"
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

build() {
    local cpack=$1 build_dir=$2 package_dir=$3 version=$4
    need dpkg-deb dpkg-shlibdeps
    rm -rf "$package_dir"
    "$cpack" -G DEB --config "$build_dir/CPackConfig.cmake" -B "$package_dir" >"$tmp/cpack.log" 2>&1 ||
        { cat "$tmp/cpack.log" >&2; fail "cpack -G DEB failed"; }
    local deb
    deb=$(package_file "$package_dir" "$version")
    [ "$(basename "$deb")" = "lumbra5_${version}_$(dpkg --print-architecture).deb" ] ||
        fail "package named $(basename "$deb")"
    echo "built $deb ($(du -h "$deb" | cut -f1))"
}

# Width and height of a PNG file, from its header.
png_size() {
    od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%d %d\n", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }'
}

files() {
    local package_dir=$1 version=$2 state_tool=$3 program_dir=$4
    need dpkg-deb desktop-file-validate appstreamcli
    local deb
    deb=$(package_file "$package_dir" "$version")
    dpkg-deb -c "$deb" >"$tmp/contents"

    # The programs in their private folder, the command on the PATH, and what the desktop reads.
    local path
    for path in ./usr/bin/Lumbra5 ./usr/lib/lumbra5/Lumbra5 ./usr/lib/lumbra5/upfetch \
                ./usr/lib/lumbra5/skin/play.png ./usr/lib/lumbra5/station-demo/ \
                ./usr/share/applications/lumbra5.desktop ./usr/share/metainfo/invalid.lumbra.Lumbra5.metainfo.xml \
                ./usr/share/icons/hicolor/scalable/apps/lumbra5.svg ./usr/share/man/man1/Lumbra5.1.gz; do
        grep -q -F " $path" "$tmp/contents" || fail "$path is not in the package"
    done
    local size
    for size in 16 22 24 32 48 64 128 256 512; do
        grep -q -F " ./usr/share/icons/hicolor/${size}x${size}/apps/lumbra5.png" "$tmp/contents" ||
            fail "no ${size}x${size} icon in the package"
    done
    grep -q -E '^lrwxrwxrwx .* \./usr/bin/Lumbra5 -> \.\./lib/lumbra5/Lumbra5$' "$tmp/contents" ||
        fail "usr/bin/Lumbra5 is not a relative link to the program"
    grep -q -E '^-rwxr-xr-x root/root .* \./usr/lib/lumbra5/upfetch$' "$tmp/contents" ||
        fail "upfetch is not an executable owned by root"
    # Nothing of the build tree, no half-written pictures, nothing owned by the builder.
    if grep -E '\.part$|/CMakeFiles/|\.stamp$' "$tmp/contents"; then fail "build leftovers in the package"; fi
    if grep -v -E '^[-dl][rwx-]{9} root/root ' "$tmp/contents"; then fail "files not owned by root"; fi

    # The control file: name, version, architecture, and dependencies from shlibdeps plus the runtime ones.
    dpkg-deb -f "$deb" >"$tmp/control"
    local field
    for field in "Package: lumbra5" "Version: $version" "Architecture: $(dpkg --print-architecture)" \
                 "Section: sound" "Maintainer: "; do
        grep -q "^$field" "$tmp/control" || { cat "$tmp/control" >&2; fail "control file lacks '$field'"; }
    done
    local depends
    depends=$(dpkg-deb -f "$deb" Depends)
    for field in libc6 libqt6core6 libqt6webenginecore6 libqt6webenginewidgets6 libcurl4 libssl3 libpulse0 \
                 libtag1v5 libuchardet0 libqt6keychain1 libqt6webenginecore6-bin fonts-noto-cjk; do
        [[ ", $depends," == *", $field "* || ", $depends," == *", $field,"* ]] ||
            fail "Depends lacks $field: $depends"
    done
    [ "$(dpkg-deb -f "$deb" Description | head -n 1)" = "desktop radio player with lyrics and covers" ] ||
        fail "unexpected summary: $(dpkg-deb -f "$deb" Description | head -n 1)"

    # The packaged files as the desktop's validators see them.
    local root=$tmp/root
    dpkg-deb -x "$deb" "$root"
    desktop-file-validate "$root/usr/share/applications/lumbra5.desktop" || fail "desktop-file-validate"
    local metainfo=$root/usr/share/metainfo/invalid.lumbra.Lumbra5.metainfo.xml
    appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate --no-net"
    grep -q "<release version=\"$version\" date=\"[0-9-]*\"/>" "$metainfo" || fail "no release $version in the metainfo"
    grep -q '<launchable type="desktop-id">lumbra5.desktop</launchable>' "$metainfo" || fail "no launchable"
    grep -q '^Icon=lumbra5$' "$root/usr/share/applications/lumbra5.desktop" || fail "desktop entry names another icon"
    grep -q '^Exec=Lumbra5$' "$root/usr/share/applications/lumbra5.desktop" || fail "desktop entry runs another command"
    zcat "$root/usr/share/man/man1/Lumbra5.1.gz" >"$tmp/man"
    grep -q '^\.TH LUMBRA5 "1"' "$tmp/man" || fail "man page has no LUMBRA5(1) title"
    grep -q -- '--version' "$tmp/man" || fail "man page does not describe --version"

    # Every screenshot the metainfo names is a picture the window-state tool renders, at the size given.
    QT_QPA_PLATFORM=offscreen "$state_tool" "$program_dir" "$tmp/states" >/dev/null 2>&1 ||
        fail "the window-state tool failed"
    local shots
    shots=$(grep -o -E '<image type="source" width="[0-9]+" height="[0-9]+">[^<]*</image>' "$metainfo" |
            sed -E 's|.*width="([0-9]+)" height="([0-9]+)">.*/([^/<]+)</image>|\3 \1 \2|')
    [ -n "$shots" ] || fail "no screenshots in the metainfo"
    local name width height
    while read -r name width height; do
        [ -f "$tmp/states/$name" ] || fail "screenshot $name is not rendered by the window-state tool"
        [ "$(png_size "$tmp/states/$name")" = "$width $height" ] ||
            fail "screenshot $name is $(png_size "$tmp/states/$name"), the metainfo says $width $height"
    done <<<"$shots"

    # Installed into a fresh root, the command on the PATH answers with the packaged version.
    local answer
    answer=$("$root/usr/bin/Lumbra5" --version)
    [ "$answer" = "Lumbra5 $version" ] || fail "installed Lumbra5 --version said: $answer"
    echo "package files, control file and validators: ok"
}

apt_install() {
    local package_dir=$1 version=$2
    need apt-get dpkg-query flock
    if [ "$(id -u)" -ne 0 ]; then
        [ "${CI:-}" = true ] && fail "installing with apt needs root"
        echo "not root: skipped"
        exit 77
    fi
    # Build trees of one machine take turns: each installs and removes the same package.
    exec 9>/run/lock/lumbra5-package-test.lock
    flock -w 600 9 || fail "another build tree's package test holds the lock"
    if dpkg-query -W -f='${Status}' lumbra5 2>/dev/null | grep -q installed; then
        fail "lumbra5 is already installed here; remove it first (apt-get remove lumbra5)"
    fi
    local deb
    deb=$(realpath "$(package_file "$package_dir" "$version")")
    local apt=(apt-get -y -q -o DPkg::Lock::Timeout=300 --no-install-recommends)

    # Everything it depends on is already here (scripts/debian-packages.txt), so only the package itself
    # comes and goes: the machine is left as it was.
    DEBIAN_FRONTEND=noninteractive "${apt[@]}" -s install "$deb" >"$tmp/simulate" 2>&1 ||
        { cat "$tmp/simulate" >&2; fail "apt cannot install the package"; }
    if grep '^Inst ' "$tmp/simulate" | grep -v '^Inst lumbra5 '; then
        fail "installing would bring further packages: add them to scripts/debian-packages.txt"
    fi
    removed=false
    trap 'rm -rf "$tmp"; $removed || DEBIAN_FRONTEND=noninteractive apt-get -y -q remove lumbra5 >/dev/null 2>&1' EXIT
    DEBIAN_FRONTEND=noninteractive "${apt[@]}" install "$deb" >"$tmp/install" 2>&1 ||
        { cat "$tmp/install" >&2; fail "apt-get install failed"; }
    dpkg-query -L lumbra5 >"$tmp/owned"

    local answer
    answer=$(/usr/bin/Lumbra5 --version)
    [ "$answer" = "Lumbra5 $version" ] || fail "/usr/bin/Lumbra5 --version said: $answer"

    # The menu's command, as a new user starts it: the demo set plays and its first title reaches the window.
    local command
    command=$(sed -n 's/^Exec=//p' /usr/share/applications/lumbra5.desktop)
    local home=$tmp/home
    mkdir -p "$home/music" "$home/config" "$home/cache"
    mkdir -m 0700 "$home/runtime"
    (
        cd "$home"
        exec env -i PATH=/usr/bin:/bin HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
            XDG_RUNTIME_DIR="$home/runtime" LUMBRA_MUSIC_DIR="$home/music" LUMBRA_NO_UPDATE_AGENT=1 \
            LUMBRA_BENCH_MARKERS=1 QT_QPA_PLATFORM=offscreen ${PULSE_SERVER:+PULSE_SERVER="$PULSE_SERVER"} \
            QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu" \
            setsid $command >"$tmp/program.out" 2>"$tmp/program.err"
    ) &
    # setsid makes the program lead a session of its own, so it and the web engine's processes end together.
    local program=$!
    local shown=false
    for _ in $(seq 600); do
        grep -q '^title-shown ' "$tmp/program.err" 2>/dev/null && { shown=true; break; }
        kill -0 $program 2>/dev/null || break
        sleep 0.1
    done
    kill -TERM -- -$program 2>/dev/null || true
    wait $program 2>/dev/null || true
    for _ in $(seq 100); do
        pgrep -s $program >/dev/null || break
        sleep 0.1
    done
    if pgrep -a -s $program; then
        kill -KILL -- -$program 2>/dev/null || true
        fail "processes of the program still run 10 s after SIGTERM"
    fi
    $shown || { tail -n 30 "$tmp/program.err" >&2; fail "the installed program showed no song of the built-in station"; }
    echo "installed $command played: $(grep -m1 '^title-shown ' "$tmp/program.err" | cut -d' ' -f3-)"
    [ -f "$home/config/lumbra/user.reg" ] || fail "the program kept no settings of the user"

    # Removing it takes every file the package brought, and the folders that only it used.
    DEBIAN_FRONTEND=noninteractive "${apt[@]}" remove lumbra5 >"$tmp/remove" 2>&1 ||
        { cat "$tmp/remove" >&2; fail "apt-get remove failed"; }
    removed=true
    [ -z "$(dpkg-query -W -f='${db:Status-Abbrev}' lumbra5 2>/dev/null | grep -v '^un')" ] ||
        fail "lumbra5 is still known to dpkg: $(dpkg-query -W -f='${db:Status-Abbrev}' lumbra5)"
    local left=()
    local path
    while read -r path; do
        if [ -L "$path" ] || [ -f "$path" ]; then left+=("$path"); fi
    done <"$tmp/owned"
    [ -e /usr/lib/lumbra5 ] && left+=(/usr/lib/lumbra5)
    [ ${#left[@]} -eq 0 ] || fail "left behind after removal: ${left[*]}"
    [ -f "$home/config/lumbra/user.reg" ] || fail "removal touched the user's settings"
    echo "apt install, start from the menu's command, removal: ok"
}

case $mode in
    build) build "$@" ;;
    files) files "$@" ;;
    apt) apt_install "$@" ;;
    *) fail "unknown mode $mode" ;;
esac
