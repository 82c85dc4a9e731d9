#!/bin/sh
# Runs one compile through ccache. A precompiled header is 80-200 MB, and ccache would otherwise read
# and hash the whole of it for every source that uses it, about a second each, hit or miss. The step
# that makes a header also writes a checksum of it beside it (<header>.gch.sum), and ccache hashes that
# small file instead (pch_external_checksum). The checksum is written by the same build step as the
# header, so no source can see a new header with an old checksum.
# The cache compares headers by content, not by their time stamps, and takes the compiler's own macros
# as they are: that is what lets it cache sources built with a precompiled header at all.
CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
CCACHE_PCH_EXTSUM=true
export CCACHE_SLOPPINESS CCACHE_PCH_EXTSUM
ccache=$1
shift

out=
previous=
for arg in "$@"; do
  [ "$previous" = "-o" ] && out=$arg
  previous=$arg
done
case $out in
  *.gch | *.pch) ;;
  *) exec "$ccache" "$@" ;;
esac

rm -f "$out.sum"
"$ccache" "$@" || exit
sum=$(md5sum <"$out") || exit
printf '%s\n' "${sum%% *}" >"$out.sum"
