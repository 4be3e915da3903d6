// Dialog objects driven by real dialog windows: initialisation, the close paths, start hidden,
// minimum size, self-deletion, the item operations and the message box.
#include "core/DialogBase.h"
#include "platform/SystemApiTable.h"
#include "support/WineApp.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const int PROBE_TEMPLATE = 310;
const int PAGE_TEMPLATE = 311;
const UINT MSG_ACT = WM_APP + 100;

// A dialog whose answers the test chooses; it records what it was asked.
class ProbeDialog : public DialogBase
{
public:
    int initResult = 1;
    int allowClose = 1;
    // Posted to itself from OnInitDialog, so that a modal run does something once its loop runs.
    std::vector<std::pair<UINT, WPARAM>> postAtStart;
    std::vector<INT_PTR> closingResults;
    int initCalls = 0;
    int destroyCalls = 0;
    HWND windowAtInit = nullptr;
    bool* deleted = nullptr;

    ~ProbeDialog() override
    {
        if (deleted)
            *deleted = true;
    }

protected:
    int OnInitDialog() override
    {
        ++initCalls;
        windowAtInit = window;
        for (const auto& message : postAtStart)
            PostMessageW(window, message.first, message.second, 0);
        return initResult;
    }
    int OnClosing(INT_PTR result) override
    {
        closingResults.push_back(result);
        return allowClose;
    }
    INT_PTR OnDestroy() override
    {
        ++destroyCalls;
        return DialogBase::OnDestroy();
    }
    INT_PTR WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == MSG_ACT) {
            // Refused once, then allowed: the second close request ends the dialog.
            allowClose = 1;
            PostMessageW(window, WM_CLOSE, 0, 0);
            return 1;
        }
        return DialogBase::WindowProc(message, wParam, lParam);
    }
};

HINSTANCE Self() { return GetModuleHandleW(nullptr); }

TEST(DialogRun, CloseAndCancelAndCloseCommandEndTheModalDialogWithResultZero)
{
    const std::pair<UINT, WPARAM> requests[] = {
        {WM_CLOSE, 0},
        {WM_COMMAND, IDCANCEL},
        {WM_COMMAND, 8},  // IDCLOSE
        {WM_SYSCOMMAND, SC_CLOSE},
    };
    for (const auto& request : requests) {
        ProbeDialog dialog;
        dialog.postAtStart.push_back(request);
        INT_PTR result = dialog.RunModal(Self(), PROBE_TEMPLATE, 0, nullptr);
        EXPECT_EQ(0, result) << request.first << "/" << request.second;
        EXPECT_EQ(1, dialog.initCalls);
        ASSERT_EQ(1u, dialog.closingResults.size());
        EXPECT_EQ(0, dialog.closingResults[0]);
        EXPECT_EQ(nullptr, dialog.Window());
        EXPECT_NE(nullptr, dialog.windowAtInit);
        EXPECT_FALSE(IsWindow(dialog.windowAtInit));
        EXPECT_EQ(1, dialog.destroyCalls);
    }
}

TEST(DialogRun, InitDialogReturningZeroEndsTheDialogWithMinusOne)
{
    ProbeDialog dialog;
    dialog.initResult = 0;
    EXPECT_EQ(-1, dialog.RunModal(Self(), PROBE_TEMPLATE, 0, nullptr));
    ASSERT_EQ(1u, dialog.closingResults.size());
    EXPECT_EQ(-1, dialog.closingResults[0]);
    EXPECT_EQ(nullptr, dialog.Window());
}

TEST(DialogRun, RefusedCloseKeepsTheWindowOpen)
{
    ProbeDialog dialog;
    dialog.allowClose = 0;
    dialog.postAtStart = {{WM_CLOSE, 0}, {MSG_ACT, 0}};
    EXPECT_EQ(0, dialog.RunModal(Self(), PROBE_TEMPLATE, 0, nullptr));
    // First request refused, second allowed.
    EXPECT_EQ(2u, dialog.closingResults.size());
}

TEST(DialogRun, MissingTemplateGivesMinusOne)
{
    ProbeDialog dialog;
    EXPECT_EQ(-1, dialog.RunModal(Self(), 999, 0, nullptr));
    EXPECT_EQ(0, dialog.initCalls);
}

TEST(DialogModeless, StartHiddenSwallowsOnlyTheFirstShow)
{
    ProbeDialog shown;
    HWND visible = shown.CreateModeless(Self(), PROBE_TEMPLATE, 0, nullptr);
    ASSERT_NE(nullptr, visible);
    EXPECT_TRUE(IsWindowVisible(visible)) << "the template is WS_VISIBLE";
    EXPECT_EQ(DLG_MODELESS, shown.Flags());

    ProbeDialog hidden;
    HWND window = hidden.CreateModeless(Self(), PROBE_TEMPLATE, DLG_START_HIDDEN, nullptr);
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(window, hidden.Window());
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_EQ(0u, hidden.Flags() & DLG_START_HIDDEN);
    ShowWindow(window, SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(window));
    ShowWindow(window, SW_HIDE);
    ShowWindow(window, SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(window));

    hidden.Close(0);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(nullptr, hidden.Window());
    EXPECT_EQ(1, hidden.destroyCalls);
}

TEST(DialogModeless, MinimumSizeHoldsWhileResizing)
{
    ProbeDialog dialog;
    HWND window = dialog.CreateModeless(Self(), PROBE_TEMPLATE, 0, nullptr);
    ASSERT_NE(nullptr, window);
    dialog.SetMinimumSize(300, 250);
    SetWindowPos(window, nullptr, 0, 0, 100, 400, SWP_NOZORDER | SWP_NOMOVE);
    RECT rect;
    GetWindowRect(window, &rect);
    EXPECT_EQ(300, rect.right - rect.left);
    EXPECT_EQ(400, rect.bottom - rect.top);
    dialog.SetMinimumSize(-1, 250);
    SetWindowPos(window, nullptr, 0, 0, 120, 100, SWP_NOZORDER | SWP_NOMOVE);
    GetWindowRect(window, &rect);
    EXPECT_EQ(120, rect.right - rect.left);
    EXPECT_EQ(250, rect.bottom - rect.top);
}

TEST(DialogModeless, DeleteOnCloseDeletesTheObjectWithItsWindow)
{
    bool deleted = false;
    ProbeDialog* dialog = new ProbeDialog;
    dialog->deleted = &deleted;
    HWND window = dialog->CreateModeless(Self(), PROBE_TEMPLATE, DLG_DELETE_ON_CLOSE, nullptr);
    ASSERT_NE(nullptr, window);
    SendMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(IsWindow(window));
}

TEST(DialogModeless, PageDestroyedWithItsParentForgetsItsWindow)
{
    ProbeDialog owner;
    HWND parent = owner.CreateModeless(Self(), PROBE_TEMPLATE, 0, nullptr);
    ASSERT_NE(nullptr, parent);
    ProbeDialog page;
    HWND child = page.CreateModeless(Self(), PAGE_TEMPLATE, 0, parent);
    ASSERT_NE(nullptr, child);
    EXPECT_EQ(parent, GetParent(child));
    DestroyWindow(parent);
    EXPECT_FALSE(IsWindow(child));
    EXPECT_EQ(nullptr, page.Window());
    EXPECT_EQ(1, page.destroyCalls);
}

TEST(DialogModeless, DestructorClosesAStillOpenWindow)
{
    HWND window;
    {
        ProbeDialog dialog;
        window = dialog.CreateModeless(Self(), PROBE_TEMPLATE, 0, nullptr);
        ASSERT_NE(nullptr, window);
    }
    EXPECT_FALSE(IsWindow(window));
}

TEST(DialogItems, OperateOnTheTemplateControls)
{
    ProbeDialog dialog;
    ASSERT_NE(nullptr, dialog.CreateModeless(Self(), PROBE_TEMPLATE, 0, nullptr));

    // A text longer than the string's default capacity comes back whole.
    std::wstring longText(1000, L'x');
    longText += L"end";
    EXPECT_EQ(1, dialog.SetItemText(1006, longText.c_str()));
    WString read;
    EXPECT_EQ(1, dialog.GetItemText(1006, read));
    EXPECT_EQ(longText, std::wstring(read.Text()));
    EXPECT_EQ(longText.size(), read.Length());

    EXPECT_EQ(1, dialog.SetItemInt(1006, static_cast<UINT>(-42), TRUE));
    BOOL number = FALSE;
    EXPECT_EQ(-42, static_cast<int>(dialog.GetItemInt(1006, &number, TRUE)));
    EXPECT_TRUE(number);
    dialog.SetItemText(1006, L"abc");
    dialog.GetItemInt(1006, &number, FALSE);
    EXPECT_FALSE(number);

    EXPECT_EQ(0, dialog.IsButtonTicked(1012));
    EXPECT_EQ(1, dialog.CheckButton(1012, 1));
    EXPECT_EQ(1, dialog.IsButtonTicked(1012));
    dialog.CheckButton(1012, 2);
    EXPECT_EQ(0, dialog.IsButtonTicked(1012));

    HWND label = dialog.GetItemWindow(1028);
    ASSERT_NE(nullptr, label);
    dialog.EnableItem(1028, FALSE);
    EXPECT_FALSE(IsWindowEnabled(label));
    dialog.EnableItem(1028, TRUE);
    EXPECT_TRUE(IsWindowEnabled(label));
    dialog.ShowItem(1028, 0);
    EXPECT_FALSE(IsWindowVisible(label));
    dialog.ShowItem(1028, 1);
    EXPECT_TRUE(IsWindowVisible(label));
    EXPECT_EQ(0, dialog.EnableItem(4242, TRUE));
    EXPECT_EQ(0, dialog.ShowItem(4242, 1));
    EXPECT_EQ(nullptr, dialog.GetItemWindow(4242));

    EXPECT_EQ(5, dialog.SendItemMessage(1028, WM_GETTEXTLENGTH, 0, 0));
    EXPECT_TRUE(dialog.SetWindowTitle(L"Renamed"));
    EXPECT_EQ(L"Renamed", testsupport::WindowText(dialog.Window()));
}

TEST(DialogIcons, MissingIconGroupLeavesTheWindowWithoutIcons)
{
    SystemApiTable::Libraries libraries = SystemApiTable::SystemLibraries();
    libraries.commonControls = L"no-such-comctl.dll";
    SystemApiTable withoutCommonControls(libraries);
    for (SystemApiTable* table : {&SystemApi(), &withoutCommonControls}) {
        ProbeDialog dialog;
        dialog.SetSystemFunctions(table);
        ASSERT_NE(nullptr, dialog.CreateModeless(Self(), PROBE_TEMPLATE, 0, nullptr));
        dialog.SetIcons(4711);
        EXPECT_EQ(nullptr, dialog.SmallIcon());
        EXPECT_EQ(nullptr, dialog.LargeIcon());
        EXPECT_EQ(0, SendMessageW(dialog.Window(), WM_GETICON, ICON_SMALL, 0));
        EXPECT_EQ(0, SendMessageW(dialog.Window(), WM_GETICON, ICON_BIG, 0));
    }
}

TEST(DialogIcons, LargeIconSizeSteps)
{
    const int cases[][2] = {{16, 16}, {17, 32}, {32, 32}, {33, 48}, {48, 48}, {49, 256}, {96, 256}, {10, 10}};
    for (const auto& c : cases)
        EXPECT_EQ(c[1], WindowBase::LargeIconSize(c[0])) << c[0];
}

// The message box, shown on a second thread and read back from its window.
struct BoxRun
{
    UINT type;
    std::wstring text;
    int result = 0;
};

DWORD WINAPI ShowBox(void* context)
{
    BoxRun* run = static_cast<BoxRun*>(context);
    run->result = MessageBoxF(nullptr, run->type, L"Probe caption", L"%s|%u|%hs|%s", L"wide", 42u, "narrow",
                              run->text.c_str());
    return 0;
}

HWND FindBox()
{
    HWND found = nullptr;
    testsupport::WaitUntil(
        [&] {
            for (HWND window : testsupport::TopLevelWindowsOf(GetCurrentProcessId())) {
                if (testsupport::WindowText(window) == L"Probe caption" && IsWindowVisible(window)) {
                    found = window;
                    return true;
                }
            }
            return false;
        },
        10000);
    return found;
}

TEST(MessageBoxF, FormatsTheTextAndCutsItAt1023Characters)
{
    struct Case
    {
        UINT type;
        size_t extra;
        bool hasCancel;
    };
    for (const Case& c : {Case{0, 3, false}, Case{MB_OKCANCEL | MB_ICONINFORMATION, 2000, true}}) {
        BoxRun run;
        run.type = c.type;
        run.text = std::wstring(c.extra, L'z');
        HANDLE thread = CreateThread(nullptr, 0, ShowBox, &run, 0, nullptr);
        ASSERT_NE(nullptr, thread);
        HWND box = FindBox();
        ASSERT_NE(nullptr, box);
        std::wstring shown = testsupport::ControlText(box, 0xFFFF);
        std::wstring full = L"wide|42|narrow|" + run.text;
        if (full.size() > 1023)
            full.resize(1023);
        EXPECT_EQ(full, shown);
        EXPECT_EQ(c.hasCancel, GetDlgItem(box, IDCANCEL) != nullptr && IsWindowVisible(GetDlgItem(box, IDCANCEL)));
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 10000));
        CloseHandle(thread);
        EXPECT_EQ(IDOK, run.result);
    }
}

}  // namespace
