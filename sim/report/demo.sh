#!/usr/bin/env bash
# Points the program's problem report at the report server stand-in that tools/run started, so
# that a crash during the demo sends its report to loopback (see sim/README.md).
set -euo pipefail
: "${BUILD_DIR:?}"
port=$(sed -n 's/^normal=//p' "$BUILD_DIR/sim/report/ports.ini" 2>/dev/null || true)
[ -n "$port" ] || { echo "report server stand-in not running" >&2; exit 0; }
wine reg add 'HKCU\Software\VeromarkNetwork\Corvina' /v ReportServer /d "http://127.0.0.1:$port" /f >/dev/null 2>&1
