#!/usr/bin/env bash
# Registers the simulated modem's ports in the Wine prefix (idempotent):
# - COM7 -> <build>/sim/modem/run/port, the link that modem.py's socat pair makes while it runs
#   (Wine reads HKLM\Software\Wine\Ports when its server starts and lists the port in SERIALCOMM);
# - the ports-class device node "Quectel USB AT Port (COM7)" (service usbser, PortName COM7);
# - a parallel port node (service Parport) that discovery must skip;
# - COM8, a plain port that exists only in SERIALCOMM.
# MODEM_RUN_DIR names another folder for the links: each copy of the prefix that tools/test runs
# tests in has a modem of its own.
set -euo pipefail
: "${BUILD_DIR:?}" "${WINEPREFIX:?}"
run_dir=${MODEM_RUN_DIR:-$BUILD_DIR/sim/modem/run}
mkdir -p "$run_dir"
# Beside the links (never one file for two prefixes prepared at once). In the Unicode form
# (UTF-16 with its mark), so that a path beyond ASCII reaches the registry as it is: the older
# REGEDIT4 form is read in the ANSI code page.
reg_file="$run_dir/ports.reg"
ports='HKEY_LOCAL_MACHINE\System\CurrentControlSet\Enum'
class='{4D36E978-E325-11CE-BFC1-08002BE10318}'
esc() { printf '%s' "$1" | sed 's/\\/\\\\/g'; }
{ printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE; } > "$reg_file" <<REG
Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]
"COM7"="$(esc "$run_dir/port")"
"COM8"="$(esc "$run_dir/plain-port")"

[$ports\\USB\\VID_2C7C&PID_0125&MI_02\\6&2C7C0125&0&0002]
"ClassGUID"="$class"
"Class"="Ports"
"FriendlyName"="Quectel USB AT Port (COM7)"
"DeviceDesc"="Quectel USB AT Port"
"Mfg"="Quectel"
"Service"="usbser"
"Driver"="$class\\\\0007"
"HardwareID"="USB\\\\VID_2C7C&PID_0125&MI_02"

[$ports\\USB\\VID_2C7C&PID_0125&MI_02\\6&2C7C0125&0&0002\\Device Parameters]
"PortName"="COM7"

[$ports\\ACPI\\PNP0401\\1]
"ClassGUID"="$class"
"Class"="Ports"
"FriendlyName"="ECP Printer Port (LPT1)"
"DeviceDesc"="ECP Printer Port"
"Service"="Parport"
"Driver"="$class\\\\0001"

[$ports\\ACPI\\PNP0401\\1\\Device Parameters]
"PortName"="LPT1"
REG
wine reg import "$(printf 'Z:%s' "$reg_file" | tr / '\\')" >/dev/null 2>&1
