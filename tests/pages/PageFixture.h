// The Profile and Options pages hosted in the test process: built from the product's own
// templates and strings, fed by a real controller against the Mobile Broadband stand-in and by
// settings under a key of the test's own.
#pragma once

#include <gtest/gtest.h>

#include "app/ModemController.h"
#include "app/PageContext.h"
#include "core/SettingsStore.h"
#include "profiles/ScenarioFile.h"
#include "support/WineApp.h"
#include "ui/StringLoader.h"

#include <commctrl.h>
#include <objbase.h>
#include <string>

namespace pagetest {

const wchar_t MODEM[] = L"Modem1";
const wchar_t IMSI[] = L"262011234567890";

// The product's resources, loaded as data.
inline HMODULE ProductModule()
{
    static HMODULE module = LoadLibraryExW(testsupport::ProductExePath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    return module;
}

class Context : public PageContext
{
public:
    Context() : strings(ProductModule()) {}
    ModemController& Controller() override { return controller; }
    SettingsStore& Settings() override { return settings; }
    StringLoader& Strings() override { return strings; }
    SolidBrush* ThemedPageBrush() override { return nullptr; }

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
        scenario.Set(MODEM, L"Manufacturer", L"QUALCOMM INCORPORATED");
        scenario.Set(MODEM, L"Provider", L"Veromark Mobile");
        scenario.Set(MODEM, L"RegisterState", 3);
        scenario.Set(MODEM, L"ReadyState", 1);
        scenario.Set(MODEM, L"IccId", L"89490200001234567890");
        scenario.Set(MODEM, L"Imsi", IMSI);
        scenario.Set(MODEM, L"PinDelayMs", 100);
        scenario.Set(MODEM, L"ActivationState", 3);
        swprintf(keyPath, 128, L"Software\\VeromarkNetwork\\PageTest-%lu-%lu", GetCurrentProcessId(), GetTickCount());
        context.settings.Open(HKEY_CURRENT_USER, keyPath);
        // Shown without activation: destroying an active window costs Wine two seconds without a
        // window manager.
        parent = CreateWindowExW(0, L"Static", L"host", WS_POPUP, 0, 0, 600, 400, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, parent);
        ShowWindow(parent, SW_SHOWNOACTIVATE);
    }
    void TearDown() override
    {
        DestroyWindow(parent);
        context.controller.Manager().Clear();
        RegDeleteKeyW(HKEY_CURRENT_USER, keyPath);
        CoUninitialize();
    }
    void Select(bool expectDevice = true)
    {
        context.controller.SelectDevice();
        ASSERT_EQ(expectDevice, context.controller.SelectedDevice() != nullptr);
    }
    std::wstring Registry(const wchar_t* name)
    {
        wchar_t text[1024] = {};
        DWORD size = sizeof(text);
        if (RegGetValueW(HKEY_CURRENT_USER, keyPath, name, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS)
            return L"<missing>";
        return text;
    }
    DWORD RegistryInt(const wchar_t* name)
    {
        DWORD value = 0xFFFFFFFF;
        DWORD size = sizeof(value);
        RegGetValueW(HKEY_CURRENT_USER, keyPath, name, RRF_RT_REG_DWORD, nullptr, &value, &size);
        return value;
    }

    testsupport::ScenarioFile scenario{L"pages"};
    wchar_t keyPath[128] = {};
    Context context;
    HWND parent = nullptr;
};

} // namespace pagetest
