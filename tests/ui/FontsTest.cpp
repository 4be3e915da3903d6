// Face choice, font making and the fitted-text static on real controls.
#include "ui/FittedTextStatic.h"
#include "ui/Fonts.h"

#include <gtest/gtest.h>
#include <string>

#include "UiTestWindows.h"
#include "core/DialogTemplate.h"
#include "support/GdiObjectCount.h"
#include "support/Pixels.h"

namespace {

const wchar_t* installedFaces = L"";

// Installed: the faces named in `installedFaces`, separated by '|'.
int FakeInstalled(const wchar_t* face)
{
    std::wstring all = std::wstring(L"|") + installedFaces + L"|";
    return all.find(std::wstring(L"|") + face + L"|") != std::wstring::npos ? 1 : 0;
}

TEST(Fonts, ChooseFaceTakesTheFirstInstalled)
{
    const struct
    {
        const wchar_t* list;
        const wchar_t* installed;
        const wchar_t* chosen;
    } cases[] = {
        {GAUGE_FACE_LIST, L"", L"Verdana"},
        {GAUGE_FACE_LIST, L"MS Sans Serif|Segoe UI", L"Segoe UI"},
        {GAUGE_FACE_LIST, L"Arial|Segoe UI", L"Arial"},
        {L"One,Two;Three", L"Three|Two", L"Two"},
        {L";;Lone;", L"Lone", L"Lone"},
        {L"", L"Verdana", L"Verdana"},
        {nullptr, L"Arial", L"Verdana"},
    };
    for (const auto& c : cases) {
        installedFaces = c.installed;
        WString face;
        EXPECT_STREQ(c.chosen, ChooseFace(c.list, face, FakeInstalled)) << (c.list ? c.list : L"(none)");
    }
}

TEST(Fonts, ChooseFaceAsksTheScreen)
{
    WString face;
    ChooseFace(L"NoSuchFaceAnywhere;Tahoma", face);
    EXPECT_EQ(FontFaceInstalled(L"Tahoma", DEFAULT_CHARSET, nullptr) ? std::wstring(L"Tahoma")
                                                                     : std::wstring(L"Verdana"),
              std::wstring(face.Text()));
}

TEST(Fonts, MakeFontReplacesTheHeldFont)
{
    int start = testsupport::GdiObjectCount();
    {
        GdiObject<HFONT> holder;
        HFONT first = MakeFont(holder, L"Tahoma", -96, 1);
        ASSERT_NE(nullptr, first);
        LOGFONTW description;
        ASSERT_EQ(static_cast<int>(sizeof(description)), GetObjectW(first, sizeof(description), &description));
        EXPECT_EQ(-96, description.lfHeight);
        EXPECT_EQ(FW_BOLD, description.lfWeight);
        EXPECT_FALSE(description.lfItalic);
        EXPECT_FALSE(description.lfUnderline);
        EXPECT_EQ(DEFAULT_CHARSET, description.lfCharSet);
        EXPECT_STREQ(L"Tahoma", description.lfFaceName);
        HFONT second = MakeFont(holder, L"Tahoma", 12, 0);
        EXPECT_EQ(0u, GetObjectType(first)) << "the earlier font is deleted";
        GetObjectW(second, sizeof(description), &description);
        EXPECT_EQ(FW_NORMAL, description.lfWeight);
        EXPECT_EQ(start + 1, testsupport::GdiObjectCount());
    }
    EXPECT_EQ(start, testsupport::GdiObjectCount());
}

int FontHeight(HFONT font)
{
    LOGFONTW description;
    GetObjectW(font, sizeof(description), &description);
    return description.lfHeight;
}

// The title of the problem report: height 40, fitted from there, refitted on every text.
TEST(FittedTextStatic, FitsTheTitleIntoTheControl)
{
    uitest::StaticHost host(300, 60, L"Hi");
    FittedTextStatic title;
    title.Attach(host.Control(), nullptr, 40, RGB(9, 55, 117), FTS_REFIT_ON_TEXT | FTS_FIT_FROM_HEIGHT);
    EXPECT_EQ(40, FontHeight(title.Font())) << "a short title fits at 40";
    WString face;
    EXPECT_STREQ(ChooseFace(FITTED_TEXT_FACE_LIST, face), title.FaceName());

    SetWindowTextW(host.Control(), L"A considerably longer title that cannot fit at forty");
    int height = FontHeight(title.Font());
    EXPECT_LT(height, 40);
    EXPECT_GT(height, 4);
    SIZE size = title.TextSize();
    EXPECT_LT(size.cx, 300);
    EXPECT_LT(size.cy, 60);
    // One pixel larger would not fit: the largest height that does.
    HDC dc = GetDC(host.Control());
    GdiObject<HFONT> larger;
    MakeFont(larger, title.FaceName(), height + 1, 0);
    HGDIOBJ old = SelectObject(dc, larger.Get());
    RECT measured = {0, 0, 300, 60};
    DrawTextW(dc, L"A considerably longer title that cannot fit at forty", -1, &measured, DT_SINGLELINE | DT_CALCRECT);
    SelectObject(dc, old);
    ReleaseDC(host.Control(), dc);
    EXPECT_TRUE(measured.right >= 300 || measured.bottom >= 60);

    std::wstring endless(400, L'W');
    SetWindowTextW(host.Control(), endless.c_str());
    EXPECT_EQ(4, FontHeight(title.Font())) << "never below 4 pixels";

    wchar_t text[8] = {};
    EXPECT_EQ(7, GetWindowTextW(host.Control(), text, 8));
    EXPECT_EQ(400, GetWindowTextLengthW(host.Control()));
    EXPECT_EQ(0, DefWindowProcW(host.Control(), WM_GETTEXTLENGTH, 0, 0)) << "the control's own text stays empty";
    title.Detach();
    EXPECT_EQ(0, GetWindowTextLengthW(host.Control()));
}

TEST(FittedTextStatic, FieldLabelUsesTheControlFont)
{
    uitest::StaticHost host(200, 20, L"Description", SS_RIGHT | SS_CENTERIMAGE | SS_NOPREFIX);
    GdiObject<HFONT> dialogFont;
    MakeFont(dialogFont, L"Tahoma", -11, 0);
    SendMessageW(host.Control(), WM_SETFONT, reinterpret_cast<WPARAM>(dialogFont.Get()), FALSE);
    FittedTextStatic label;
    label.Attach(host.Control(), L"", 0, RGB(96, 96, 96), FTS_USE_CONTROL_FONT);
    LOGFONTW own, copy;
    GetObjectW(dialogFont.Get(), sizeof(own), &own);
    GetObjectW(label.Font(), sizeof(copy), &copy);
    EXPECT_NE(dialogFont.Get(), label.Font()) << "a copy";
    EXPECT_EQ(own.lfHeight, copy.lfHeight);
    EXPECT_STREQ(own.lfFaceName, copy.lfFaceName);
    EXPECT_EQ(static_cast<UINT>(DT_SINGLELINE | DT_RIGHT | DT_VCENTER | DT_NOPREFIX), label.TextFormat());
    EXPECT_TRUE(label.Flags() & FTS_NO_FOCUS_MARK) << "no tab stop";
    EXPECT_EQ(HTCLIENT, SendMessageW(host.Control(), WM_NCHITTEST, 0, 0));
    EXPECT_EQ(DLGC_STATIC, SendMessageW(host.Control(), WM_GETDLGCODE, 0, 0))
        << "the static answers without a tab stop";
}

TEST(FittedTextStatic, TabStopControlAsksForReturnAndSpace)
{
    uitest::StaticHost host(200, 20, L"Link", WS_TABSTOP);
    FittedTextStatic label;
    label.Attach(host.Control(), nullptr, 12, RGB(0, 0, 255), 0);
    EXPECT_FALSE(label.Flags() & FTS_NO_FOCUS_MARK);
    MSG key = {};
    key.message = WM_KEYDOWN;
    key.wParam = VK_RETURN;
    EXPECT_EQ(DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON | DLGC_WANTMESSAGE,
              SendMessageW(host.Control(), WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&key)));
    key.wParam = VK_TAB;
    EXPECT_EQ(DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON,
              SendMessageW(host.Control(), WM_GETDLGCODE, VK_TAB, reinterpret_cast<LPARAM>(&key)));
    EXPECT_EQ(12, FontHeight(label.Font())) << "a given height without fitting";
}

bool HasPixelOf(HWND control, COLORREF color) { return testsupport::ClientPicture(control).Count(color) > 0; }

TEST(FittedTextStatic, DisabledDrawsInGreyText)
{
    uitest::StaticHost host(160, 40, L"MMMM");
    FittedTextStatic label;
    const COLORREF red = RGB(255, 0, 0);
    label.Attach(host.Control(), L"Tahoma", 36, red, 0);
    host.Repaint();
    EXPECT_TRUE(HasPixelOf(host.Control(), red));
    EnableWindow(host.Control(), FALSE);
    host.Repaint();
    EXPECT_TRUE(label.Flags() & FTS_DISABLED);
    EXPECT_FALSE(HasPixelOf(host.Control(), red));
    EXPECT_TRUE(HasPixelOf(host.Control(), GetSysColor(COLOR_GRAYTEXT)));
}


// A transparent control has no background of its own: changes that can leave old pixels behind
// (a focus mark taken away, a click, a new text) have the parent repaint underneath; gaining the
// focus or being enabled only adds to what is drawn, so the control repaints itself.
TEST(FittedTextStatic, TransparentControlHasItsParentRepaintUnderneath)
{
    uitest::StaticHost host(160, 30, L"Link", WS_TABSTOP, WS_EX_TRANSPARENT);
    FittedTextStatic label;
    label.Attach(host.Control(), L"Tahoma", 16, RGB(0, 0, 255), 0);
    ASSERT_TRUE(label.Flags() & FTS_TRANSPARENT);
    const struct
    {
        UINT message;
        WPARAM wParam;
        bool parentRepaints;
    } cases[] = {
        {WM_SETFOCUS, 0, false},  {WM_KILLFOCUS, 0, true},   {WM_ENABLE, FALSE, false},
        {WM_ENABLE, TRUE, false}, {WM_LBUTTONDOWN, 0, true}, {WM_SETTEXT, 0, true},
    };
    for (const auto& c : cases) {
        host.Repaint();
        RECT pending;
        ASSERT_FALSE(GetUpdateRect(host.Parent(), &pending, FALSE));
        LPARAM lParam = c.message == WM_SETTEXT ? reinterpret_cast<LPARAM>(L"Other") : 0;
        SendMessageW(host.Control(), c.message, c.wParam, lParam);
        EXPECT_EQ(c.parentRepaints, GetUpdateRect(host.Parent(), &pending, FALSE) != FALSE)
            << "message 0x" << std::hex << c.message;
    }
}

}  // namespace
