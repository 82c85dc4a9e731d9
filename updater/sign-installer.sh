#!/usr/bin/env bash
# Prints the "signature" member for an update answer: the Ed25519 signature, in Base64, over the
# version text, a line feed and the installer's SHA-256 in lower-case hex.
# Usage: sign-installer.sh <private key PEM> <version> <installer file>
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $0 <private key PEM> <version> <installer file>" >&2; exit 2; }
digest=$(sha256sum "$3" | cut -d' ' -f1)
message=$(mktemp)
trap 'rm -f "$message"' EXIT
printf '%s\n%s' "$2" "$digest" > "$message"
openssl pkeyutl -sign -inkey "$1" -rawin -in "$message" | base64 -w0
echo
