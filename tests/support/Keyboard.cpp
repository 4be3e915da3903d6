#include "support/Keyboard.h"

#include "support/WineApp.h"

#include <stdio.h>

namespace testsupport {

namespace {

INPUT KeyInput(WORD virtualKey, bool up)
{
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(virtualKey, 0));
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    if (virtualKey == VK_NEXT || virtualKey == VK_PRIOR || virtualKey == VK_LEFT || virtualKey == VK_RIGHT ||
        virtualKey == VK_UP || virtualKey == VK_DOWN)
        input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
    return input;
}

// Under Wine a window is visible, in front and focused for Windows programs some time before the X
// display maps it and gives it the keyboard. The program's thread then sets its key state to the
// display's keyboard, where no key sent through SendInput was ever down: a Shift pressed a moment
// before is let go before the Tab it modifies arrives. Keys are therefore sent only once the display
// has given the window the keyboard (tests/support/display-focus asks it) and the program has been
// told: its thread, waiting for messages, reads the display's news as they come, so that a message
// sent afterwards is answered only after them. At once true where no X window stands behind.
bool HasTheDisplaysKeyboard(HWND window, DWORD timeoutMs)
{
    HWND top = GetAncestor(window, GA_ROOT);
    ULONG_PTR displayWindow = reinterpret_cast<ULONG_PTR>(GetPropW(top, L"__wine_x11_whole_window"));
    if (!displayWindow)
        return true;
    std::wstring output = TempFolder() + L"display-focus-" + std::to_wstring(GetCurrentProcessId()) + L".txt";
    std::string answer = RunUnixTool(UnixPath(SourceDirPath() + L"\\tests\\support\\display-focus"),
                                     {std::to_wstring(displayWindow), std::to_wstring(timeoutMs)}, output,
                                     timeoutMs + 10000);
    DeleteFileW(output.c_str());
    if (answer.find("exit 0") == std::string::npos) {
        fprintf(stderr, "the display did not give the window the keyboard: %s\n", answer.c_str());
        return false;
    }
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(top, WM_NULL, 0, 0, SMTO_NORMAL, timeoutMs, &result) != 0;
}

void CollectTabStops(HWND parent, std::vector<HWND>& stops)
{
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        LONG style = GetWindowLongW(child, GWL_STYLE);
        LONG extended = GetWindowLongW(child, GWL_EXSTYLE);
        if (!(style & WS_VISIBLE) || (style & WS_DISABLED))
            continue;
        if (extended & WS_EX_CONTROLPARENT)
            CollectTabStops(child, stops);
        else if (style & WS_TABSTOP)
            stops.push_back(child);
    }
}

}  // namespace

bool BringToFront(HWND window)
{
    return WaitUntil(
               [&] {
                   if (GetForegroundWindow() == window)
                       return true;
                   SetForegroundWindow(window);
                   return GetForegroundWindow() == window;
               },
               5000, 50) &&
           HasTheDisplaysKeyboard(window, 5000);
}

HWND FocusOf(HWND window)
{
    GUITHREADINFO info = {};
    info.cbSize = sizeof(info);
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info))
        return nullptr;
    return info.hwndFocus;
}

bool WaitForFocus(HWND window, HWND expected, DWORD timeoutMs)
{
    return WaitUntil([&] { return FocusOf(window) == expected; }, timeoutMs, 10);
}

HWND WaitForFocusChange(HWND window, HWND before, DWORD timeoutMs)
{
    HWND now = nullptr;
    WaitUntil([&] { return (now = FocusOf(window)) != before; }, timeoutMs, 10);
    return now;
}

void PressKey(WORD virtualKey, unsigned modifiers)
{
    std::vector<INPUT> inputs;
    if (modifiers & KEY_CONTROL)
        inputs.push_back(KeyInput(VK_CONTROL, false));
    if (modifiers & KEY_SHIFT)
        inputs.push_back(KeyInput(VK_SHIFT, false));
    inputs.push_back(KeyInput(virtualKey, false));
    inputs.push_back(KeyInput(virtualKey, true));
    if (modifiers & KEY_SHIFT)
        inputs.push_back(KeyInput(VK_SHIFT, true));
    if (modifiers & KEY_CONTROL)
        inputs.push_back(KeyInput(VK_CONTROL, true));
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

void TypeText(const std::wstring& text)
{
    std::vector<INPUT> inputs;
    for (wchar_t c : text) {
        INPUT input = {};
        input.type = INPUT_KEYBOARD;
        input.ki.wScan = c;
        input.ki.dwFlags = KEYEVENTF_UNICODE;
        inputs.push_back(input);
        input.ki.dwFlags |= KEYEVENTF_KEYUP;
        inputs.push_back(input);
    }
    if (!inputs.empty())
        SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

void ClickScreenPoint(POINT point)
{
    // The move goes in the same input as the click, so that the click lands where it was moved.
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    INPUT inputs[3] = {};
    inputs[0].type = INPUT_MOUSE;
    inputs[0].mi.dx = static_cast<LONG>((point.x * 65535LL + width / 2) / (width - 1));
    inputs[0].mi.dy = static_cast<LONG>((point.y * 65535LL + height / 2) / (height - 1));
    inputs[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    inputs[1].type = INPUT_MOUSE;
    inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    inputs[2].type = INPUT_MOUSE;
    inputs[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(3, inputs, sizeof(INPUT));
}

std::vector<HWND> TabStopsOf(HWND dialog)
{
    std::vector<HWND> stops;
    CollectTabStops(dialog, stops);
    return stops;
}

std::string Describe(HWND window)
{
    if (!window)
        return "(none)";
    std::string name;
    for (wchar_t c : ClassName(window))
        name += static_cast<char>(c < 128 ? c : '?');
    return std::to_string(GetDlgCtrlID(window)) + " " + name;
}

std::string Describe(const std::vector<HWND>& windows)
{
    std::string text;
    for (HWND window : windows)
        text += (text.empty() ? "" : ", ") + Describe(window);
    return text;
}

}  // namespace testsupport
