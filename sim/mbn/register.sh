#!/usr/bin/env bash
# Registers the Mobile Broadband stand-in (build/sim/mbn/mbnsim.dll) in the Wine prefix, under
# HKLM\Software\Classes (Wine's CoCreateInstance does not see HKCU classes). Idempotent.
set -euo pipefail
: "${BUILD_DIR:?}" "${WINEPREFIX:?}"
dll="$BUILD_DIR/sim/mbn/mbnsim.dll"
dll_win="Z:$(printf '%s' "$dll" | tr / '\\')"
for clsid in '{BDFEE05B-4418-11DD-90ED-001C257CCFF1}' '{BDFEE05C-4418-11DD-90ED-001C257CCFF1}' \
             '{BDFEE05A-4418-11DD-90ED-001C257CCFF1}'; do
  key="HKLM\\Software\\Classes\\CLSID\\$clsid\\InprocServer32"
  wine reg add "$key" /ve /d "$dll_win" /f >/dev/null 2>&1
  wine reg add "$key" /v ThreadingModel /d Both /f >/dev/null 2>&1
done
