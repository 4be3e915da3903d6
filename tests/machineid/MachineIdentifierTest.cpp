// The machine identifier: its byte layout and text, every fact source in its order (read from a
// key of the test laid out like HKEY_LOCAL_MACHINE), and the real machine through real WMI.
#include "support/TestRegistry.h"
#include "sysinfo/MachineIdentifier.h"
#include "sysinfo/WmiQuery.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The expected check bytes are the complement of the XOR of the seven bytes before them: 0x10 ^
// 0x02 = 0x12 gives 0xED. In the text each pair of bytes is swapped, so 10 5C prints as 5C10 and
// the check byte leads the last group.
TEST(MachineIdentifierText, BytesAndCheckByte)
{
    const struct
    {
        BYTE bytes[7];
        BYTE check;
        const wchar_t* text;
    } cases[] = {
        {{0x10, 0, 0, 0, 0, 0, 0x02}, 0xED, L"0010-0000-0000-ED02"},
        {{0x10, 0x5C, 0x0A, 0x3F, 0, 0, 0}, 0x86, L"5C10-3F0A-0000-8600"},
        {{0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0xEF, L"FF10-FFFF-FFFF-EFFF"},
        {{0x10, 0x01, 0x02, 0x03, 0x04, 0x05, 0x02}, 0xEC, L"0110-0302-0504-EC02"},
    };
    for (const auto& c : cases) {
        BYTE bytes[8] = {};
        memcpy(bytes, c.bytes, 7);
        bytes[7] = MachineIdentifier::CheckByte(bytes);
        EXPECT_EQ(c.check, bytes[7]) << c.text;
        WString text;
        MachineIdentifier::FormatText(bytes, text);
        EXPECT_STREQ(c.text, text.Text());
    }
}

// A key of the test's own that stands for HKEY_LOCAL_MACHINE.
class MachineFacts : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, facts.Root());
        identifier.SetRegistryRoot(facts.Root());
        identifier.SetAdapterAddressSource(&NoAdapter, nullptr);
    }
    void SetText(const wchar_t* key, const wchar_t* name, const wchar_t* value)
    {
        ASSERT_TRUE(facts.PutText(name, value, key));
    }
    void SetBinary(const wchar_t* key, const wchar_t* name, const std::vector<BYTE>& data)
    {
        ASSERT_TRUE(facts.PutBinary(name, data, key));
    }
    void SetDword(const wchar_t* key, const wchar_t* name, DWORD value)
    {
        ASSERT_TRUE(facts.PutDword(name, value, key));
    }
    static int NoAdapter(WString&, void*) { return 0; }
    static int FixedAdapter(WString& address, void* text)
    {
        address.Assign(static_cast<const wchar_t*>(text));
        return 1;
    }
    static VersionCode Windows98() { return VERSION_FAMILY_9X | VERSION_WIN98; }

    // Expected value of the summed facts, computed apart from the class under test. The sum wraps
    // at 256, so 169 + 117 gives 30.
    static BYTE Sum(const wchar_t* text)
    {
        BYTE s = 0;
        for (; *text; ++text)
            s = static_cast<BYTE>(s + (*text & 0xFF));
        return s;
    }
    // Expected value of the network byte. Unlike the sum, equal characters cancel in pairs, so the
    // two helpers tell apart which way of folding a text was used.
    static BYTE Xor(const wchar_t* text)
    {
        BYTE x = 0;
        for (; *text; ++text)
            x = static_cast<BYTE>(x ^ (*text & 0xFF));
        return x;
    }

    // Declared before the identifier so that it is destroyed after it, and the root key outlives
    // the object that was given it.
    testsupport::TestUserKey facts{L"MachineFacts"};
    MachineIdentifier identifier;
};

const wchar_t NT_VERSION[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
const wchar_t NT_PRODUCT_ID[] = L"55041-OEM-0011903-00102";

TEST_F(MachineFacts, EveryFactMissingContributesZero)
{
    BYTE bytes[8];
    identifier.Compute(bytes, 2);
    EXPECT_EQ(0x10, bytes[0]);
    EXPECT_EQ(0, bytes[1]) << "product id";
    EXPECT_EQ(SystemVersion::GetVersionByte(), bytes[2]);
    EXPECT_EQ(0, bytes[4]) << "network address";
    EXPECT_EQ(0, bytes[5]) << "disks";
    // With neither a disk list nor a SCSI map the disk byte stays zero as well, while the format
    // byte, version byte and program byte do not depend on the registry facts.
    EXPECT_EQ(2, bytes[6]);
    EXPECT_EQ(MachineIdentifier::CheckByte(bytes), bytes[7]);
}

TEST_F(MachineFacts, ProductIdIsAByteSumAndStandsInForTheNetworkAddress)
{
    SetText(NT_VERSION, L"ProductId", NT_PRODUCT_ID);
    // The same text yields two different bytes: its sum wraps to 0xB8 and its XOR is 0x56, so a
    // mix-up of the two would show.
    EXPECT_EQ(Sum(NT_PRODUCT_ID), identifier.ProductIdByte());
    EXPECT_EQ(Xor(NT_PRODUCT_ID), identifier.NetworkAddressByte());
    // Only the low byte of each code unit counts.
    SetText(NT_VERSION, L"ProductId", L"\x0141\x0242");
    // 0x0141 counts as 0x41 and 0x0242 as 0x42, which makes 0x83.
    EXPECT_EQ(0x41 + 0x42, identifier.ProductIdByte());
}

// Sources are added from the weakest to the strongest and the earlier ones stay in place, so each
// step proves precedence and not mere presence.
TEST_F(MachineFacts, NetworkAddressSourcesInOrder)
{
    SetText(NT_VERSION, L"ProductId", NT_PRODUCT_ID);
    const wchar_t wmiAddress[] = L"52:54:00:12:34:56";
    identifier.SetAdapterAddressSource(&FixedAdapter, const_cast<wchar_t*>(wmiAddress));
    EXPECT_EQ(Xor(wmiAddress), identifier.NetworkAddressByte()) << "WMI before the product id";

    SetBinary(L"SOFTWARE\\Description\\Microsoft\\Rpc\\UuidTemporaryData", L"NetworkAddress",
              {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E});
    // The six raw bytes are folded, not their text form; here they give 0x1E.
    EXPECT_EQ(0x00 ^ 0x1A ^ 0x2B ^ 0x3C ^ 0x4D ^ 0x5E, identifier.NetworkAddressByte()) << "RPC address before WMI";

    SetText(L"SOFTWARE\\Microsoft\\Windows Genuine Advantage", L"MAC", L"00-11-22-33-44-55");
    EXPECT_EQ(Xor(L"00-11-22-33-44-55"), identifier.NetworkAddressByte()) << "the MAC text first";
}

// A WMI that never answers: the identifier waits for it no longer than its limit, and then takes
// the product id for the network address, as when WMI fails.
TEST_F(MachineFacts, AnAdapterSourceThatNeverAnswersIsGivenUpAtTheLimit)
{
    SetText(NT_VERSION, L"ProductId", NT_PRODUCT_ID);
    // Process-wide and never closed: the source's thread outlives the test.
    static HANDLE asked = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    struct NeverAnswers
    {
        static int Source(WString&, void* askedEvent)
        {
            SetEvent(static_cast<HANDLE>(askedEvent));
            Sleep(INFINITE);
            return 0;
        }
    };
    const DWORD limit = 500;
    identifier.SetAdapterAddressSource(&NeverAnswers::Source, asked);
    identifier.SetAdapterTimeLimit(limit);
    DWORD started = GetTickCount();
    EXPECT_EQ(Xor(NT_PRODUCT_ID), identifier.NetworkAddressByte());
    EXPECT_LT(GetTickCount() - started, limit + 2000);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(asked, 5000)) << "the source was asked";
}

TEST_F(MachineFacts, MalformedAddressValuesFallThrough)
{
    SetText(NT_VERSION, L"ProductId", NT_PRODUCT_ID);
    // An empty MAC text and an address of the wrong length are no result.
    SetText(L"SOFTWARE\\Microsoft\\Windows Genuine Advantage", L"MAC", L"");
    // Four bytes instead of six. Had they been accepted, the result would be 1 ^ 2 ^ 3 ^ 4 = 4 and
    // not the product id's 0x56.
    SetBinary(L"SOFTWARE\\Description\\Microsoft\\Rpc\\UuidTemporaryData", L"NetworkAddress", {1, 2, 3, 4});
    EXPECT_EQ(Xor(NT_PRODUCT_ID), identifier.NetworkAddressByte());
}

TEST_F(MachineFacts, DiskEnumDecidesBeforeTheScsiMap)
{
    const wchar_t scsi[] = L"HARDWARE\\DEVICEMAP\\Scsi\\Scsi Port %u\\Scsi Bus %u\\Target Id %u\\Logical Unit Id 0";
    auto unit = [&](unsigned port, unsigned bus, unsigned target, const wchar_t* identifierText) {
        wchar_t key[200];
        wsprintfW(key, scsi, port, bus, target);
        SetText(key, L"Identifier", identifierText);
    };
    EXPECT_EQ(0, identifier.DiskByte()) << "neither source";

    unit(0, 0, 0, L"VBOX HARDDISK");
    unit(0, 0, 1, L"CDROM");
    unit(0, 0, 3, L"NOT REACHED");  // target 2 missing ends the bus
    unit(1, 2, 0, L"USB DISK");
    EXPECT_EQ(static_cast<BYTE>(Sum(L"VBOX HARDDISK") + Sum(L"CDROM") + Sum(L"USB DISK")), identifier.DiskByte());

    const wchar_t diskEnum[] = L"SYSTEM\\CurrentControlSet\\Services\\Disk\\Enum";
    SetDword(diskEnum, L"Count", 3);
    SetText(diskEnum, L"0", L"IDE\\Disk_Generic_1.0");
    SetText(diskEnum, L"2", L"USBSTOR\\Disk&Ven_X");
    EXPECT_EQ(static_cast<BYTE>(Sum(L"IDE\\Disk_Generic_1.0") + Sum(L"USBSTOR\\Disk&Ven_X")), identifier.DiskByte())
        << "missing index 1 is skipped";

    SetDword(diskEnum, L"Count", 0);
    EXPECT_EQ(static_cast<BYTE>(Sum(L"VBOX HARDDISK") + Sum(L"CDROM") + Sum(L"USB DISK")), identifier.DiskByte())
        << "no value read: the SCSI map decides";
}

// Both product ids and a disk list are present, so the results show which ones the 9x branch
// picks: its own product id key, and no disks at all.
TEST_F(MachineFacts, Windows9xWay)
{
    identifier.SetVersionSource(&Windows98);
    SetText(L"Software\\Microsoft\\Windows\\CurrentVersion", L"ProductId", L"12345-OEM-0000001-00000");
    SetText(NT_VERSION, L"ProductId", NT_PRODUCT_ID);
    SetText(L"SYSTEM\\CurrentControlSet\\Services\\Disk\\Enum", L"0", L"IDE\\Disk");
    SetDword(L"SYSTEM\\CurrentControlSet\\Services\\Disk\\Enum", L"Count", 1);
    BYTE bytes[8];
    identifier.Compute(bytes, 2);
    EXPECT_EQ(Sum(L"12345-OEM-0000001-00000"), bytes[1]);
    // With no address source set up, the product id stands in here too, this time the 9x one.
    EXPECT_EQ(Xor(L"12345-OEM-0000001-00000"), bytes[4]);
    EXPECT_EQ(0, bytes[5]) << "no disk byte on 9x";

    SetBinary(L"System\\CurrentControlSet\\Services\\VxD\\DHCP\\DhcpInfo00", L"HardwareAddress",
              {0x00, 0x60, 0x08, 0x11, 0x22, 0x33});
    // Once the DHCP record holds a hardware address it wins over the product id; its bytes fold to
    // 0x68.
    EXPECT_EQ(0x00 ^ 0x60 ^ 0x08 ^ 0x11 ^ 0x22 ^ 0x33, identifier.NetworkAddressByte());
}

TEST(MachineIdentifierOnThisMachine, StableAndTheProgramByteChangesOnlyTheLastGroup)
{
    MachineIdentifier first, second;
    WString a, b, other;
    first.GetText(a, 2);
    second.GetText(b, 2);
    EXPECT_STREQ(a.Text(), b.Text());
    // Four groups of four hex digits and three hyphens.
    ASSERT_EQ(19u, a.Length());
    EXPECT_EQ(std::wstring(L"10"), std::wstring(a.Text() + 2, 2)) << "format byte first: " << a.Text();
    first.GetText(other, 7);
    // The first 15 characters are three groups with their hyphens. The last group holds the check
    // byte and the program byte, and both change: 2 and 7 differ in bits that also enter the
    // check.
    EXPECT_EQ(0, wcsncmp(a.Text(), other.Text(), 15));
    EXPECT_STRNE(a.Text(), other.Text());

    // The real machine's facts: the version byte, and a network byte that WMI's adapter address
    // (or the product id) gives.
    BYTE bytes[8];
    first.Compute(bytes, 2);
    EXPECT_EQ(SystemVersion::GetVersionByte(), bytes[2]);
    WString address;
    // A machine without a usable adapter address skips this comparison instead of failing.
    if (MachineIdentifier::AdapterAddressFromWmi(address, nullptr) && !address.IsEmpty()) {
        BYTE x = 0;
        for (const wchar_t* p = address.Text(); *p; ++p)
            x = static_cast<BYTE>(x ^ (*p & 0xFF));
        // This identifier keeps its default adapter source, and the empty key offers neither a
        // stored address nor a product id, so a matching byte can come from WMI alone.
        MachineIdentifier wmiOnly;
        testsupport::TestUserKey empty(L"EmptyMachine");
        ASSERT_NE(nullptr, empty.Root());
        wmiOnly.SetRegistryRoot(empty.Root());
        EXPECT_EQ(x, wmiOnly.NetworkAddressByte()) << "WMI address " << address.Text();
    }
}

// Needs a working WMI service and at least one adapter with IP enabled; without them the
// assertions stop the test before a result is used.
TEST(WmiQuery, AdapterConfigurationThroughRealWmi)
{
    WmiQuery query;
    ASSERT_EQ(1, query.Connect(L"ROOT\\CIMV2"));
    ASSERT_EQ(1, query.ExecQuery(L"SELECT * FROM Win32_NetworkAdapterConfiguration WHERE IPEnabled=true"));
    const WmiResult* first = query.FirstResult();
    ASSERT_NE(nullptr, first);
    WString text;
    long number = -1;
    ASSERT_EQ(1, first->GetProperty(L"MACAddress", text, nullptr, 0));
    // Six pairs of hex digits with five separators.
    EXPECT_EQ(17u, text.Length()) << text.Text();
    // A boolean property comes back in both forms, as the text TRUE and as the number 1.
    EXPECT_EQ(1, first->GetProperty(L"IPEnabled", text, &number, 0));
    EXPECT_STREQ(L"TRUE", text.Text());
    EXPECT_EQ(1, number);
    EXPECT_EQ(0, first->GetProperty(L"NoSuchProperty", text, &number, 0));

    // A query that cannot run keeps no results of the previous one.
    EXPECT_EQ(0, query.ExecQuery(L"SELECT * FROM"));
    EXPECT_EQ(nullptr, query.FirstResult());
    query.Disconnect();
    EXPECT_EQ(0, query.ExecQuery(L"SELECT * FROM Win32_NetworkAdapterConfiguration")) << "not connected";
}

}  // namespace
