// Windows release recognition: the rules on recorded version records of every release, and the
// answers of the running system (Wine with its prefix's Windows release) against the registry.
#include "sysinfo/SystemVersion.h"

#include <gtest/gtest.h>
#include <string>
#include <wchar.h>

namespace {

OSVERSIONINFOW Record(DWORD platform, DWORD major, DWORD minor, const wchar_t* servicePack)
{
    OSVERSIONINFOW info;
    ZeroMemory(&info, sizeof(info));
    info.dwOSVersionInfoSize = sizeof(info);
    info.dwPlatformId = platform;
    info.dwMajorVersion = major;
    info.dwMinorVersion = minor;
    lstrcpynW(info.szCSDVersion, servicePack, 128);
    return info;
}

std::wstring NameOf(VersionCode code)
{
    WString name;
    return SystemVersion::GetVersionName(code, name);
}

struct BaseCase
{
    DWORD platform;
    DWORD major;
    DWORD minor;
    const wchar_t* servicePack;
    VersionCode code;
    const wchar_t* name;
};

const BaseCase BASE_CASES[] = {
    {VER_PLATFORM_WIN32s, 3, 10, L"", 0x4, L"Windows 3.1"},
    {VER_PLATFORM_WIN32_WINDOWS, 4, 0, L"", 0x12, L"Windows 95"},
    {VER_PLATFORM_WIN32_WINDOWS, 4, 0, L" B", 0x402, L"Windows 95 OSR2"},
    {VER_PLATFORM_WIN32_WINDOWS, 4, 0, L" C", 0x402, L"Windows 95 OSR2"},
    {VER_PLATFORM_WIN32_WINDOWS, 4, 10, L"", 0x22, L"Windows 98"},
    {VER_PLATFORM_WIN32_WINDOWS, 4, 10, L" A", 0x802, L"Windows 98 SE"},
    {VER_PLATFORM_WIN32_WINDOWS, 4, 90, L"", 0x42, L"Windows ME"},
    {VER_PLATFORM_WIN32_WINDOWS, 4, 50, L"", 0x2, L"unknown dos kernel 0x2"},
    {VER_PLATFORM_WIN32_WINDOWS, 5, 0, L"", 0x2, L"unknown dos kernel 0x2"},
    {VER_PLATFORM_WIN32_NT, 3, 51, L"", 0x200001, L"Windows NT3.51"},
    {VER_PLATFORM_WIN32_NT, 4, 0, L"Service Pack 6", 0x81, L"Windows NT4"},
    {VER_PLATFORM_WIN32_NT, 5, 0, L"Service Pack 3", 0x800000101ull, L"Windows 2000"},
    {VER_PLATFORM_WIN32_NT, 5, 1, L"Service Pack 2", 0x400000201ull, L"Windows XP"},
    {VER_PLATFORM_WIN32_NT, 5, 2, L"Service Pack 1", 0x200001001ull, L"Windows Server 2003"},
    {VER_PLATFORM_WIN32_NT, 6, 0, L"", 0x2001, L"Windows Vista"},
    {VER_PLATFORM_WIN32_NT, 6, 1, L"Service Pack 1", 0x200004001ull, L"Windows 7"},
    {VER_PLATFORM_WIN32_NT, 6, 2, L"", 0x40001, L"Windows 8"},
    {VER_PLATFORM_WIN32_NT, 6, 3, L"", 0x80001, L"Windows 8.1"},
    {VER_PLATFORM_WIN32_NT, 10, 0, L"", 0x100001, L"Windows 10"},
    {VER_PLATFORM_WIN32_NT, 6, 4, L"", 0x1, L"unknown nt kernel 0x1"},
    {3, 1, 0, L"", 0, L"unknown 0x0"},
};

TEST(SystemVersion, CodeAndNameOfEveryRelease)
{
    for (const BaseCase& c : BASE_CASES) {
        OSVERSIONINFOW info = Record(c.platform, c.major, c.minor, c.servicePack);
        VersionCode code = SystemVersion::BaseCodeFrom(info);
        EXPECT_EQ(c.code, code) << c.name;
        EXPECT_EQ(std::wstring(c.name), NameOf(code));
    }
}

TEST(SystemVersion, NamesOfTheCeFamily)
{
    EXPECT_EQ(L"Windows CE 5.0", NameOf(VERSION_FAMILY_CE | VERSION_CE50));
    EXPECT_EQ(L"Windows CE 5.2", NameOf(VERSION_FAMILY_CE | VERSION_CE52));
    EXPECT_EQ(L"unknown ce kernel 0x8", NameOf(VERSION_FAMILY_CE));
}

struct EditionCase
{
    DWORD major;
    DWORD minor;
    SystemVersion::EditionFacts facts;
    const wchar_t* name;
};

SystemVersion::EditionFacts Facts(WORD suite, BYTE productType, const wchar_t* productTypeValue)
{
    SystemVersion::EditionFacts facts = {};
    facts.hasExtendedRecord = 1;
    facts.suiteMask = suite;
    facts.productType = productType;
    facts.productTypeValue = productTypeValue;
    return facts;
}

TEST(SystemVersion, EditionSuffixes)
{
    SystemVersion::EditionFacts vistaServer = Facts(VER_SUITE_ENTERPRISE, VER_NT_SERVER, L"ServerNT");
    SystemVersion::EditionFacts controller = Facts(0, VER_NT_DOMAIN_CONTROLLER, L"lanmannt");
    SystemVersion::EditionFacts workstation = Facts(VER_SUITE_SINGLEUSERTS | VER_SUITE_TERMINAL, VER_NT_WORKSTATION,
                                                    L"WinNT");
    SystemVersion::EditionFacts mediaCenter = Facts(VER_SUITE_PERSONAL, VER_NT_WORKSTATION, L"WinNT");
    mediaCenter.mediaCenter = 1;
    mediaCenter.mediaCenterIdentMajor = 3;
    mediaCenter.tabletPc = 1;
    mediaCenter.starter = 1;
    mediaCenter.serverR2 = 1;
    mediaCenter.remoteSession = 1;
    SystemVersion::EditionFacts plainMediaCenter = Facts(0, VER_NT_WORKSTATION, nullptr);
    plainMediaCenter.mediaCenter = 1;
    plainMediaCenter.peBuilder = 1;
    plainMediaCenter.miniNt = 1;
    plainMediaCenter.fundamentals = 1;
    SystemVersion::EditionFacts terminal = Facts(VER_SUITE_TERMINAL | VER_SUITE_DATACENTER | VER_SUITE_EMBEDDEDNT |
                                                     VER_SUITE_STORAGE_SERVER | VER_SUITE_WH_SERVER,
                                                 VER_NT_SERVER, nullptr);
    SystemVersion::EditionFacts noRecord = Facts(VER_SUITE_ENTERPRISE, VER_NT_SERVER, nullptr);
    noRecord.hasExtendedRecord = 0;
    noRecord.miniNt = 1;

    const EditionCase cases[] = {
        {6, 0, vistaServer, L"Windows Vista [Server] [Enterprise]"},
        {5, 2, controller, L"Windows Server 2003 [Advanced Server] [Domain Controller]"},
        {6, 2, workstation, L"Windows 8"},
        {5, 1, mediaCenter, L"Windows XP [TabletPC] [MediaCenter 2005] [Home Edition] [TerminalSession]"},
        {5, 1, plainMediaCenter, L"Windows XP [PE Builder] [MediaCenter] [Fundamentals for Legacy PCs]"},
        {5, 2, terminal,
         L"Windows Server 2003 [Server] [Datacenter] [Embedded] [Storage Server] [Terminal Services] [Home Server]"},
        {6, 1, noRecord, L"Windows 7 [MiniNT]"},
    };
    for (const EditionCase& c : cases) {
        VersionCode code = SystemVersion::BaseCodeFrom(
                               Record(VER_PLATFORM_WIN32_NT, c.major, c.minor, L"Service Pack 2")) |
                           MakeVersionCode(0, SystemVersion::EditionBitsFrom(c.facts));
        EXPECT_EQ(std::wstring(c.name), NameOf(code));
    }
    // Starter and Server R2 are recorded although the name never shows them.
    DWORD bits = SystemVersion::EditionBitsFrom(mediaCenter);
    EXPECT_TRUE(bits & VERSION_EX_STARTER);
    EXPECT_TRUE(bits & VERSION_EX_SERVER_R2);
}

struct LaterCase
{
    DWORD platform;
    DWORD major;
    DWORD minor;
    const wchar_t* servicePack;
    DWORD flags;
    DWORD requirement;
    int expected;
};

TEST(SystemVersion, VersionOrLater)
{
    const DWORD NT = VER_PLATFORM_WIN32_NT;
    const DWORD W9X = VER_PLATFORM_WIN32_WINDOWS;
    const LaterCase cases[] = {
        {NT, 6, 1, L"", VERSION_WINXP, 0, 1},
        {NT, 6, 1, L"", VERSION_WIN8, 0, 0},
        {NT, 6, 1, L"", VERSION_VISTA, 0, 1},
        {NT, 6, 0, L"", VERSION_VISTA, 0, 1},
        {NT, 5, 1, L"Service Pack 3", VERSION_VISTA, 0, 0},
        {NT, 5, 1, L"Service Pack 3", VERSION_WINXP, VERSION_EX_SP2, 1},
        {NT, 5, 1, L"Service Pack 1", VERSION_WINXP, VERSION_EX_SP2, 0},
        {NT, 5, 1, L"Service Pack 1", VERSION_WINXP, VERSION_EX_SP1, 1},
        {NT, 5, 1, L"", VERSION_WINXP, VERSION_EX_SP1, 0},
        {NT, 5, 1, L"Service Pack 2", VERSION_WINXP, VERSION_EX_SP3, 0},
        {NT, 6, 1, L"", VERSION_WINXP, VERSION_EX_SP3, 1},  // an older release needs no service pack
        {NT, 6, 4, L"", VERSION_WIN10, 0, 1},               // unknown: visited from Windows 10 down
        {NT, 6, 4, L"", VERSION_WIN10, VERSION_EX_SP1, 0},  // a newer release needs the service pack
        {NT, 6, 4, L"", VERSION_WIN81, VERSION_EX_SP1, 1},  // an older one does not
        {NT, 3, 50, L"", VERSION_WINXP, VERSION_EX_SP2, 0},
        {NT, 3, 50, L"Service Pack 2", VERSION_WINXP, VERSION_EX_SP2, 1},
        {NT, 11, 0, L"", VERSION_WIN10, VERSION_EX_SP1, 1},
        {NT, 6, 1, L"", VERSION_FAMILY_NT, 0, 1},
        {NT, 6, 1, L"", VERSION_FAMILY_9X, 0, 0},
        {W9X, 4, 10, L"", VERSION_WIN95, 0, 1},
        {W9X, 4, 10, L"", VERSION_WINME, 0, 0},
        {W9X, 4, 90, L"", VERSION_WIN98_SE, 0, 1},
        {W9X, 4, 0, L"", VERSION_WIN98, 0, 0},
        {W9X, 4, 0, L"", VERSION_FAMILY_9X, 0, 1},
        {W9X, 4, 0, L"", VERSION_WINXP, 0, 0},
        {VER_PLATFORM_WIN32s, 3, 10, L"", VERSION_WIN32S, 0, 1},
        {VER_PLATFORM_WIN32s, 3, 10, L"", VERSION_FAMILY_NT, 0, 0},
    };
    for (const LaterCase& c : cases) {
        EXPECT_EQ(c.expected, SystemVersion::IsVersionOrLaterFor(Record(c.platform, c.major, c.minor, c.servicePack),
                                                                 c.flags, c.requirement))
            << c.major << "." << c.minor << " flags 0x" << std::hex << c.flags << " sp 0x" << c.requirement;
    }
}

TEST(SystemVersion, VersionByteFormula)
{
    EXPECT_EQ(0x0A, SystemVersion::VersionByteFrom(10, 0));
    EXPECT_EQ(0x36, SystemVersion::VersionByteFrom(6, 3));
    EXPECT_EQ(0x16, SystemVersion::VersionByteFrom(6, 1));
}

std::wstring ReadText(const wchar_t* path, const wchar_t* name)
{
    wchar_t buffer[256] = {};
    DWORD size = sizeof(buffer) - sizeof(wchar_t);
    if (RegGetValueW(HKEY_LOCAL_MACHINE, path, name, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS)
        return std::wstring();
    return buffer;
}

const wchar_t CURRENT_VERSION[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

// Under Wine, named after the release the prefix plays (its ProductName, e.g. "Microsoft Windows 7").
TEST(SystemVersion, RecognisesWineAndThePrefixRelease)
{
    EXPECT_EQ(1, SystemVersion::IsWine());
    EXPECT_EQ(0, SystemVersion::IsReactOS());
    EXPECT_EQ(1, SystemVersion::GetVersionByte()) << "Wine gives 1 whatever the version";
    EXPECT_EQ(0, SystemVersion::IsWow64()) << "a 32-bit prefix";

    VersionCode code = SystemVersion::GetVersionCode();
    ASSERT_TRUE(ReleaseBits(code) & VERSION_FAMILY_NT);
    WString name;
    SystemVersion::GetVersionName(code, name);
    std::wstring productName = ReadText(CURRENT_VERSION, L"ProductName");
    ASSERT_FALSE(productName.empty());
    std::wstring release(name.Text());
    size_t suffix = release.find(L" [");
    if (suffix != std::wstring::npos)
        release.erase(suffix);
    EXPECT_NE(std::wstring::npos, productName.find(release))
        << "named " << name.Text() << " but the prefix plays " << productName;
    EXPECT_EQ(0u, ExtraBits(code) & (VERSION_EX_SERVER | VERSION_EX_ADVANCED_SERVER)) << "a workstation prefix";

    // The service-pack bits follow the prefix's service-pack text.
    std::wstring servicePack = ReadText(CURRENT_VERSION, L"CSDVersion");
    EXPECT_EQ(servicePack.find(L"Service Pack 1") != std::wstring::npos, (ExtraBits(code) & VERSION_EX_SP1) != 0);
    EXPECT_EQ(SystemVersion::GetBaseVersionCode(),
              code & ~MakeVersionCode(0, ~(VERSION_EX_SP1 | VERSION_EX_SP2 | VERSION_EX_SP3)));

    EXPECT_EQ(1, SystemVersion::IsVersionOrLater(VERSION_WINXP, 0));
    EXPECT_EQ(1, SystemVersion::IsVersionOrLater(VERSION_VISTA, 0));
}

TEST(SystemVersion, UpdateRevisionAndCommonControls)
{
    DWORD ubr = 0;
    DWORD size = sizeof(ubr);
    DWORD expected = RegGetValueW(HKEY_LOCAL_MACHINE, CURRENT_VERSION, L"UBR", RRF_RT_REG_DWORD, nullptr, &ubr,
                                  &size) == ERROR_SUCCESS
                         ? ubr
                         : 0;
    EXPECT_EQ(expected, SystemVersion::GetUpdateBuildRevision());
    DWORD version = SystemVersion::GetCommonControlsVersion();
    EXPECT_GE(version >> 16, 5u) << std::hex << version;
}

}  // namespace
