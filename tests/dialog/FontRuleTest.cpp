// The font rule on real template bytes: which faces are replaced, by what, and that the rewritten
// template is still one the system builds a dialog from.
#include "core/DialogBase.h"
#include "core/DialogTemplate.h"
#include "TemplateBytes.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

const LANGID GERMAN = 0x0407;

class FakeFonts : public FontEnvironment
{
public:
    FakeFonts(const wchar_t* face, LONG height, int dpi, std::set<std::wstring> installed, bool available = true)
        : face(face), height(height), dpi(dpi), installed(std::move(installed)), available(available)
    {
    }
    int MessageFont(LOGFONTW& font) override
    {
        if (!available)
            return 0;
        font = LOGFONTW();
        font.lfHeight = height;
        lstrcpynW(font.lfFaceName, face, LF_FACESIZE);
        return 1;
    }
    int ScreenPixelsPerInchY() override { return dpi; }
    int FaceInstalled(const wchar_t* name) override { return installed.count(name) ? 1 : 0; }

private:
    const wchar_t* face;
    LONG height;
    int dpi;
    std::set<std::wstring> installed;
    bool available;
};

std::vector<BYTE> Rewrite(const std::vector<BYTE>& original, int option, FontEnvironment& fonts)
{
    DWORD size = 0;
    DLGTEMPLATE* rewritten = RewriteTemplateFont(original.data(), static_cast<DWORD>(original.size()), option, fonts,
                                                 &size);
    if (!rewritten)
        return std::vector<BYTE>();
    const BYTE* bytes = reinterpret_cast<const BYTE*>(rewritten);
    std::vector<BYTE> copy(bytes, bytes + size);
    FreeDialogTemplate(rewritten);
    return copy;
}

struct ReplacementCase
{
    int templateId;
    int option;
    const wchar_t* messageFace;
    LONG height;
    int dpi;
    std::set<std::wstring> installed;
    const wchar_t* expectedFace;
    WORD expectedPoints;
};

class FontReplacement : public testing::TestWithParam<ReplacementCase>
{
};

TEST_P(FontReplacement, WritesTheFaceAndSizeAndKeepsHeaderAndItems)
{
    const ReplacementCase& c = GetParam();
    std::vector<BYTE> original = ResourceBytes(RT_DIALOG, c.templateId, GERMAN);
    ASSERT_FALSE(original.empty());
    FakeFonts fonts(c.messageFace, c.height, c.dpi, c.installed);
    std::vector<BYTE> rewritten = Rewrite(original, c.option, fonts);
    ASSERT_FALSE(rewritten.empty()) << "template left unchanged";

    TemplateFont before = ReadTemplateFont(original);
    TemplateFont after = ReadTemplateFont(rewritten);
    ASSERT_TRUE(before.valid && after.valid);
    EXPECT_EQ(std::wstring(c.expectedFace), after.face);
    EXPECT_EQ(c.expectedPoints, after.points);
    EXPECT_EQ(before.extended, after.extended);
    EXPECT_EQ(before.style, after.style);
    // The header up to the point size is unchanged, item count included; in an extended template
    // so are weight, italic and charset.
    size_t headerBytes = before.extended ? 26 : 18;
    EXPECT_TRUE(std::equal(original.begin(), original.begin() + headerBytes, rewritten.begin()));
    // The items start at the 4-byte boundary after the new face and are copied byte for byte.
    ASSERT_EQ(0u, after.itemsOffset % 4);
    ASSERT_EQ(original.size() - before.itemsOffset, rewritten.size() - after.itemsOffset);
    EXPECT_TRUE(
        std::equal(original.begin() + before.itemsOffset, original.end(), rewritten.begin() + after.itemsOffset));
}

const ReplacementCase REPLACEMENTS[] = {
    // Segoe UI 9 pt at 96 DPI (lfHeight -12), extended and classic.
    {300, 0, L"Segoe UI", -12, 96, {L"Segoe UI"}, L"Segoe UI", 9},
    {301, 0, L"Segoe UI", -12, 96, {L"Segoe UI"}, L"Segoe UI", 9},
    {300, 0, L"Tahoma", -11, 96, {L"Tahoma"}, L"Tahoma", 8},
    {301, 0, L"Tahoma", -17, 144, {L"Tahoma"}, L"Tahoma", 9},
    {300, 0, L"MS Sans Serif", -11, 96, {L"MS Sans Serif"}, L"MS Sans Serif", 8},
    // The option turns Segoe UI into MS Shell Dlg 2 8 where that face exists.
    {300, TEMPLATE_SEGOE_TO_SHELL_DLG, L"Segoe UI", -12, 96, {L"Segoe UI", L"MS Shell Dlg 2"}, L"MS Shell Dlg 2", 8},
    {301, TEMPLATE_SEGOE_TO_SHELL_DLG, L"Segoe UI", -12, 96, {L"Segoe UI", L"MS Shell Dlg 2"}, L"MS Shell Dlg 2", 8},
    {300, TEMPLATE_SEGOE_TO_SHELL_DLG, L"Segoe UI", -12, 96, {L"Segoe UI"}, L"Segoe UI", 9},
    {300, TEMPLATE_SEGOE_TO_SHELL_DLG, L"Tahoma", -11, 96, {L"Tahoma", L"MS Shell Dlg 2"}, L"Tahoma", 8},
    {300, 0, L"Segoe UI", -12, 96, {L"Segoe UI", L"MS Shell Dlg 2"}, L"Segoe UI", 9},
    // A message face that is not installed: MS Shell Dlg 2, else MS Shell Dlg, at 8 points.
    {300, 0, L"Segoe UI", -12, 96, {L"MS Shell Dlg 2"}, L"MS Shell Dlg 2", 8},
    {301, 0, L"Segoe UI", -12, 96, {}, L"MS Shell Dlg", 8},
    // The other two replaceable faces.
    {304, 0, L"Segoe UI", -12, 96, {L"Segoe UI"}, L"Segoe UI", 9},
    {305, 0, L"Tahoma", -13, 96, {L"Tahoma"}, L"Tahoma", 10},
};

INSTANTIATE_TEST_SUITE_P(Templates, FontReplacement, testing::ValuesIn(REPLACEMENTS));

struct UnchangedCase
{
    int templateId;
    const wchar_t* messageFace;
    bool metricsAvailable;
    const char* why;
};

TEST(FontRule, LeavesTemplatesItMustNotTouchUnchanged)
{
    const UnchangedCase cases[] = {
        {302, L"Segoe UI", true, "no DS_SETFONT"},
        {303, L"Segoe UI", true, "face Courier New"},
        {306, L"Segoe UI", true, "face differs in letter case"},
        {300, L"Arial", true, "message font not one of the three"},
        {300, L"segoe ui", true, "message font differs in letter case"},
        {300, L"Segoe UI", false, "no non-client metrics"},
    };
    for (const UnchangedCase& c : cases) {
        std::vector<BYTE> original = ResourceBytes(RT_DIALOG, c.templateId, GERMAN);
        ASSERT_FALSE(original.empty()) << c.why;
        FakeFonts fonts(c.messageFace, -12, 96, {c.messageFace, L"MS Shell Dlg 2", L"MS Shell Dlg"},
                        c.metricsAvailable);
        EXPECT_TRUE(Rewrite(original, 0, fonts).empty()) << c.why;
    }
}

TEST(FontRule, TruncatedTemplateIsLeftAlone)
{
    std::vector<BYTE> original = ResourceBytes(RT_DIALOG, 300, GERMAN);
    TemplateFont font = ReadTemplateFont(original);
    ASSERT_TRUE(font.valid);
    FakeFonts fonts(L"Segoe UI", -12, 96, {L"Segoe UI"});
    // Cut inside the face name: the name has no terminator within the bytes.
    original.resize(font.itemsOffset - 6);
    EXPECT_TRUE(Rewrite(original, 0, fonts).empty());
    original.resize(10);
    EXPECT_TRUE(Rewrite(original, 0, fonts).empty());
}

INT_PTR CALLBACK PlainProcedure(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

std::wstring FontFaceOf(HWND window)
{
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
    LOGFONTW description = {};
    if (!font || !GetObjectW(font, sizeof(description), &description))
        return std::wstring();
    return description.lfFaceName;
}

TEST(FontRule, RewrittenTemplatesBuildTheirDialogWithTheNewFont)
{
    for (int id : {300, 301}) {
        std::vector<BYTE> original = ResourceBytes(RT_DIALOG, id, GERMAN);
        FakeFonts fonts(L"Tahoma", -11, 96, {L"Tahoma"});
        std::vector<BYTE> rewritten = Rewrite(original, 0, fonts);
        ASSERT_FALSE(rewritten.empty());
        HWND dialog = CreateDialogIndirectParamW(
            GetModuleHandleW(nullptr), reinterpret_cast<DLGTEMPLATE*>(rewritten.data()), nullptr, PlainProcedure, 0);
        ASSERT_NE(nullptr, dialog) << id;
        EXPECT_EQ(L"Tahoma", FontFaceOf(dialog));
        for (int item : {1006, 1028}) {
            HWND control = GetDlgItem(dialog, item);
            ASSERT_NE(nullptr, control) << item;
            RECT expected = {10, item == 1006 ? 10 : 50, 90, item == 1006 ? 24 : 64};
            MapDialogRect(dialog, &expected);
            RECT actual;
            GetWindowRect(control, &actual);
            MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&actual), 2);
            EXPECT_EQ(expected.left, actual.left) << item;
            EXPECT_EQ(expected.top, actual.top) << item;
            EXPECT_EQ(expected.right - expected.left, actual.right - actual.left) << item;
        }
        wchar_t text[32] = {};
        GetDlgItemTextW(dialog, 1028, text, 32);
        EXPECT_STREQ(L"Label", text);
        DestroyWindow(dialog);
    }
}

// What the running system gives: the dialog takes the message font when that is installed.
class FontProbe : public DialogBase
{
public:
    std::wstring face;

protected:
    int OnInitDialog() override
    {
        face = FontFaceOf(window);
        return 1;
    }
};

TEST(FontRule, DialogsFollowTheSystemMessageFont)
{
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = 500;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, 500, &metrics, 0));
    std::wstring messageFace = metrics.lfMessageFont.lfFaceName;
    bool replaced = (messageFace == L"Tahoma" || messageFace == L"Segoe UI" || messageFace == L"MS Sans Serif") &&
                    FontFaceInstalled(messageFace.c_str(), DEFAULT_CHARSET, nullptr);

    DLGTEMPLATE* loaded = LoadDialogTemplate(GetModuleHandleW(nullptr), 300, 0, 0);
    FontProbe probe;
    HWND window = probe.CreateModeless(GetModuleHandleW(nullptr), 300, 0, nullptr);
    ASSERT_NE(nullptr, window);
    if (replaced) {
        ASSERT_NE(nullptr, loaded);
        // The allocation is at least the stored size minus what a shorter face saves.
        const BYTE* bytes = reinterpret_cast<const BYTE*>(loaded);
        size_t readable = ResourceBytes(RT_DIALOG, 300, GERMAN).size() - 16;
        TemplateFont font = ReadTemplateFont(std::vector<BYTE>(bytes, bytes + readable));
        EXPECT_EQ(messageFace, font.face);
        HDC screen = GetDC(nullptr);
        EXPECT_EQ(MulDiv(-metrics.lfMessageFont.lfHeight, 72, GetDeviceCaps(screen, LOGPIXELSY)), font.points);
        ReleaseDC(nullptr, screen);
        EXPECT_EQ(messageFace, probe.face);
    } else {
        // Another message font (Wine reports "MS Shell Dlg"): the template runs as stored.
        EXPECT_EQ(nullptr, loaded) << testing::PrintToString(messageFace);
        EXPECT_NE(nullptr, GetDlgItem(window, 1028));
    }
    FreeDialogTemplate(loaded);
    probe.Close(0);
    EXPECT_FALSE(IsWindow(window));
}

int CALLBACK NoteFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM found)
{
    *reinterpret_cast<std::wstring*>(found) = font->lfFaceName;
    return 0;
}

TEST(FontFaceInstalled, KnowsInstalledAndMissingFaces)
{
    // Any one family the screen has.
    HDC screen = GetDC(nullptr);
    LOGFONTW any = {};
    any.lfCharSet = DEFAULT_CHARSET;
    std::wstring face;
    EnumFontFamiliesExW(screen, &any, NoteFace, reinterpret_cast<LPARAM>(&face), 0);
    ASSERT_FALSE(face.empty());
    EXPECT_EQ(1, FontFaceInstalled(face.c_str(), DEFAULT_CHARSET, nullptr)) << testing::PrintToString(face);
    EXPECT_EQ(1, FontFaceInstalled(face.c_str(), DEFAULT_CHARSET, screen));
    EXPECT_EQ(0, FontFaceInstalled(L"No Such Face Anywhere 42", DEFAULT_CHARSET, nullptr));
    EXPECT_EQ(0, FontFaceInstalled(L"No Such Face Anywhere 42", DEFAULT_CHARSET, screen));
    ReleaseDC(nullptr, screen);
}

}  // namespace
