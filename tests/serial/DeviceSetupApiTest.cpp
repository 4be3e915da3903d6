// The device operations of the setup binding against the simulated modem's device node: the
// configuration manager first, the setup functions when it fails (as it does under Wine).
#include "platform/DeviceSetupApi.h"

#include <gtest/gtest.h>
#include <string>

#include "support/SimulatedModem.h"

namespace {

const GUID PORTS_CLASS = {0x4D36E978, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};

const DeviceRecord* FindModemNode(DeviceSetupApi& api)
{
    for (const DeviceRecord* record = api.EnumerateClass(PORTS_CLASS); record; record = record->next) {
        if (std::wstring(record->displayName) == testsupport::SimulatedModem::FriendlyName())
            return record;
    }
    return nullptr;
}

// A configuration manager that fills the whole buffer with text and no terminator.
CONFIGRET WINAPI FillWithoutTerminator(DEVINST, ULONG, PULONG type, PVOID buffer, PULONG length, ULONG)
{
    *type = REG_SZ;
    wchar_t* text = static_cast<wchar_t*>(buffer);
    for (ULONG i = 0; i < *length / sizeof(wchar_t); ++i)
        text[i] = L'a';
    return CR_SUCCESS;
}

CONFIGRET WINAPI ReportNumber(DEVINST, ULONG, PULONG type, PVOID buffer, PULONG length, ULONG)
{
    *type = REG_DWORD;
    *static_cast<DWORD*>(buffer) = 0x41414141;
    *length = sizeof(DWORD);
    return CR_SUCCESS;
}

// What Wine's CM_Open_DevNode_Key does: success, and no key.
CONFIGRET WINAPI SucceedWithoutKey(DEVINST, REGSAM, ULONG, REGDISPOSITION, PHKEY, ULONG) { return CR_SUCCESS; }

class DeviceSetup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(1, api.Load());
        ASSERT_EQ(1, api.HasSetupFunctions());
        modem = FindModemNode(api);
        ASSERT_NE(nullptr, modem) << "the simulated modem's device node is not registered";
    }
    DeviceSetupApi api;
    const DeviceRecord* modem = nullptr;
};

TEST_F(DeviceSetup, PropertiesFallBackToTheSetupFunctions)
{
    WString text;
    // Whatever the configuration manager does here (Wine's fails), the service is read.
    EXPECT_EQ(1, api.GetDeviceProperty(*modem, SPDRP_SERVICE, text));
    EXPECT_STREQ(L"usbser", text);

    api.getDevNodeRegistryProperty = nullptr;
    EXPECT_EQ(1, api.GetDeviceProperty(*modem, SPDRP_FRIENDLYNAME, text)) << "missing entry point";
    EXPECT_STREQ(testsupport::SimulatedModem::FriendlyName(), text);

    api.getDevNodeRegistryProperty = ReportNumber;
    EXPECT_EQ(1, api.GetDeviceProperty(*modem, SPDRP_SERVICE, text)) << "a number is no text";
    EXPECT_STREQ(L"usbser", text);

    text = L"stale";
    EXPECT_EQ(0, api.GetDeviceProperty(*modem, SPDRP_LOCATION_PATHS, text));
    EXPECT_TRUE(text.IsEmpty()) << "a failed read leaves no old text behind";
}

TEST_F(DeviceSetup, PropertyTextWithoutTerminatorStopsAtTheLimit)
{
    api.getDevNodeRegistryProperty = FillWithoutTerminator;
    WString text;
    ASSERT_EQ(1, api.GetDeviceProperty(*modem, SPDRP_SERVICE, text));
    EXPECT_EQ(DeviceSetupApi::PROPERTY_CAPACITY, text.Length());
}

TEST_F(DeviceSetup, HardwareKeyWithoutAKeyFromTheConfigurationManager)
{
    WString portName;
    EXPECT_EQ(1, api.ReadHardwareKeyValue(*modem, L"PortName", portName));
    EXPECT_STREQ(testsupport::SimulatedModem::PortName(), portName);

    api.openDevNodeKey = SucceedWithoutKey;
    portName = L"";
    EXPECT_EQ(1, api.ReadHardwareKeyValue(*modem, L"PortName", portName));
    EXPECT_STREQ(testsupport::SimulatedModem::PortName(), portName);

    EXPECT_EQ(0, api.ReadHardwareKeyValue(*modem, L"NoSuchValue", portName));
    EXPECT_TRUE(portName.IsEmpty());

    api.openDevRegKey = nullptr;
    EXPECT_EQ(0, api.ReadHardwareKeyValue(*modem, L"PortName", portName)) << "no way to the key is a failure";
}

TEST(DeviceSetupUnloaded, EveryOperationFailsWithoutItsEntryPoints)
{
    DeviceSetupApi api;
    EXPECT_EQ(nullptr, api.EnumerateClass(PORTS_CLASS));
    DeviceRecord record;
    WString text;
    EXPECT_EQ(0, api.GetDeviceProperty(record, SPDRP_SERVICE, text));
    EXPECT_EQ(0, api.ReadHardwareKeyValue(record, L"PortName", text));
}

}  // namespace
