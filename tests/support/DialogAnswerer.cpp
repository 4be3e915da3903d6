#include "support/DialogAnswerer.h"

#include "resource.h"

#include "support/WineApp.h"

#include <set>

namespace testsupport {

DialogAnswerer::DialogAnswerer(DWORD processId, std::function<bool(HWND)> answer)
    : processId(processId), answer(answer), stop(0), answered(0), thread(nullptr)
{
    thread = CreateThread(nullptr, 0, Run, this, 0, nullptr);
}

DialogAnswerer::~DialogAnswerer()
{
    InterlockedExchange(&stop, 1);
    if (thread) {
        // The answerer may be sending a message to one of this thread's windows: keep them served.
        WaitUntil([this] { return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; }, 10000, 5);
        CloseHandle(thread);
    }
}

bool DialogAnswerer::WaitForAnswers(int count, DWORD timeoutMs)
{
    return WaitUntil([&] { return answered >= count; }, timeoutMs);
}

DWORD WINAPI DialogAnswerer::Run(void* context)
{
    DialogAnswerer* self = static_cast<DialogAnswerer*>(context);
    std::set<HWND> seen;
    while (!self->stop) {
        for (HWND window : TopLevelWindowsOf(self->processId)) {
            if (seen.count(window) || !IsWindowVisible(window) || !self->answer(window))
                continue;
            seen.insert(window);
            InterlockedIncrement(&self->answered);
        }
        Sleep(20);
    }
    return 0;
}

namespace {

// The title without sending a message: the window's thread may be busy elsewhere.
std::wstring TitleOf(HWND window)
{
    wchar_t text[256] = {};
    InternalGetWindowText(window, text, 256);
    return text;
}

}  // namespace

bool AnswerPinPrompt(HWND window, const std::wstring& pin, const std::string& how)
{
    HWND edit = GetDlgItem(window, IDC_PIN_EDIT);
    HWND ok = GetDlgItem(window, IDC_PIN_OK);
    HWND cancel = GetDlgItem(window, IDC_PIN_CANCEL);
    if (!edit || !ok || !cancel)
        return false;
    SendMessageTimeoutW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(pin.c_str()), SMTO_ABORTIFHUNG, 5000, nullptr);
    if (how == "enter") {
        PostMessageW(edit, WM_KEYDOWN, VK_RETURN, 0x001C0001);
        PostMessageW(edit, WM_KEYUP, VK_RETURN, 0xC01C0001);
    } else if (how == "cancel") {
        PostMessageW(cancel, BM_CLICK, 0, 0);
    } else if (how == "close") {
        PostMessageW(window, WM_CLOSE, 0, 0);
    } else {
        PostMessageW(ok, BM_CLICK, 0, 0);
    }
    return true;
}

MessageBoxAnswers::MessageBoxAnswers(DWORD processId, const std::wstring& caption)
    : answerer(processId, [this, caption](HWND box) {
          if (TitleOf(box) != caption || !GetDlgItem(box, 0xFFFF))
              return false;
          // The icon static of the system's message box (stc1), showing a shared system icon.
          HICON icon = reinterpret_cast<HICON>(SendDlgItemMessageW(box, 0x440, STM_GETICON, 0, 0));
          wchar_t kind = L'?';
          if (icon && icon == LoadIconW(nullptr, IDI_INFORMATION))
              kind = L'i';
          else if (icon && icon == LoadIconW(nullptr, IDI_EXCLAMATION))
              kind = L'!';
          std::wstring text = std::wstring(1, kind) + L"|" + ControlText(box, 0xFFFF);
          EnterCriticalSection(&lock.section);
          texts.push_back(text);
          LeaveCriticalSection(&lock.section);
          PostMessageW(box, WM_COMMAND, IDOK, 0);
          return true;
      })
{
}

std::vector<std::wstring> MessageBoxAnswers::Texts()
{
    EnterCriticalSection(&lock.section);
    std::vector<std::wstring> copy = texts;
    LeaveCriticalSection(&lock.section);
    return copy;
}

}  // namespace testsupport
