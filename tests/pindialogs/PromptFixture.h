// The PIN and PUK prompts run modally in the test process from the product's own templates and
// strings, as the program runs them; a thread of the answerer drives the prompt's window with
// messages, as typing, pasting or another program would, and closes it.
#pragma once

#include <gtest/gtest.h>

#include "mbn/MbnApi.h"
#include "resource.h"
#include "support/DialogAnswerer.h"
#include "support/ProductResources.h"
#include "support/TestWindows.h"
#include "support/WineApp.h"
#include "ui/StringLoader.h"

#include <commctrl.h>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace prompttest {

using testsupport::ProductModule;

// The product's file mapped as an image (not as data), so that the prompts read its version for
// their titles as in the program; loaded once per test process.
inline HMODULE ProductImage()
{
    static HMODULE image = LoadLibraryExW(testsupport::ProductExePath().c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    return image;
}

const ULONG UNKNOWN_ATTEMPTS = MBN_ATTEMPTS_REMAINING_UNKNOWN;
const ULONG UNKNOWN_LENGTH = MBN_PIN_LENGTH_UNKNOWN;

// Ways a text reaches an edit.
enum class Input
{
    TYPED,   // key by key (WM_CHAR), where ES_NUMBER applies
    SET,     // WM_SETTEXT, as another program or an assistive tool may do
    PASTED,  // from the clipboard at the caret (WM_PASTE)
};

inline const char* InputName(Input input)
{
    return input == Input::TYPED ? "typed" : input == Input::SET ? "set" : "pasted";
}

inline void SetClipboardText(const std::wstring& text)
{
    if (!OpenClipboard(nullptr))
        return;
    EmptyClipboard();
    size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (memory) {
        memcpy(GlobalLock(memory), text.c_str(), bytes);
        GlobalUnlock(memory);
        if (!SetClipboardData(CF_UNICODETEXT, memory))
            GlobalFree(memory);
    }
    CloseClipboard();
}

// Puts `text` into the edit `id` of `prompt` the way `input` says; each message has been handled
// when this returns.
inline void Enter(HWND prompt, int id, Input input, const std::wstring& text)
{
    HWND edit = GetDlgItem(prompt, id);
    if (input == Input::SET) {
        SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    } else if (input == Input::PASTED) {
        SetClipboardText(text);
        SendMessageW(edit, WM_PASTE, 0, 0);
    } else {
        for (wchar_t ch : text)
            SendMessageW(edit, WM_CHAR, ch, 1);
    }
}

// Empties the edit and leaves the caret where typing and pasting go on.
inline void Empty(HWND prompt, int id)
{
    HWND edit = GetDlgItem(prompt, id);
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
}

// The edit's text, read in the test process (a password edit answers its own process).
inline std::wstring EditText(HWND prompt, int id) { return testsupport::ControlText(prompt, id); }

inline bool Enabled(HWND prompt, int id) { return IsWindowEnabled(GetDlgItem(prompt, id)) != FALSE; }
inline bool Shown(HWND prompt, int id) { return IsWindowVisible(GetDlgItem(prompt, id)) != FALSE; }

// The line of a static as the user sees it: empty when it is hidden.
inline std::wstring ShownText(HWND prompt, int id) { return Shown(prompt, id) ? EditText(prompt, id) : L""; }

// Closes the prompt as a user would: "ok" (click OK), "enter" (Return in the focused edit),
// "cancel" (click Cancel), "escape" (Escape) or "close" (the window's close box).
inline void Finish(HWND prompt, int okId, int cancelId, const std::string& how)
{
    HWND focus = GetDlgItem(prompt, okId);
    GUITHREADINFO info = {sizeof(info)};
    if (GetGUIThreadInfo(GetWindowThreadProcessId(prompt, nullptr), &info) && info.hwndFocus)
        focus = info.hwndFocus;
    if (how == "enter" || how == "escape") {
        WPARAM key = how == "enter" ? VK_RETURN : VK_ESCAPE;
        LPARAM scan = how == "enter" ? 0x001C0001 : 0x00010001;
        PostMessageW(focus, WM_KEYDOWN, key, scan);
        PostMessageW(focus, WM_KEYUP, key, scan | 0xC0000000);
    } else if (how == "cancel")
        PostMessageW(GetDlgItem(prompt, cancelId), BM_CLICK, 0, 0);
    else if (how == "close")
        PostMessageW(prompt, WM_CLOSE, 0, 0);
    else
        PostMessageW(GetDlgItem(prompt, okId), BM_CLICK, 0, 0);
}

class PromptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, ProductModule());
        ASSERT_NE(nullptr, ProductImage());
        INITCOMMONCONTROLSEX classes = {sizeof(classes), 0x7FFF};
        InitCommonControlsEx(&classes);
        ASSERT_NE(nullptr, parent);
    }

    // Runs `ask` (a prompt's Ask over the host) while `drive` works on the prompt's window (the
    // first one with control `markerId`) from the answerer's thread; `drive` closes it. A prompt
    // that `drive` could not close is closed from outside (and the test fails) rather than left
    // waiting. The prompt's result; whether it was driven is checked here.
    INT_PTR Run(int markerId, const std::function<INT_PTR(HWND)>& ask, const std::function<void(HWND)>& drive)
    {
        bool closedByDrive = true;
        testsupport::DialogAnswerer answerer(GetCurrentProcessId(), [&](HWND window) {
            if (!GetDlgItem(window, markerId))
                return false;
            drive(window);
            if (!testsupport::WaitUntil([&] { return !IsWindowVisible(window); }, 5000)) {
                closedByDrive = false;
                PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
            }
            return true;
        });
        INT_PTR result = ask(parent);
        EXPECT_TRUE(answerer.WaitForAnswers(1, 5000)) << "the prompt was not driven";
        EXPECT_TRUE(closedByDrive) << "the prompt stayed open";
        return result;
    }

    // Shown without activation: the prompt takes the activation itself.
    testsupport::HostWindow host{testsupport::HostWindow::NOT_ACTIVATED};
    HWND parent = host.Window();
    StringLoader strings{ProductModule()};
};

// Records what is set as the text of the edits of the thread's windows (the prompt runs on the
// test's thread), for as long as the object lives.
class EditTextsSet
{
public:
    EditTextsSet()
    {
        Current() = this;
        hook = SetWindowsHookExW(WH_CALLWNDPROC, Hook, nullptr, GetCurrentThreadId());
    }
    ~EditTextsSet()
    {
        if (hook)
            UnhookWindowsHookEx(hook);
        Current() = nullptr;
    }
    EditTextsSet(const EditTextsSet&) = delete;
    EditTextsSet& operator=(const EditTextsSet&) = delete;

    bool Hooked() const { return hook != nullptr; }
    // The texts set on edit `id`, in order.
    std::vector<std::wstring> Of(int id) const
    {
        std::vector<std::wstring> texts;
        for (const auto& entry : set)
            if (entry.first == id)
                texts.push_back(entry.second);
        return texts;
    }

private:
    static EditTextsSet*& Current()
    {
        static EditTextsSet* current = nullptr;
        return current;
    }
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam)
    {
        const CWPSTRUCT* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
        EditTextsSet* self = Current();
        if (code == HC_ACTION && self && message && message->message == WM_SETTEXT && message->lParam &&
            testsupport::ClassName(message->hwnd) == L"Edit")
            self->set.emplace_back(GetDlgCtrlID(message->hwnd), reinterpret_cast<const wchar_t*>(message->lParam));
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    HHOOK hook = nullptr;
    std::vector<std::pair<int, std::wstring>> set;
};

// The controls that Tab reaches in turn from the first one, by id.
inline std::vector<int> TabOrder(HWND prompt)
{
    std::vector<int> order;
    HWND first = GetNextDlgTabItem(prompt, nullptr, FALSE);
    for (HWND item = first; item && order.size() < 20;) {
        order.push_back(GetDlgCtrlID(item));
        item = GetNextDlgTabItem(prompt, item, FALSE);
        if (item == first)
            break;
    }
    return order;
}

// The text of the static just before control `id` (what a screen reader names it by).
inline std::wstring LabelBefore(HWND prompt, int id)
{
    HWND previous = GetWindow(GetDlgItem(prompt, id), GW_HWNDPREV);
    if (!previous || testsupport::ClassName(previous) != L"Static")
        return L"";
    return testsupport::WindowText(previous);
}

}  // namespace prompttest
