// The problem report window with the keyboard: keys through SendInput to the window in front,
// the focus read with GetGUIThreadInfo. Tab goes from the description to the address, then to the
// buttons and the links, and round; Shift+Tab the other way. (Here, where the window is the only
// one taking keys on the display: the report's own tests share it with others.)
#include "crash/ProblemReportDialog.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Keyboard.h"
#include "support/ReportServer.h"
#include "support/WineApp.h"

using namespace testsupport;

namespace {

struct ReportRun
{
    ProblemReportSettings settings;
    std::wstring server;
    WString dump, text, email, description;
};

DWORD WINAPI RunReport(void* context)
{
    ReportRun* run = static_cast<ReportRun*>(context);
    ShowProblemReport(run->settings, run->dump, run->text, run->email, run->description);
    return 0;
}

int LinkControls(HWND window)
{
    int count = 0;
    for (HWND child : ChildWindowsOf(window))
        count += ClassName(child) == L"SysLink" ? 1 : 0;
    return count;
}

TEST(ProblemReportKeys, TabTakesTheDescriptionTheAddressThenTheButtons)
{
    unsigned short port = ReportServerPort(L"normal");
    ASSERT_NE(0, port) << "the report server stand-in is not running (tools/test starts it)";
    const std::wstring base = TempFolder() + L"veromark_keys_" + std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(WriteWholeFile(base + L"_Debug.dmp", "MDMP a small dump"));
    ASSERT_TRUE(WriteWholeFile(base + L"_Debug.txt", "Access Violation\r\n"));
    ReportRun run;
    run.server = L"http://127.0.0.1:" + std::to_wstring(port);
    run.settings = ProblemReportSettings{run.server.c_str(),
                                         L"/services/vimble/report.php",
                                         L"ReportKeys",
                                         L"",
                                         IDI_APPLICATION_ICON,
                                         {3000, 5000, 5000},
                                         nullptr,
                                         L"0000-0000-0000-0000",
                                         nullptr,
                                         nullptr};
    run.dump.Assign((base + L"_Debug.dmp").c_str());
    run.text.Assign((base + L"_Debug.txt").c_str());
    run.description.Reserve(REPORT_DESCRIPTION_ROOM);
    HANDLE thread = CreateThread(nullptr, 0, RunReport, &run, 0, nullptr);
    ASSERT_NE(nullptr, thread);
    HWND dialog = nullptr;
    WaitUntil(
        [&] {
            for (HWND w : TopLevelWindowsOf(GetCurrentProcessId()))
                if (IsWindowVisible(w) && GetDlgItem(w, IDC_REPORT_DESCRIPTION) && LinkControls(w) == 2)
                    dialog = w;
            return dialog != nullptr;
        },
        10000);
    ASSERT_NE(nullptr, dialog);
    ASSERT_TRUE(BringToFront(dialog));
    HWND description = GetDlgItem(dialog, IDC_REPORT_DESCRIPTION);
    EXPECT_TRUE(WaitForFocus(dialog, description)) << Describe(FocusOf(dialog));
    // The control that has the focus after Tab (with the modifiers) was pressed until it moved:
    // a link control with two links takes a second Tab for its second link.
    auto next = [&](unsigned modifiers) {
        HWND before = FocusOf(dialog);
        HWND now = before;
        for (int press = 0; press < 3 && now == before; ++press) {
            PressKey(VK_TAB, modifiers);
            now = WaitForFocusChange(dialog, before, 1000);
        }
        return now;
    };

    std::vector<HWND> forward{description};
    for (int i = 0; i < 12; ++i) {
        HWND now = next(0);
        if (now == description || now == forward.back())
            break;
        forward.push_back(now);
    }
    EXPECT_GE(forward.size(), 4u) << Describe(forward);
    if (forward.size() >= 4) {
        EXPECT_EQ(GetDlgItem(dialog, IDC_REPORT_EMAIL), forward[1]) << Describe(forward);
        EXPECT_EQ(GetDlgItem(dialog, IDC_REPORT_SEND), forward[2]) << Describe(forward);
        EXPECT_EQ(GetDlgItem(dialog, IDC_REPORT_DONT_SEND), forward[3]) << Describe(forward);
    }
    // Round: every control that takes input once, then the description again.
    EXPECT_EQ(TabStopsOf(dialog), forward) << Describe(forward);
    EXPECT_EQ(description, FocusOf(dialog)) << "Tab does not go round: " << Describe(FocusOf(dialog));

    std::vector<HWND> backward;
    for (size_t i = 0; i < forward.size(); ++i)
        backward.push_back(next(KEY_SHIFT));
    std::vector<HWND> expected(forward.rbegin(), forward.rend() - 1);
    expected.push_back(description);
    EXPECT_EQ(expected, backward) << Describe(backward);

    PostMessageW(GetDlgItem(dialog, IDC_REPORT_DONT_SEND), BM_CLICK, 0, 0);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 10000));
    CloseHandle(thread);
    DeleteFileW((base + L"_Debug.dmp").c_str());
    DeleteFileW((base + L"_Debug.txt").c_str());
}

}  // namespace
