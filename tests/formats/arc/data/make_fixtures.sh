#!/bin/sh
# Remakes the committed ARC fixtures with the `arc` program (Debian package
# "arc"). The member files live in src/; zeros.bin (9 MiB of zero bytes) is
# made here and not kept: squashed, it needs strings longer than 4096 bytes.
set -eu
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp src/* "$work"/
head -c 9437184 /dev/zero > "$work/zeros.bin"
rm -f mixed.arc squashed.arc zeros9.arc
(cd "$work" && arc anw mixed.arc stored.bin runs.bin squeeze.bin text.txt \
   && arc anwq squashed.arc text.txt squeeze.bin && arc anwq zeros9.arc zeros.bin)
cp "$work/mixed.arc" "$work/squashed.arc" "$work/zeros9.arc" .
