// One copy per user: a second start of the program brings the running window to the front and
// ends at once, without touching the settings or the Mobile Broadband service.
#include "app/SimUnblock.h"
#include "support/CompiledResources.h"
#include "support/ScenarioFile.h"
#include "support/WineApp.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using testsupport::ChildProcess;
using testsupport::ScenarioFile;

const std::wstring TITLE = testsupport::ProductWindowTitle();
const wchar_t SETTINGS_KEY[] = L"Software\\VeromarkNetwork\\Corvina";

// Every value under the program's key, name to type and bytes.
std::map<std::wstring, std::wstring> SettingsSnapshot()
{
    std::map<std::wstring, std::wstring> values;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, SETTINGS_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return values;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        DWORD nameLength = 256;
        BYTE data[1024];
        DWORD dataSize = sizeof(data);
        DWORD type = 0;
        if (RegEnumValueW(key, index, name, &nameLength, nullptr, &type, data, &dataSize) != ERROR_SUCCESS)
            break;
        std::wstring bytes = std::to_wstring(type) + L":";
        for (DWORD i = 0; i < dataSize; ++i)
            bytes += std::to_wstring(data[i]) + L",";
        values[name] = bytes;
    }
    RegCloseKey(key);
    return values;
}

bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

TEST(SingleInstance, ASecondStartBringsTheRunningWindowForwardAndEndsChangingNothing)
{
    ScenarioFile scenario(L"single-instance");
    scenario.Set(L"Modem1", L"Manufacturer", L"QUALCOMM INCORPORATED");
    scenario.Set(L"Modem1", L"Provider", L"Veromark Mobile");

    ChildProcess first;
    ASSERT_TRUE(first.StartProduct());
    HWND window = first.WaitForWindow(TITLE);
    ASSERT_NE(nullptr, window);
    PostMessageW(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return IsIconic(window) != FALSE; }, 5000));

    std::map<std::wstring, std::wstring> before = SettingsSnapshot();
    ChildProcess second;
    ASSERT_TRUE(second.StartProduct());
    EXPECT_EQ(0u, second.WaitForExit(10000));
    EXPECT_TRUE(testsupport::TopLevelWindowsOf(second.Id()).empty());

    // The running window is restored and in front.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !IsIconic(window) && IsWindowVisible(window); }, 5000));
    EXPECT_TRUE(testsupport::WaitUntil([&] { return GetForegroundWindow() == window; }, 5000));
    // The second copy wrote no setting and never created an object of the service: the stand-in
    // leaves a count file for every process that did.
    EXPECT_EQ(before, SettingsSnapshot());
    EXPECT_FALSE(FileExists(scenario.Path() + L"." + std::to_wstring(second.Id()) + L".refs"));

    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, first.WaitForExit(10000));
    EXPECT_TRUE(FileExists(scenario.Path() + L"." + std::to_wstring(first.Id()) + L".refs"));

    // Once the first copy has ended, a new start runs normally.
    ChildProcess third;
    ASSERT_TRUE(third.StartProduct());
    HWND again = third.WaitForWindow(TITLE);
    ASSERT_NE(nullptr, again);
    PostMessageW(again, WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, third.WaitForExit(10000));
}

// The elevated copy that unblocks a SIM is started with its switch and the modem's interface id,
// and the single-copy rule lets it through; any other command line is the program itself.
TEST(SingleInstance, TheUnblockCopysSwitchAndNothingElseMakesTheUnblockCopy)
{
    struct
    {
        const wchar_t* commandLine;
        int unblock;
        const wchar_t* interfaceId;
    } const cases[] = {
        {L"\"C:\\Program Files\\V\\Veromark4GUtility.exe\" /unblock-sim \"{0C1B-01}\"", 1, L"{0C1B-01}"},
        {L"Veromark4GUtility.exe /UNBLOCK-SIM {A1}", 1, L"{A1}"},
        {L"\"C:\\\x00dcber \x65e5\\Veromark4GUtility.exe\"   /unblock-sim   \"{with space}\"", 1, L"{with space}"},
        {L"Veromark4GUtility.exe /unblock-sim", 0, L""},
        {L"Veromark4GUtility.exe /unblock-sim \"\"", 0, L""},
        {L"Veromark4GUtility.exe", 0, L""},
        {L"Veromark4GUtility.exe /unblock", 0, L""},
        {L"\"C:\\a /unblock-sim b\\Veromark4GUtility.exe\"", 0, L""},
        {L"", 0, L""},
    };
    for (const auto& c : cases) {
        WString interfaceId;
        EXPECT_EQ(c.unblock, ParseUnblockSwitch(c.commandLine, interfaceId)) << c.commandLine;
        EXPECT_EQ(std::wstring(c.interfaceId), std::wstring(interfaceId)) << c.commandLine;
    }
    WString none;
    EXPECT_EQ(0, ParseUnblockSwitch(nullptr, none));
}

}  // namespace
