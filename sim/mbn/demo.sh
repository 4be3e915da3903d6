#!/usr/bin/env bash
# Writes the demo scenario that tools/run starts the program against: one Qualcomm modem on a
# home network, PIN protection off, and its modem-provisioned profile. The stand-in reads the
# file beside its DLL unless VEROMARK_MBN_SCENARIO names another.
set -euo pipefail
: "${BUILD_DIR:?}"
dir="$BUILD_DIR/sim/mbn"
mkdir -p "$dir/scenario.profiles"
rm -f "$dir"/scenario.profiles/*.xml
cat > "$dir/scenario.ini" <<'INI'
[Service]

[Modem1]
InterfaceId={6F1D3A52-9C0B-4E55-8A31-0D6C2B7E4F10}
Manufacturer=QUALCOMM INCORPORATED
Model=EC25
Provider=Veromark Mobile
RegisterState=3
ReadyState=1
Signal=22
IccId=89490200001234567890
Imsi=262011234567890
PinMode=2
Pin=1234
PinDelayMs=300
ConnectDelayMs=2000
DisconnectDelayMs=500
ActivationState=3
INI
printf '%s' '<?xml version="1.0"?><MBNProfile xmlns="http://www.microsoft.com/networking/WWAN/profile/v1"><Name>!!##MBIMModemProvisionedContextInternetProfile##89490200001234567890</Name><IsDefault>true</IsDefault><ProfileCreationType>DeviceProvisioned</ProfileCreationType><SubscriberID>262011234567890</SubscriberID><Context><AccessString>internet</AccessString><AuthProtocol>NONE</AuthProtocol></Context></MBNProfile>' \
  > "$dir/scenario.profiles/001.xml"
