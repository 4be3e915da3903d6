// Finding the serial ports of the prefix: the setup classes, the device map and the 9x registry
// walk, against the simulated modem's device nodes (sim/modem/register.sh) and nodes a test adds.
#include "serial/SerialPort.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <string>
#include <vector>

#include "core/RegistryKey.h"
#include "support/SimulatedModem.h"
#include "sysinfo/SystemVersion.h"

using testsupport::SimulatedModem;

namespace {

struct Offered
{
    std::wstring friendlyName;
    std::wstring path;
};

struct Collector
{
    std::vector<Offered> offered;
    size_t stopAfter = 0;  // 0: never stop
};

int Collect(const WString& friendlyName, const WString& path, void* context, SerialPort*)
{
    Collector* collector = static_cast<Collector*>(context);
    collector->offered.push_back({std::wstring(friendlyName), std::wstring(path)});
    return collector->stopAfter && collector->offered.size() >= collector->stopAfter ? 0 : 1;
}

std::vector<Offered> ListedPorts(const SerialPort& port)
{
    std::vector<Offered> listed;
    for (SerialPortInfo* info = port.Ports().First(); info; info = port.Ports().Next(info))
        listed.push_back({std::wstring(info->friendlyName), std::wstring(info->path)});
    return listed;
}

int CountPath(const std::vector<Offered>& ports, const wchar_t* path, std::wstring* name = nullptr)
{
    int count = 0;
    for (const Offered& entry : ports) {
        if (_wcsicmp(entry.path.c_str(), path) == 0) {
            ++count;
            if (name)
                *name = entry.friendlyName;
        }
    }
    return count;
}

const wchar_t TEST_BUS[] = L"System\\CurrentControlSet\\Enum\\VEROMARKTEST";
const wchar_t TEST_DEVICE[] = L"System\\CurrentControlSet\\Enum\\VEROMARKTEST\\SERIAL";

// Device nodes of the ports class that the test adds for its cases and removes afterwards. Each
// value is written with the exact bytes given, so that a text without its terminator, a text
// longer than the readers' buffers or a value of another type can be stored.
class TestDeviceNodes
{
public:
    TestDeviceNodes() { RegDeleteTreeW(HKEY_LOCAL_MACHINE, TEST_BUS); }
    ~TestDeviceNodes() { RegDeleteTreeW(HKEY_LOCAL_MACHINE, TEST_BUS); }

    bool Add(const wchar_t* instance, const std::wstring& friendlyName, DWORD friendlyBytes, const wchar_t* service,
             DWORD portType, const void* portData, DWORD portBytes)
    {
        std::wstring node = std::wstring(TEST_DEVICE) + L"\\" + instance;
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, node.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr))
            return false;
        SetText(key, L"ClassGUID", L"{4D36E978-E325-11CE-BFC1-08002BE10318}");
        SetText(key, L"Class", L"Ports");
        SetText(key, L"DeviceDesc", L"Test serial port");
        SetText(key, L"Service", service);
        RegSetValueExW(key, L"FriendlyName", 0, REG_SZ, reinterpret_cast<const BYTE*>(friendlyName.data()),
                       friendlyBytes);
        HKEY parameters = nullptr;
        RegCreateKeyExW(key, L"Device Parameters", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &parameters, nullptr);
        LONG status = RegSetValueExW(parameters, L"PortName", 0, portType, static_cast<const BYTE*>(portData),
                                     portBytes);
        RegCloseKey(parameters);
        RegCloseKey(key);
        return status == ERROR_SUCCESS;
    }
    bool AddText(const wchar_t* instance, const std::wstring& friendlyName, const wchar_t* service,
                 const std::wstring& portName, bool terminated = true)
    {
        DWORD bytes = static_cast<DWORD>((portName.size() + (terminated ? 1 : 0)) * sizeof(wchar_t));
        return Add(instance, friendlyName, static_cast<DWORD>((friendlyName.size() + 1) * sizeof(wchar_t)), service,
                   REG_SZ, portName.c_str(), bytes);
    }

private:
    static void SetText(HKEY key, const wchar_t* name, const wchar_t* text)
    {
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                       static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t)));
    }
};

class SerialPortDiscovery : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(1, port.Initialize()); }
    SerialPort port;
};

TEST_F(SerialPortDiscovery, ListsTheModemOnceByItsDeviceNameAndNeverTheParallelPort)
{
    Collector collector;
    ASSERT_EQ(1, port.EnumeratePorts(Collect, &collector));
    const std::vector<Offered>& ports = collector.offered;
    for (const Offered& entry : ports)
        wprintf(L"port: %ls  %ls\n", entry.friendlyName.c_str(), entry.path.c_str());
    EXPECT_EQ(ListedPorts(port).size(), ports.size()) << "every listed port is offered when the callback goes on";

    std::wstring name;
    EXPECT_EQ(1, CountPath(ports, SimulatedModem::PortPath(), &name)) << "in the ports class and in SERIALCOMM";
    EXPECT_EQ(SimulatedModem::FriendlyName(), name) << "the class scan runs first and keeps the device's name";
    EXPECT_EQ(1, CountPath(ports, SimulatedModem::PlainPortPath(), &name));
    EXPECT_EQ(L"COM8", name) << "a port only in the device map is named by its port name";
    EXPECT_EQ(0, CountPath(ports, L"\\\\.\\LPT1"));
    for (const Offered& entry : ports)
        EXPECT_NE(SimulatedModem::ParallelPortName(), entry.friendlyName);

    SerialPortInfo* found = port.FindPortByPath(L"\\\\.\\com7");
    ASSERT_NE(nullptr, found) << "paths compare ignoring case";
    EXPECT_STREQ(SimulatedModem::FriendlyName(), found->friendlyName);
    EXPECT_EQ(nullptr, port.FindPortByPath(L"\\\\.\\COM77"));
}

TEST_F(SerialPortDiscovery, CallbackReturningZeroStopsButTheListKeepsEveryPort)
{
    Collector all;
    port.EnumeratePorts(Collect, &all);
    ASSERT_GE(all.offered.size(), 2u);

    Collector first;
    first.stopAfter = 1;
    EXPECT_EQ(1, port.EnumeratePorts(Collect, &first));
    ASSERT_EQ(1u, first.offered.size());
    EXPECT_EQ(all.offered[0].path, first.offered[0].path);
    EXPECT_EQ(all.offered.size(), ListedPorts(port).size()) << "the list holds all ports until the next call";

    EXPECT_EQ(1, port.EnumeratePorts(nullptr, nullptr)) << "without a callback only the list is rebuilt";
    EXPECT_EQ(all.offered.size(), ListedPorts(port).size());
}

TEST_F(SerialPortDiscovery, WithoutTheSetupLibraryTheDeviceMapStillListsThePort)
{
    port.Reset();  // unloads the setup functions
    Collector collector;
    ASSERT_EQ(1, port.EnumeratePorts(Collect, &collector));
    std::wstring name;
    EXPECT_EQ(1, CountPath(collector.offered, SimulatedModem::PortPath(), &name));
    EXPECT_EQ(SimulatedModem::PortName(), name);
    EXPECT_EQ(1, CountPath(collector.offered, SimulatedModem::PlainPortPath()));
}

TEST_F(SerialPortDiscovery, WindowsNt4UsesTheDeviceMapAlone)
{
    port.CollectPorts(VERSION_NT4);
    std::wstring name;
    EXPECT_EQ(1, CountPath(ListedPorts(port), SimulatedModem::PortPath(), &name));
    EXPECT_EQ(SimulatedModem::PortName(), name);
}

// What each kind of stored device node gives: listed with which name, or skipped.
struct NodeCase
{
    const wchar_t* what;
    const wchar_t* instance;
    const wchar_t* path;      // expected path, or the path that must not appear
    const wchar_t* expected;  // expected friendly name; null: not listed
};

TEST_F(SerialPortDiscovery, StoredDeviceNodesAreReadWithinTheirBounds)
{
    TestDeviceNodes nodes;
    std::wstring longPortName(300, L'X');
    std::wstring longFriendlyName(5000, L'n');
    DWORD number = 11;
    ASSERT_TRUE(nodes.AddText(L"A", L"quectel usb at port (COM9)", L"usbser", L"COM9"));
    ASSERT_TRUE(nodes.AddText(L"B", L"Port without terminator", L"usbser", L"COM10", false));
    ASSERT_TRUE(nodes.AddText(L"C", L"Port name too long", L"usbser", longPortName));
    ASSERT_TRUE(nodes.Add(L"D", L"Port name a number", 38, L"usbser", REG_DWORD, &number, sizeof(number)));
    ASSERT_TRUE(nodes.AddText(L"E", L"Parallel port in lower case", L"parport", L"LPT2"));
    ASSERT_TRUE(nodes.AddText(L"F", longFriendlyName, L"usbser", L"COM12"));
    std::wstring unterminated = L"Name without terminator";
    ASSERT_TRUE(nodes.Add(L"G", unterminated, static_cast<DWORD>(unterminated.size() * sizeof(wchar_t)), L"usbser",
                          REG_SZ, L"COM13", 12));

    const NodeCase cases[] = {
        {L"lower case name with the port in brackets", L"A", L"\\\\.\\COM9", L"quectel usb at port (COM9)"},
        {L"port name stored without terminator", L"B", L"\\\\.\\COM10", L"Port without terminator"},
        {L"port name longer than its buffer is skipped", L"C", nullptr, nullptr},
        {L"port name of another type is skipped", L"D", L"\\\\.\\", nullptr},
        {L"service Parport in any case is skipped", L"E", L"\\\\.\\LPT2", nullptr},
        {L"friendly name longer than its buffer gives the description", L"F", L"\\\\.\\COM12", L"Test serial port"},
        {L"friendly name stored without terminator", L"G", L"\\\\.\\COM13", L"Name without terminator"},
    };
    port.EnumeratePorts(nullptr, nullptr);
    std::vector<Offered> ports = ListedPorts(port);
    for (const NodeCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.expected) {
            std::wstring name;
            EXPECT_EQ(1, CountPath(ports, c.path, &name));
            EXPECT_EQ(c.expected, name);
        } else if (c.path && wcslen(c.path) > 4) {
            EXPECT_EQ(0, CountPath(ports, c.path));
        }
    }
    for (const Offered& entry : ports) {
        EXPECT_EQ(std::wstring::npos, entry.path.find(L"XXXX")) << "a cut port name was listed";
        EXPECT_NE(L"\\\\.\\", entry.path) << "an unreadable port name was listed";
        EXPECT_NE(L"Port name a number", entry.friendlyName);
    }
    EXPECT_EQ(1, CountPath(ports, SimulatedModem::PortPath())) << "the modem itself is still listed once";
}

// Values of the device map that a port name could not come from, or that fit no buffer.
TEST_F(SerialPortDiscovery, DeviceMapValuesAreReadWithinTheirBounds)
{
    const wchar_t* map = L"HARDWARE\\DEVICEMAP\\SERIALCOMM";
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, map, 0, KEY_ALL_ACCESS, &key));
    DWORD number = 21;
    std::wstring longName(300, L'X');
    RegSetValueExW(key, L"\\Device\\VeromarkTest0", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4);
    RegSetValueExW(key, L"\\Device\\VeromarkTest1", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"COM21"), 10);
    RegSetValueExW(key, L"\\Device\\VeromarkTest2", 0, REG_SZ, reinterpret_cast<const BYTE*>(longName.c_str()),
                   static_cast<DWORD>((longName.size() + 1) * sizeof(wchar_t)));
    port.EnumeratePorts(nullptr, nullptr);
    std::vector<Offered> ports = ListedPorts(port);
    for (const wchar_t* name : {L"\\Device\\VeromarkTest0", L"\\Device\\VeromarkTest1", L"\\Device\\VeromarkTest2"})
        RegDeleteValueW(key, name);
    RegCloseKey(key);

    std::wstring name;
    EXPECT_EQ(1, CountPath(ports, L"\\\\.\\COM21", &name)) << "data stored without terminator";
    EXPECT_EQ(L"COM21", name);
    for (const Offered& entry : ports) {
        EXPECT_EQ(std::wstring::npos, entry.path.find(L"XXXX")) << "data larger than 520 bytes is skipped";
        EXPECT_NE(L"\\\\.\\", entry.path) << "a number is no port name";
    }
    EXPECT_EQ(1, CountPath(ports, SimulatedModem::PlainPortPath())) << "the scan went on after them";
}

// The 9x registry layout: buses under HKLM\Enum, USBPORTS taken whole, other buses only for the
// serial port identifiers.
TEST_F(SerialPortDiscovery, Windows9xWalksTheLegacyEnumKey)
{
    struct Instance
    {
        const wchar_t* key;
        const wchar_t* friendlyName;
        const wchar_t* portName;
    };
    const Instance instances[] = {
        {L"Enum\\USBPORTS\\QUECTEL_AT\\0000", L"Quectel USB AT Port (COM5)", L"COM5"},
        {L"Enum\\BIOS\\*pnp0500\\0D", L"Communications Port (COM1)", L"COM1"},
        {L"Enum\\BIOS\\*PNP0501\\0E", L"Communications Port (COM2)", L"COM2"},
        {L"Enum\\BIOS\\*PNP0400\\0F", L"Printer Port (LPT1)", L"LPT1"},
        {L"Enum\\USBPORTS\\EMPTY\\0000", L"No port name", L""},
    };
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Enum");
    for (const Instance& instance : instances) {
        ASSERT_EQ(
            1, RegistryKey::WriteStringValue(HKEY_LOCAL_MACHINE, instance.key, L"FRIENDLYNAME", instance.friendlyName));
        ASSERT_EQ(1, RegistryKey::WriteStringValue(HKEY_LOCAL_MACHINE, instance.key, L"PORTNAME", instance.portName));
    }
    port.CollectPorts(VERSION_FAMILY_9X);
    std::vector<Offered> ports = ListedPorts(port);
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Enum");

    ASSERT_EQ(3u, ports.size());
    EXPECT_EQ(L"Communications Port (COM1)", ports[0].friendlyName);
    EXPECT_EQ(L"\\\\.\\COM1", ports[0].path);
    EXPECT_EQ(L"\\\\.\\COM2", ports[1].path);
    EXPECT_EQ(L"Quectel USB AT Port (COM5)", ports[2].friendlyName);
    EXPECT_EQ(L"\\\\.\\COM5", ports[2].path);

    port.CollectPorts(VERSION_FAMILY_9X);
    EXPECT_TRUE(port.Ports().IsEmpty()) << "a missing Enum key adds nothing";
}

}  // namespace
