#!/bin/bash
# Every LUMBRA_ variable a program reads has a row in the README's environment table.
#   readme_environment.sh <source tree>
set -euo pipefail
top=$1
# The programs name the variables they read as string literals; nothing else is spelled "LUMBRA_...".
read_names=$(grep -r -h -o -E '"LUMBRA_[A-Z0-9_]+"' \
                 --include='*.cpp' --include='*.h' "$top" --exclude-dir=tests --exclude-dir=bench --exclude-dir=fuzz \
                 --exclude-dir='build*' | grep -o -E 'LUMBRA_[A-Z0-9_]+' | sort -u)
[ -n "$read_names" ] || { echo "FAIL: found no variable the programs read"; exit 1; }
missing=()
for name in $read_names; do
    grep -q -E "^\| [^|]*\`$name\`" "$top/README.md" || missing+=("$name")
done
[ ${#missing[@]} -eq 0 ] || { echo "FAIL: README's environment table lacks: ${missing[*]}"; exit 1; }
echo "README names all $(wc -w <<<"$read_names") variables: $(echo $read_names)"
