#include "sysinfo/SystemVersion.h"

#include <wchar.h>

#include "platform/Handles.h"
#include "platform/SystemApiTable.h"

#ifdef _MSC_VER
#pragma warning(disable : 4996)  // GetVersionExW: the program wants what the system reports
#endif

namespace {

const wchar_t NT_CURRENT_VERSION[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

// The NT releases from the oldest, with their version numbers.
struct NtRelease
{
    DWORD major;
    DWORD minor;
    DWORD bit;
    const wchar_t* name;
};
const NtRelease NT_RELEASES[] = {
    {3, 51, VERSION_NT351, L"Windows NT3.51"},
    {4, 0, VERSION_NT4, L"Windows NT4"},
    {5, 0, VERSION_WIN2000, L"Windows 2000"},
    {5, 1, VERSION_WINXP, L"Windows XP"},
    {5, 2, VERSION_SERVER2003, L"Windows Server 2003"},
    {6, 0, VERSION_VISTA, L"Windows Vista"},
    {6, 1, VERSION_WIN7, L"Windows 7"},
    {6, 2, VERSION_WIN8, L"Windows 8"},
    {6, 3, VERSION_WIN81, L"Windows 8.1"},
    {10, 0, VERSION_WIN10, L"Windows 10"},
};
const int NT_RELEASE_COUNT = sizeof(NT_RELEASES) / sizeof(NT_RELEASES[0]);

struct NamedBit
{
    DWORD bit;
    const wchar_t* name;
};

int GetBasicVersion(OSVERSIONINFOW& info)
{
    ZeroMemory(&info, sizeof(info));
    info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);  // 276
    return GetVersionExW(&info) ? 1 : 0;
}

bool Contains(const wchar_t* text, const wchar_t* part) { return wcsstr(text, part) != nullptr; }

// Service-pack bits of the high half, each text tested on its own.
DWORD ServicePackBits(const wchar_t* servicePack)
{
    DWORD bits = 0;
    if (Contains(servicePack, L"Service Pack 1"))
        bits |= VERSION_EX_SP1;
    if (Contains(servicePack, L"Service Pack 2"))
        bits |= VERSION_EX_SP2;
    if (Contains(servicePack, L"Service Pack 3"))
        bits |= VERSION_EX_SP3;
    return bits;
}

// Whether the running service pack meets the requirement (only bits 0xE count).
int MeetsServicePack(const wchar_t* servicePack, DWORD requirement)
{
    DWORD have = ServicePackBits(servicePack);
    if (requirement & VERSION_EX_SP3)
        return (have & VERSION_EX_SP3) ? 1 : 0;
    if (requirement & VERSION_EX_SP2)
        return (have & (VERSION_EX_SP2 | VERSION_EX_SP3)) ? 1 : 0;
    if (requirement & VERSION_EX_SP1)
        return have ? 1 : 0;
    return 1;
}

HKEY OpenLocalMachineKey(const wchar_t* path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

bool LocalMachineKeyExists(const wchar_t* path)
{
    RegistryHandle key(OpenLocalMachineKey(path));
    return static_cast<bool>(key);
}

DWORD ReadLocalMachineDword(const wchar_t* path, const wchar_t* name, DWORD fallback)
{
    RegistryHandle key(OpenLocalMachineKey(path));
    if (!key)
        return fallback;
    DWORD value = 0;
    DWORD type = 0;
    DWORD size = sizeof(value);
    if (RegQueryValueExW(key.Get(), name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof(value))
        return fallback;
    return value;
}

// Reads a text value into `out` (at most `count` code units with the terminator); 1 when read.
int ReadLocalMachineText(const wchar_t* path, const wchar_t* name, wchar_t* out, DWORD count)
{
    out[0] = 0;
    RegistryHandle key(OpenLocalMachineKey(path));
    if (!key)
        return 0;
    DWORD type = 0;
    DWORD size = (count - 1) * sizeof(wchar_t);
    if (RegQueryValueExW(key.Get(), name, nullptr, &type, reinterpret_cast<BYTE*>(out), &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ)) {
        out[0] = 0;
        return 0;
    }
    out[size / sizeof(wchar_t)] = 0;
    return 1;
}

// Reads "%u.%u"; 1 when both numbers are there.
int ParseTwoNumbers(const wchar_t* text, unsigned& first, unsigned& second)
{
    return ScanUnsignedPair(text, &first, &second) == 2 ? 1 : 0;
}

}  // namespace

VersionCode SystemVersion::BaseCodeFrom(const OSVERSIONINFOW& info)
{
    const wchar_t* servicePack = info.szCSDVersion;
    switch (info.dwPlatformId) {
    case VER_PLATFORM_WIN32s:
        return VERSION_WIN32S;
    case VER_PLATFORM_WIN32_WINDOWS: {
        if (info.dwMajorVersion != 4)
            return VERSION_FAMILY_9X;
        wchar_t second = servicePack[0] ? servicePack[1] : 0;
        switch (info.dwMinorVersion) {
        case 0:
            return (second == L'B' || second == L'C') ? (VERSION_FAMILY_9X | VERSION_WIN95_OSR2)
                                                      : (VERSION_FAMILY_9X | VERSION_WIN95);
        case 10:
            return second == L'A' ? (VERSION_FAMILY_9X | VERSION_WIN98_SE) : (VERSION_FAMILY_9X | VERSION_WIN98);
        case 90:
            return VERSION_FAMILY_9X | VERSION_WINME;
        default:
            return VERSION_FAMILY_9X;
        }
    }
    case VER_PLATFORM_WIN32_NT: {
        DWORD release = VERSION_FAMILY_NT;
        for (int i = 0; i < NT_RELEASE_COUNT; ++i) {
            if (NT_RELEASES[i].major == info.dwMajorVersion && NT_RELEASES[i].minor == info.dwMinorVersion) {
                release |= NT_RELEASES[i].bit;
                break;
            }
        }
        return MakeVersionCode(release, ServicePackBits(servicePack));
    }
    default:
        return 0;
    }
}

VersionCode SystemVersion::GetBaseVersionCode()
{
    OSVERSIONINFOW info;
    if (!GetBasicVersion(info))
        return 0;
    return BaseCodeFrom(info);
}

DWORD SystemVersion::EditionBitsFrom(const EditionFacts& facts)
{
    DWORD bits = 0;
    if (facts.hasExtendedRecord) {
        if (facts.productType == VER_NT_SERVER)
            bits |= VERSION_EX_SERVER;
        if (facts.productType == VER_NT_DOMAIN_CONTROLLER)
            bits |= VERSION_EX_DOMAIN_CONTROLLER;
        WORD suite = facts.suiteMask;
        if (suite & VER_SUITE_DATACENTER)
            bits |= VERSION_EX_DATACENTER;
        if (suite & VER_SUITE_ENTERPRISE)
            bits |= VERSION_EX_ENTERPRISE;
        if (suite & VER_SUITE_EMBEDDEDNT)
            bits |= VERSION_EX_EMBEDDED;
        if (suite & VER_SUITE_PERSONAL)
            bits |= VERSION_EX_HOME_EDITION;
        if (suite & VER_SUITE_STORAGE_SERVER)
            bits |= VERSION_EX_STORAGE_SERVER;
        if ((suite & VER_SUITE_TERMINAL) && !(suite & VER_SUITE_SINGLEUSERTS))
            bits |= VERSION_EX_TERMINAL_SERVICES;
        if (suite & VER_SUITE_WH_SERVER)
            bits |= VERSION_EX_HOME_SERVER;
    }
    if (facts.productTypeValue) {
        if (CompareNoCaseAscii(facts.productTypeValue, L"ServerNT") == 0)
            bits |= VERSION_EX_SERVER;
        else if (CompareNoCaseAscii(facts.productTypeValue, L"LanmanNT") == 0)
            bits |= VERSION_EX_ADVANCED_SERVER;
    }
    if (facts.miniNt)
        bits |= VERSION_EX_MININT;
    if (facts.peBuilder)
        bits |= VERSION_EX_PE_BUILDER;
    if (facts.fundamentals)
        bits |= VERSION_EX_FUNDAMENTALS;
    if (facts.starter)
        bits |= VERSION_EX_STARTER;
    if (facts.serverR2)
        bits |= VERSION_EX_SERVER_R2;
    if (facts.tabletPc)
        bits |= VERSION_EX_TABLET_PC;
    if (facts.mediaCenter)
        bits |= VERSION_EX_MEDIA_CENTER;
    if (facts.remoteSession)
        bits |= VERSION_EX_REMOTE_SESSION;
    switch (facts.mediaCenterIdentMajor) {
    case 2:
        bits |= VERSION_EX_MEDIA_CENTER_2004;
        break;
    case 3:
        bits |= VERSION_EX_MEDIA_CENTER_2005;
        break;
    case 4:
        bits |= VERSION_EX_MEDIA_CENTER_2005_EX;
        break;
    case 5:
        bits |= VERSION_EX_MEDIA_CENTER_VISTA;
        break;
    default:
        break;
    }
    return bits;
}

VersionCode SystemVersion::GetVersionCode()
{
    VersionCode code = GetBaseVersionCode();
    if (!(ReleaseBits(code) & VERSION_FAMILY_NT))
        return code;

    EditionFacts facts = {};
    OSVERSIONINFOEXW extended;
    ZeroMemory(&extended, sizeof(extended));
    extended.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXW);  // 284
    if (GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&extended))) {
        facts.hasExtendedRecord = 1;
        facts.suiteMask = extended.wSuiteMask;
        facts.productType = extended.wProductType;
    }
    wchar_t productType[64];
    if (ReadLocalMachineText(L"SYSTEM\\CurrentControlSet\\Control\\ProductOptions", L"ProductType", productType, 64))
        facts.productTypeValue = productType;
    facts.miniNt = LocalMachineKeyExists(L"SYSTEM\\CurrentControlSet\\Control\\MiniNT");
    facts.peBuilder = LocalMachineKeyExists(L"SYSTEM\\CurrentControlSet\\Control\\PE Builder");
    facts.fundamentals = ReadLocalMachineDword(L"SYSTEM\\WPA\\Fundamentals", L"Installed", 0) == 1;
    facts.starter = GetSystemMetrics(SM_STARTER) != 0;
    facts.serverR2 = GetSystemMetrics(89) != 0;  // SM_SERVERR2
    facts.tabletPc = GetSystemMetrics(SM_TABLETPC) != 0;
    facts.mediaCenter = GetSystemMetrics(SM_MEDIACENTER) != 0;
    facts.remoteSession = GetSystemMetrics(SM_REMOTESESSION) != 0;
    wchar_t ident[64];
    unsigned major = 0, minor = 0;
    if (ReadLocalMachineText(L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Media Center", L"Ident", ident, 64) &&
        ParseTwoNumbers(ident, major, minor))
        facts.mediaCenterIdentMajor = major;
    return code | MakeVersionCode(0, EditionBitsFrom(facts));
}

const wchar_t* SystemVersion::GetVersionName(VersionCode code, WString& out)
{
    DWORD release = ReleaseBits(code);
    DWORD extra = ExtraBits(code);
    if (release & VERSION_FAMILY_NT) {
        const wchar_t* name = nullptr;
        for (int i = 0; i < NT_RELEASE_COUNT && !name; ++i) {
            if (release & NT_RELEASES[i].bit)
                name = NT_RELEASES[i].name;
        }
        if (!name) {
            out.Format(L"unknown nt kernel 0x%X", release);
            return out;
        }
        out = name;
        if (extra & VERSION_EX_SERVER)
            out += L" [Server]";
        else if (extra & VERSION_EX_ADVANCED_SERVER)
            out += L" [Advanced Server]";
        if (extra & VERSION_EX_PE_BUILDER)
            out += L" [PE Builder]";
        else if (extra & VERSION_EX_MININT)
            out += L" [MiniNT]";
        if (extra & VERSION_EX_TABLET_PC)
            out += L" [TabletPC]";
        static const NamedBit MEDIA_CENTER[] = {
            {VERSION_EX_MEDIA_CENTER_2004, L" [MediaCenter 2004]"},
            {VERSION_EX_MEDIA_CENTER_2005, L" [MediaCenter 2005]"},
            {VERSION_EX_MEDIA_CENTER_2005_EX, L" [MediaCenter 2005 Ex]"},
            {VERSION_EX_MEDIA_CENTER_VISTA, L" [MediaCenter Vista]"},
            {VERSION_EX_MEDIA_CENTER, L" [MediaCenter]"},
        };
        for (const NamedBit& entry : MEDIA_CENTER) {
            if (extra & entry.bit) {
                out += entry.name;
                break;
            }
        }
        static const NamedBit EDITIONS[] = {
            {VERSION_EX_DATACENTER, L" [Datacenter]"},
            {VERSION_EX_ENTERPRISE, L" [Enterprise]"},
            {VERSION_EX_EMBEDDED, L" [Embedded]"},
            {VERSION_EX_HOME_EDITION, L" [Home Edition]"},
            {VERSION_EX_STORAGE_SERVER, L" [Storage Server]"},
            {VERSION_EX_TERMINAL_SERVICES, L" [Terminal Services]"},
            {VERSION_EX_HOME_SERVER, L" [Home Server]"},
            {VERSION_EX_DOMAIN_CONTROLLER, L" [Domain Controller]"},
            {VERSION_EX_FUNDAMENTALS, L" [Fundamentals for Legacy PCs]"},
            {VERSION_EX_REMOTE_SESSION, L" [TerminalSession]"},
        };
        for (const NamedBit& entry : EDITIONS) {
            if (extra & entry.bit)
                out += entry.name;
        }
        return out;
    }
    if (release & VERSION_FAMILY_9X) {
        static const NamedBit RELEASES_9X[] = {
            {VERSION_WIN95, L"Windows 95"}, {VERSION_WIN95_OSR2, L"Windows 95 OSR2"},
            {VERSION_WIN98, L"Windows 98"}, {VERSION_WIN98_SE, L"Windows 98 SE"},
            {VERSION_WINME, L"Windows ME"},
        };
        for (const NamedBit& entry : RELEASES_9X) {
            if (release & entry.bit) {
                out = entry.name;
                return out;
            }
        }
        out.Format(L"unknown dos kernel 0x%X", release);
        return out;
    }
    if (release & VERSION_WIN32S) {
        out = L"Windows 3.1";
        return out;
    }
    if (release & VERSION_FAMILY_CE) {
        if (release & VERSION_CE50)
            out = L"Windows CE 5.0";
        else if (release & VERSION_CE52)
            out = L"Windows CE 5.2";
        else
            out.Format(L"unknown ce kernel 0x%X", release);
        return out;
    }
    out.Format(L"unknown 0x%X", release);
    return out;
}

int SystemVersion::IsVersionOrLaterFor(const OSVERSIONINFOW& info, DWORD flags, DWORD servicePackRequirement)
{
    switch (info.dwPlatformId) {
    case VER_PLATFORM_WIN32s:
        return (flags & VERSION_WIN32S) ? 1 : 0;
    case VER_PLATFORM_WIN32_WINDOWS: {
        if (flags & VERSION_FAMILY_9X)
            return 1;
        DWORD release = ReleaseBits(BaseCodeFrom(info));
        DWORD accepted = 0;
        if (release & VERSION_WIN95)
            accepted = VERSION_WIN95;
        else if (release & VERSION_WIN95_OSR2)
            accepted = VERSION_WIN95 | VERSION_WIN95_OSR2;
        else if (release & VERSION_WIN98)
            accepted = VERSION_WIN95 | VERSION_WIN98;
        else if (release & VERSION_WIN98_SE)
            accepted = VERSION_WIN95 | VERSION_WIN98 | VERSION_WIN98_SE;
        else if (release & VERSION_WINME)
            accepted = VERSION_WIN95 | VERSION_WIN98 | VERSION_WINME | VERSION_WIN95_OSR2 | VERSION_WIN98_SE;
        return (flags & accepted) ? 1 : 0;
    }
    case VER_PLATFORM_WIN32_NT: {
        int result = (flags & VERSION_FAMILY_NT) ? 1 : 0;
        // The running release, or the newest known one for a release not in the table.
        int running = NT_RELEASE_COUNT - 1;
        for (int i = 0; i < NT_RELEASE_COUNT; ++i) {
            if (NT_RELEASES[i].major == info.dwMajorVersion && NT_RELEASES[i].minor == info.dwMinorVersion) {
                running = i;
                break;
            }
        }
        // Downwards, so that the lowest flagged release decides. The service pack counts for the
        // running release, and for any newer one visited when the running one is not in the table.
        for (int i = running; i >= 0; --i) {
            if (!(flags & NT_RELEASES[i].bit))
                continue;
            const NtRelease& visited = NT_RELEASES[i];
            bool notOlder = visited.major > info.dwMajorVersion ||
                            (visited.major == info.dwMajorVersion && visited.minor >= info.dwMinorVersion);
            result = notOlder ? MeetsServicePack(info.szCSDVersion, servicePackRequirement) : 1;
        }
        return result;
    }
    default:
        return 0;
    }
}

int SystemVersion::IsVersionOrLater(DWORD releaseBits, DWORD servicePackRequirement)
{
    OSVERSIONINFOW info;
    if (!GetBasicVersion(info))
        return 0;
    return IsVersionOrLaterFor(info, releaseBits, servicePackRequirement);
}

DWORD SystemVersion::GetUpdateBuildRevision() { return ReadLocalMachineDword(NT_CURRENT_VERSION, L"UBR", 0); }

BYTE SystemVersion::VersionByteFrom(DWORD major, DWORD minor) { return static_cast<BYTE>(minor * 16 + (major & 15)); }

BYTE SystemVersion::GetVersionByte()
{
    if (IsWine())
        return 1;
    if (IsReactOS())
        return 2;
    DWORD major = ReadLocalMachineDword(NT_CURRENT_VERSION, L"CurrentMajorVersionNumber", 0);
    if (major != 0)
        return VersionByteFrom(major, ReadLocalMachineDword(NT_CURRENT_VERSION, L"CurrentMinorVersionNumber", 0));
    wchar_t text[64];
    unsigned first = 0, second = 0;
    if (ReadLocalMachineText(NT_CURRENT_VERSION, L"CurrentVersion", text, 64) && ParseTwoNumbers(text, first, second))
        return VersionByteFrom(first, second);
    OSVERSIONINFOW info;
    if (!GetBasicVersion(info))
        return 0;
    return VersionByteFrom(info.dwMajorVersion, info.dwMinorVersion);
}

int SystemVersion::IsWow64(HANDLE process)
{
    BOOL wow64 = FALSE;
    if (!SystemApi().IsWow64Process(process ? process : GetCurrentProcess(), &wow64))
        return 0;
    return wow64 ? 1 : 0;
}

int SystemVersion::IsWine() { return SystemApi().WineGetVersion() != nullptr ? 1 : 0; }

int SystemVersion::IsReactOS()
{
    wchar_t name[64];
    if (!ReadLocalMachineText(NT_CURRENT_VERSION, L"ProductName", name, 64))
        return 0;
    return CompareNoCaseAscii(name, L"ReactOS") == 0 ? 1 : 0;
}

DWORD SystemVersion::GetCommonControlsVersion()
{
    // The version record of DllGetVersion: size, major, minor, build, platform (20 bytes).
    struct VersionRecord
    {
        DWORD size;
        DWORD major;
        DWORD minor;
        DWORD build;
        DWORD platform;
    };
    VersionRecord record = {sizeof(VersionRecord), 0, 0, 0, 0};
    if (FAILED(SystemApi().CommonControlsDllGetVersion(&record)))
        return 0;
    return (record.major << 16) | (record.minor & 0xFFFF);
}
