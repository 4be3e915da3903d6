// Eight bytes that recognise one computer without carrying its facts: each fact (product id,
// Windows release, system volume, network address, disks) is folded into one byte, one byte names
// the calling program and one is a check byte. Shown as "%04X-%04X-%04X-%04X".
#pragma once

#include <windows.h>

#include "sysinfo/SystemVersion.h"
#include "text/WString.h"

enum : BYTE
{
    MACHINE_ID_FORMAT = 0x10,
    MACHINE_ID_PROGRAM_PROBLEM_REPORT = 2,
};

class MachineIdentifier
{
public:
    static const unsigned BYTE_COUNT = 8;

    // Where the network adapter's address comes from when the registry has none: a text such as
    // "00:1A:2B:3C:4D:5E"; 1 when a text was had.
    typedef int (*AdapterAddressSource)(WString& address, void* context);
    // How long the adapter source (WMI, which may never answer) is waited for in all; then the
    // identifier is made without it, as when WMI fails.
    static const DWORD ADAPTER_TIME_LIMIT_MS = 3000;
    typedef VersionCode (*VersionSource)();

    MachineIdentifier();

    // Fills the eight bytes and returns the check byte (byte 7).
    BYTE Compute(BYTE bytes[BYTE_COUNT], BYTE programByte);
    // Compute, then the text form.
    void GetText(WString& text, BYTE programByte);

    // The single facts, each 0 when it cannot be read. The registry ones follow the NT or the 9x
    // way by the version code of the last Compute (NT before the first).
    BYTE ProductIdByte();
    BYTE VolumeSerialByte();
    BYTE NetworkAddressByte();
    BYTE DiskByte();

    // (NOT byte 0) XOR ... XOR (NOT byte 6).
    static BYTE CheckByte(const BYTE bytes[BYTE_COUNT]);
    // The four little-endian 16-bit words, "%04X" each, joined by "-".
    static void FormatText(const BYTE bytes[BYTE_COUNT], WString& text);
    // The first IP-enabled adapter's "MACAddress" through WMI.
    static int AdapterAddressFromWmi(WString& address, void* context);

    // Tests read the facts from a key of their own (laid out like HKEY_LOCAL_MACHINE), from an
    // adapter source of their own and as a given release.
    void SetRegistryRoot(HKEY root) { registryRoot = root; }
    void SetAdapterAddressSource(AdapterAddressSource source, void* context)
    {
        adapterSource = source;
        adapterContext = context;
    }
    void SetVersionSource(VersionSource source) { versionSource = source; }
    // The source runs on a thread of its own; one still running after the limit is left to
    // finish alone, with its context, which must outlive it.
    void SetAdapterTimeLimit(DWORD milliseconds) { adapterTimeLimit = milliseconds; }

private:
    bool IsNt() const { return (ReleaseBits(versionCode) & VERSION_FAMILY_NT) != 0; }
    // The adapter source's answer within the time limit; 0 when it gave none in time.
    int AdapterAddressInTime(WString& address);

    VersionCode versionCode;
    HKEY registryRoot;
    AdapterAddressSource adapterSource;
    void* adapterContext;
    DWORD adapterTimeLimit;
    VersionSource versionSource;
};
