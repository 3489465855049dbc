#!/usr/bin/env bash
# Builds the export's template resources/print.xlt from its source
# resources/print.fods with LibreOffice (a private profile, no window).
# Run it after editing the source and commit both files.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

soffice "-env:UserInstallation=file://$work/profile" --headless --norestore --nologo \
    --convert-to 'xlt:MS Excel 97 Vorlage/Template' --outdir "$work/out" \
    "$top/resources/print.fods" >/dev/null
mv "$work/out/print.xlt" "$top/resources/print.xlt"
echo "resources/print.xlt written"
