// Questions about the running Windows, answered afresh on every call from one 64-bit version
// code: release bits in the low half, service-pack and edition bits in the high half.
#pragma once

#include <windows.h>

#include "text/WString.h"

typedef unsigned long long VersionCode;

// Release bits (low half of the code).
enum : DWORD
{
    VERSION_FAMILY_NT = 0x1,
    VERSION_FAMILY_9X = 0x2,
    VERSION_WIN32S = 0x4,
    VERSION_FAMILY_CE = 0x8,
    VERSION_WIN95 = 0x10,
    VERSION_WIN98 = 0x20,
    VERSION_WINME = 0x40,
    VERSION_NT4 = 0x80,
    VERSION_WIN2000 = 0x100,
    VERSION_WINXP = 0x200,
    VERSION_WIN95_OSR2 = 0x400,
    VERSION_WIN98_SE = 0x800,
    VERSION_SERVER2003 = 0x1000,
    VERSION_VISTA = 0x2000,
    VERSION_WIN7 = 0x4000,
    VERSION_CE50 = 0x8000,
    VERSION_CE52 = 0x10000,
    VERSION_WIN8 = 0x40000,
    VERSION_WIN81 = 0x80000,
    VERSION_WIN10 = 0x100000,
    VERSION_NT351 = 0x200000,
};

// Service-pack and edition bits (high half of the code).
enum : DWORD
{
    VERSION_EX_FUNDAMENTALS = 0x1,
    VERSION_EX_SP1 = 0x2,
    VERSION_EX_SP2 = 0x4,
    VERSION_EX_SP3 = 0x8,
    VERSION_EX_STARTER = 0x10,
    VERSION_EX_SERVER_R2 = 0x20,
    VERSION_EX_TABLET_PC = 0x40,
    VERSION_EX_MEDIA_CENTER = 0x80,
    VERSION_EX_MEDIA_CENTER_2004 = 0x100,
    VERSION_EX_MEDIA_CENTER_2005 = 0x200,
    VERSION_EX_MEDIA_CENTER_2005_EX = 0x400,
    VERSION_EX_MEDIA_CENTER_VISTA = 0x800,
    VERSION_EX_REMOTE_SESSION = 0x1000,
    VERSION_EX_PE_BUILDER = 0x2000,
    VERSION_EX_MININT = 0x4000,
    VERSION_EX_SERVER = 0x8000,
    VERSION_EX_ADVANCED_SERVER = 0x10000,
    VERSION_EX_DATACENTER = 0x80000,
    VERSION_EX_ENTERPRISE = 0x100000,
    VERSION_EX_EMBEDDED = 0x200000,
    VERSION_EX_HOME_EDITION = 0x400000,
    VERSION_EX_STORAGE_SERVER = 0x800000,
    VERSION_EX_TERMINAL_SERVICES = 0x1000000,
    VERSION_EX_HOME_SERVER = 0x2000000,
    VERSION_EX_DOMAIN_CONTROLLER = 0x4000000,
};

inline VersionCode MakeVersionCode(DWORD release, DWORD extra)
{
    return (static_cast<VersionCode>(extra) << 32) | release;
}
inline DWORD ReleaseBits(VersionCode code) { return static_cast<DWORD>(code); }
inline DWORD ExtraBits(VersionCode code) { return static_cast<DWORD>(code >> 32); }

class SystemVersion
{
public:
    // What the edition bits are made of; gathered from the system by GetVersionCode.
    struct EditionFacts
    {
        int hasExtendedRecord;
        WORD suiteMask;
        BYTE productType;                 // of the extended version record
        const wchar_t* productTypeValue;  // "ProductType" from the registry, null when missing
        int miniNt;
        int peBuilder;
        int fundamentals;
        int starter;
        int serverR2;
        int tabletPc;
        int mediaCenter;
        int remoteSession;
        unsigned mediaCenterIdentMajor;  // first number of the Media Center "Ident", 0 when none
    };

    static VersionCode GetBaseVersionCode();
    static VersionCode GetVersionCode();
    // Writes the display name into `out` and returns its text.
    static const wchar_t* GetVersionName(VersionCode code, WString& out);
    static int IsVersionOrLater(DWORD releaseBits, DWORD servicePackRequirement);
    static DWORD GetUpdateBuildRevision();
    static BYTE GetVersionByte();
    // `process` null: the current process.
    static int IsWow64(HANDLE process = nullptr);
    static int IsWine();
    static int IsReactOS();
    // Major version in the upper 16 bits, minor in the lower; 0 when it cannot be asked.
    static DWORD GetCommonControlsVersion();

    // The rules themselves, on recorded values, so that every release can be checked anywhere.
    static VersionCode BaseCodeFrom(const OSVERSIONINFOW& info);
    static DWORD EditionBitsFrom(const EditionFacts& facts);
    static int IsVersionOrLaterFor(const OSVERSIONINFOW& info, DWORD releaseBits, DWORD servicePackRequirement);
    static BYTE VersionByteFrom(DWORD major, DWORD minor);
};
