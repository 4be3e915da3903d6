// What the user stories share: the program's own settings kept and put back around a story (each
// story starts as a new user would), pictures of each step, and the user's hands on the pages of
// the running program: typing, choosing, clicking, answering its dialogs.
#pragma once

#include "connect/ProductWindow.h"
#include "support/DialogAnswerer.h"
#include "support/Pixels.h"
#include "support/ProductPages.h"
#include "support/WineApp.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace storytest {

const wchar_t SETTINGS_KEY[] = L"Software\\VeromarkNetwork\\Corvina";

// The program's settings key as it was before the story, put back afterwards; in between the story
// starts with no settings at all, as on the first start for a new user.
class KeptSettings
{
public:
    KeptSettings()
    {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, SETTINGS_KEY, 0, KEY_READ, &key) == ERROR_SUCCESS) {
            for (DWORD index = 0;; ++index) {
                Value value;
                wchar_t name[256];
                DWORD nameLength = 256;
                value.data.resize(4096);
                DWORD size = static_cast<DWORD>(value.data.size());
                if (RegEnumValueW(key, index, name, &nameLength, nullptr, &value.type, value.data.data(), &size) !=
                    ERROR_SUCCESS)
                    break;
                value.name = name;
                value.data.resize(size);
                values.push_back(value);
            }
            RegCloseKey(key);
        }
        Clear();
    }
    ~KeptSettings()
    {
        Clear();
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, SETTINGS_KEY, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
            ERROR_SUCCESS)
            return;
        for (const Value& value : values)
            RegSetValueExW(key, value.name.c_str(), 0, value.type, value.data.data(),
                           static_cast<DWORD>(value.data.size()));
        RegCloseKey(key);
    }
    KeptSettings(const KeptSettings&) = delete;
    KeptSettings& operator=(const KeptSettings&) = delete;

    static void SetText(const wchar_t* name, const std::wstring& text)
    {
        RegSetKeyValueW(HKEY_CURRENT_USER, SETTINGS_KEY, name, REG_SZ, text.c_str(),
                        static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    static void SetNumber(const wchar_t* name, DWORD value)
    {
        RegSetKeyValueW(HKEY_CURRENT_USER, SETTINGS_KEY, name, REG_DWORD, &value, sizeof(value));
    }
    static std::wstring Text(const wchar_t* name)
    {
        wchar_t text[1024] = {};
        DWORD size = sizeof(text);
        if (RegGetValueW(HKEY_CURRENT_USER, SETTINGS_KEY, name, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS)
            return L"(none)";
        return text;
    }
    // The stored number, or `missing` when there is none.
    static DWORD Number(const wchar_t* name, DWORD missing = 0xBAD)
    {
        DWORD value = 0, size = sizeof(value);
        if (RegGetValueW(HKEY_CURRENT_USER, SETTINGS_KEY, name, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
            ERROR_SUCCESS)
            return missing;
        return value;
    }

private:
    static void Clear() { RegDeleteTreeW(HKEY_CURRENT_USER, SETTINGS_KEY); }

    struct Value
    {
        std::wstring name;
        DWORD type = 0;
        std::vector<BYTE> data;
    };
    std::vector<Value> values;
};

// Keeps a picture of the window (the whole screen when null) as <build>\screenshots\<name>.png,
// once it has painted.
inline void Screenshot(HWND window, const wchar_t* name)
{
    EXPECT_FALSE(testsupport::SaveSettledScreenshot(window, name).empty())
        << testing::PrintToString(std::wstring(name));
}

// Time that must pass: in the program itself (the button's once-a-second guard), or in which
// nothing may happen; never a wait for something the program does.
inline void Pause(DWORD ms)
{
    testsupport::WaitUntil([] { return false; }, ms);
}

// Text typed into an edit of another process (the whole text at once, as a paste would).
inline void Type(HWND page, int id, const std::wstring& text)
{
    SendMessageTimeoutW(GetDlgItem(page, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG,
                        5000, nullptr);
}

// A click on a push button or check box; the program handles it in its own time.
inline void Press(HWND page, int id) { PostMessageW(GetDlgItem(page, id), BM_CLICK, 0, 0); }

inline int Selected(HWND page, int id)
{
    return static_cast<int>(SendMessageW(GetDlgItem(page, id), CB_GETCURSEL, 0, 0));
}

// Picks item `index` of a drop-down list with the arrow keys, as a user would: each step changes
// the selection and tells the page.
inline bool Choose(HWND page, int id, int index)
{
    HWND combo = GetDlgItem(page, id);
    for (int step = 0; step < 80 && Selected(page, id) != index; ++step) {
        int before = Selected(page, id);
        WPARAM key = before < index ? VK_DOWN : VK_UP;
        PostMessageW(combo, WM_KEYDOWN, key, 0);
        PostMessageW(combo, WM_KEYUP, key, 0xC0000001);
        testsupport::WaitUntil([&] { return Selected(page, id) != before; }, 2000);
    }
    return Selected(page, id) == index;
}

inline bool Enabled(HWND page, int id) { return IsWindowEnabled(GetDlgItem(page, id)) != FALSE; }

// Waits until control `id` of `page` shows `text`.
inline ::testing::AssertionResult Shows(HWND page, int id, const std::wstring& text, DWORD withinMs = 5000)
{
    if (testsupport::WaitUntil([&] { return testsupport::ControlText(page, id) == text; }, withinMs))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "control " << id << " shows "
                                         << testing::PrintToString(testsupport::ControlText(page, id)) << ", not "
                                         << testing::PrintToString(text);
}

// The page of tab `index` of the running program, shown as the user picks the tab; `id` is one of
// its controls.
inline HWND OpenTab(HWND mainWindow, int index, int id)
{
    if (!testsupport::SelectProductTab(mainWindow, index))
        return nullptr;
    return testsupport::FindPageWith(mainWindow, id);
}

// The PIN prompt of the program (the dialog with the PIN edit and its OK button), or null.
inline HWND WaitForPinPrompt(DWORD processId, DWORD withinMs = 8000)
{
    HWND prompt = nullptr;
    testsupport::WaitUntil(
        [&] {
            for (HWND window : testsupport::TopLevelWindowsOf(processId))
                if (IsWindowVisible(window) && testsupport::ClassName(window) == L"#32770" &&
                    GetDlgItem(window, IDC_PIN_OK) && GetDlgItem(window, IDC_PIN_EDIT))
                    prompt = window;
            return prompt != nullptr;
        },
        withinMs);
    return prompt;
}

// Types `pin` into the prompt, keeps a picture of it as `screenshot` (none when null), and
// confirms as `how` says (see testsupport::AnswerPinPrompt); true once the prompt has gone.
inline bool AnswerPin(HWND prompt, const std::wstring& pin, const char* how, const wchar_t* screenshot = nullptr)
{
    Type(prompt, IDC_PIN_EDIT, pin);
    if (screenshot)
        Screenshot(nullptr, screenshot);
    if (!testsupport::AnswerPinPrompt(prompt, pin, how))
        return false;
    return testsupport::WaitUntil([&] { return !IsWindow(prompt) || !IsWindowVisible(prompt); }, 5000);
}

using testsupport::ShellBalloons;

// The text of a balloon as the shell shows it, read through memory lent in the shell's process
// (tool tip messages carry pointers the system does not marshal); empty when not read.
std::wstring BalloonText(HWND balloon);

// Waits until the shell shows a balloon of the program with `text`.
bool WaitForBalloon(DWORD programProcess, const std::wstring& text, DWORD withinMs);

}  // namespace storytest
