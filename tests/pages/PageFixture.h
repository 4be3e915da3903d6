// The Profile and Options pages hosted in the test process: built from the product's own
// templates and strings, fed by a real controller against the Mobile Broadband stand-in and by
// settings under a key of the test's own.
#pragma once

#include <gtest/gtest.h>

#include "app/ModemController.h"
#include "app/PageContext.h"
#include "core/SettingsStore.h"
#include "support/ProductResources.h"
#include "support/ScenarioFile.h"
#include "support/TestRegistry.h"
#include "support/TestWindows.h"
#include "support/WineApp.h"
#include "ui/StringLoader.h"

#include <commctrl.h>
#include <objbase.h>
#include <string>
#include <vector>

namespace pagetest {

const wchar_t MODEM[] = L"Modem1";
const wchar_t IMSI[] = L"262011234567890";

using testsupport::ProductModule;

// The window's part in the PIN requests: a busy window is counted, nothing else is offered.
class SimPromptRecorder : public PinPrompt
{
public:
    int AskPin(WString&) override { return 0; }
    void ShowBusy(int busy) override { busyCalls += busy ? 1 : 0; }
    UnblockOutcome UnblockSim(const wchar_t* interfaceId) override
    {
        unblocked.push_back(interfaceId);
        return UNBLOCK_CANCELLED;
    }
    int busyCalls = 0;
    std::vector<std::wstring> unblocked;  // the modems whose SIM was offered its unblocking
};

class Context : public PageContext
{
public:
    Context() : strings(ProductModule()) {}
    ModemController& Controller() override { return controller; }
    SettingsStore& Settings() override { return settings; }
    StringLoader& Strings() override { return strings; }
    SolidBrush* ThemedPageBrush() override { return nullptr; }
    PinPrompt& SimPrompt() override { return prompt; }

    SimPromptRecorder prompt;
    ModemController controller;
    SettingsStore settings;
    StringLoader strings;
};

class PageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, ProductModule());
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        INITCOMMONCONTROLSEX classes = {sizeof(classes), 0x7FFF};
        InitCommonControlsEx(&classes);
        scenario.AddReadyModem(MODEM);
        scenario.Set(MODEM, L"Provider", L"Veromark Mobile");
        scenario.Set(MODEM, L"IccId", L"89490200001234567890");
        scenario.Set(MODEM, L"Imsi", IMSI);
        scenario.Set(MODEM, L"PinDelayMs", 100);
        context.settings.Open(HKEY_CURRENT_USER, key.Path());
        ASSERT_NE(nullptr, parent);
    }
    void TearDown() override
    {
        context.controller.Manager().Clear();
        CoUninitialize();
    }
    void Select(bool expectDevice = true)
    {
        context.controller.SelectDevice();
        ASSERT_EQ(expectDevice, context.controller.SelectedDevice() != nullptr);
    }
    std::wstring Registry(const wchar_t* name) { return key.GetText(name); }
    DWORD RegistryInt(const wchar_t* name) { return key.GetDword(name, 0xFFFFFFFF); }

    testsupport::ScenarioFile scenario{L"pages"};
    testsupport::TestUserKey key{L"PageTest"};
    // Shown without activation: the pages need no focus.
    testsupport::HostWindow host{testsupport::HostWindow::NOT_ACTIVATED};
    Context context;
    HWND parent = host.Window();
};

}  // namespace pagetest
