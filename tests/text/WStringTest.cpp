#include "text/WString.h"

#include <gtest/gtest.h>
#include <string>

namespace {

std::wstring S(const WString& s) { return s.Text() ? std::wstring(s.Text()) : std::wstring(L"<null>"); }

TEST(WStringCapacity, DefaultAndReserveAndSetSize)
{
    WString s;
    EXPECT_EQ(0u, s.Length());
    EXPECT_EQ(259u, s.MaxLength());
    EXPECT_EQ(1u, s.Size());

    s = L"abcdef";
    ASSERT_EQ(1, s.Reserve(3));
    EXPECT_EQ(L"ab", S(s));
    EXPECT_EQ(2u, s.Length());
    EXPECT_EQ(3u, s.Capacity());

    WString t(10);
    EXPECT_EQ(0, t.SetSize(0));
    EXPECT_EQ(0, t.SetSize(10));  // must leave room for the terminator
    wcscpy(t.Text(), L"xyz123");
    EXPECT_EQ(1, t.SetSize(4));
    EXPECT_EQ(L"xyz", S(t));
    EXPECT_EQ(3u, t.Length());
    t.Text()[1] = 0;
    EXPECT_EQ(2u, t.UpdateLength());

    EXPECT_EQ(0, t.CharAt(-1));
    EXPECT_EQ(L'x', t.CharAt(0));
    EXPECT_EQ(0, t.CharAt(5));
}

TEST(WStringCapacity, GrowthRules)
{
    WString s;
    std::wstring long259(259, L'x');
    s = long259.c_str();
    EXPECT_EQ(260u, s.Capacity());
    ASSERT_EQ(1, s.AppendChar(L'y'));
    EXPECT_EQ(281u, s.Capacity());  // need plus 20 slack
    EXPECT_EQ(260u, s.Length());

    WString a(4);
    ASSERT_EQ(1, a.Append(L"hello"));
    EXPECT_EQ(26u, a.Capacity());
    EXPECT_EQ(1, a.Append(static_cast<const wchar_t*>(nullptr)));
    EXPECT_EQ(L"hello", S(a));

    WString b(4);
    b = L"assignment";
    EXPECT_EQ(11u, b.Capacity());  // exact
    b.Insert(99, L"!!");
    EXPECT_EQ(L"assignment!!", S(b));
    EXPECT_EQ(13u, b.Capacity());  // exact

    WString self;
    self = L"ab";
    self.Append(self);
    EXPECT_EQ(L"abab", S(self));
}

TEST(WStringFormat, PlatformConversions)
{
    WString s;
    ASSERT_EQ(1, s.Format(L"%s|%hs|%S|%I64u|%08X|%-4u|%.*s|%%", L"wide", "narrow", "also", 5000000000ULL, 0xBEEFu, 7u,
                          2, L"abc"));
    EXPECT_EQ(L"wide|narrow|also|5000000000|0000BEEF|7   |ab|%", S(s));

    std::wstring text300(300, L'q');
    WString g;
    ASSERT_EQ(1, g.Format(L"%s", text300.c_str()));
    EXPECT_EQ(520u, g.Capacity());
    EXPECT_EQ(300u, g.Length());

    WString exact(6);
    ASSERT_EQ(1, exact.Format(L"%s", L"12345"));  // exactly the room
    EXPECT_EQ(6u, exact.Capacity());
    EXPECT_EQ(L"12345", S(exact));
}

TEST(WStringFormat, VersionTitleForm)
{
    WString s;
    s.Format(L"%s [%u.%02u]", L"Veromark 4G Utility", 1u, 4u);
    EXPECT_EQ(L"Veromark 4G Utility [1.04]", S(s));
}

TEST(WStringCompare, AbsentTextAndAsciiFolding)
{
    WString empty, text;
    text = L"Qualcomm Incorporated";
    EXPECT_EQ(0, empty.Compare(nullptr));
    EXPECT_EQ(-1, text.Compare(nullptr));
    EXPECT_EQ(0, text.Compare(L"Qualcomm Incorporated"));
    EXPECT_EQ(0, text.CompareNoCase(L"QUALCOMM INCORPORATED"));
    EXPECT_NE(0, text.Compare(L"QUALCOMM INCORPORATED"));

    WString umlaut;
    umlaut = L"\x00C4rger";  // only A-Z fold: Ä and ä stay different
    EXPECT_NE(0, umlaut.CompareNoCase(L"\x00E4rger"));
    EXPECT_EQ(0, text.CompareNoCaseN(L"QUALCOMMxxx", 8));
}

TEST(WStringSearch, FindAndExtract)
{
    WString s;
    s = L"<Name>My &amp; Profile</Name><Tail>";
    EXPECT_EQ(1, s.FindChar(L'N'));
    EXPECT_EQ(-1, s.FindChar(L'Z'));
    EXPECT_EQ(29, s.FindLastChar(L'<'));
    EXPECT_EQ(s.At(6), s.Find(L"My"));
    EXPECT_EQ(s.At(1), s.FindNoCase(L"name"));
    EXPECT_EQ(nullptr, s.FindNoCase(nullptr));
    EXPECT_EQ(24, s.IndexOfNoCase(L"NAME", 2));
    EXPECT_EQ(-1, s.IndexOfNoCase(L"x", static_cast<int>(s.Length())));

    WString out;
    int end = s.ExtractBetween(L"<name>", L"</NAME>", &out, 0, -1);
    EXPECT_EQ(22, end);
    EXPECT_EQ(L"My &amp; Profile", S(out));
    EXPECT_EQ(-1, s.ExtractBetween(L"<Tail>", nullptr, &out, 0, 10));  // start beyond the limit
    EXPECT_EQ(-1, s.ExtractBetween(L"<Missing>", L"<", &out, 0, -1));
    EXPECT_EQ(static_cast<int>(s.Length()), s.ExtractBetween(L"<Tail>", nullptr, &out, 0, -1));
    EXPECT_EQ(L"", S(out));
    EXPECT_EQ(5, s.ExtractBetween(nullptr, L">", &out, 0, -1));
    EXPECT_EQ(L"<Name", S(out));

    WString empty;
    EXPECT_EQ(nullptr, empty.FindNoCase(L""));
}

struct EditCase
{
    const wchar_t* name;
    void (*edit)(WString&);
    const wchar_t* expected;
};

TEST(WStringEdit, InPlaceOperations)
{
    const EditCase cases[] = {
        {L"Mid(2,100)", [](WString& s) { s.Mid(2, 100); }, L"cdef"},
        {L"Mid(-1,2)", [](WString& s) { s.Mid(-1, 2); }, L"ab"},
        {L"Mid(99,1)", [](WString& s) { s.Mid(99, 1); }, L""},
        {L"Mid(4)", [](WString& s) { s.Mid(4); }, L"ef"},
        {L"Truncate(99)", [](WString& s) { s.Truncate(99); }, L"abcdef"},
        {L"Truncate(2)", [](WString& s) { s.Truncate(2); }, L"ab"},
        {L"Delete(6,1)", [](WString& s) { s.Delete(6, 1); }, L"abcdef"},
        {L"Delete(4,9)", [](WString& s) { s.Delete(4, 9); }, L"abcd"},
        {L"Delete(1,2)", [](WString& s) { s.Delete(1, 2); }, L"adef"},
        {L"Insert(99)", [](WString& s) { s.Insert(99, L"XY"); }, L"abcdefXY"},
        {L"Insert(0)", [](WString& s) { s.Insert(0, L"XY"); }, L"XYabcdef"},
        {L"Ensure f", [](WString& s) { s.EnsureTrailingChar(L'f'); }, L"abcdef"},
        {L"Ensure \\", [](WString& s) { s.EnsureTrailingChar(L'\\'); }, L"abcdef\\"},
        {L"Remove f", [](WString& s) { s.RemoveTrailingChar(L'f'); }, L"abcde"},
        {L"Remove x", [](WString& s) { s.RemoveTrailingChar(L'x'); }, L"abcdef"},
    };
    for (const EditCase& c : cases) {
        WString s;
        s = L"abcdef";
        c.edit(s);
        EXPECT_EQ(c.expected, S(s)) << c.name;
        EXPECT_EQ(wcslen(c.expected), s.Length()) << c.name;
    }
    WString empty;
    empty.EnsureTrailingChar(L'\\');
    EXPECT_EQ(L"\\", S(empty));
}

TEST(WStringEdit, TrimUsesSystemWhiteSpace)
{
    WString s;
    s = L" \t\r\n\x3000 text \x00A0\t ";
    s.TrimRight();
    EXPECT_EQ(L" \t\r\n\x3000 text", S(s));
    s.TrimLeft();
    EXPECT_EQ(L"text", S(s));
    EXPECT_EQ(4u, s.Length());
}

TEST(WStringEdit, ReplacePasses)
{
    WString s;
    s = L"aabb";
    s.Replace(L"ab", nullptr, 0);  // the second pass finds the ab formed by the first
    EXPECT_EQ(L"", S(s));
    EXPECT_EQ(256u, s.Capacity());

    s = L"aabb";
    s.Replace(L"ab", nullptr, 1);
    EXPECT_EQ(L"", S(s));

    s = L"x-y-z";
    s.Replace(L"-", L"+=", 1);  // longer replacement: reallocating mode
    EXPECT_EQ(L"x+=y+=z", S(s));
    EXPECT_EQ(258u, s.Capacity());  // 256 left by the removals above, +1 per pass
    s.Replace(L"+=", L"_", 1);
    EXPECT_EQ(L"x_y_z", S(s));
    EXPECT_EQ(258u, s.Capacity());  // in place keeps the buffer

    s = L"Visit HTTP://www.example.org or http://x.org";
    s.ReplaceNoCase(L"http://", nullptr);
    EXPECT_EQ(L"Visit www.example.org or x.org", S(s));
}

TEST(WStringEdit, Tokenize)
{
    WString s;
    s = L";Segoe UI;;Tahoma,MS Shell Dlg";
    EXPECT_EQ(L"Segoe UI", std::wstring(s.Tokenize(1, L";,")));
    EXPECT_EQ(8u, s.Length() - 1);  // the string now ends at its first token (after the skipped ';')
    EXPECT_EQ(L"Tahoma", std::wstring(s.Tokenize(0, L";,")));
    EXPECT_EQ(L"MS Shell Dlg", std::wstring(s.Tokenize(0, L";,")));
    EXPECT_EQ(nullptr, s.Tokenize(0, L";,"));
}

struct LinesCase
{
    const wchar_t* text;
    std::vector<std::wstring> lines;
};

TEST(WStringLines, FirstAndNextLine)
{
    const LinesCase cases[] = {
        {L"a\r\n\r\nb", {L"a", L"", L"b"}},       {L"x\r", {L"x"}}, {L"\rab\n", {L"ab"}},
        {L"one\n\ntwo\n", {L"one", L"", L"two"}}, {L"\r\r", {}},    {L"", {}},
    };
    for (const LinesCase& c : cases) {
        WString s, line;
        s = c.text;
        std::vector<std::wstring> got;
        for (int more = s.FirstLine(line); more; more = s.NextLine(line))
            got.push_back(S(line));
        EXPECT_EQ(c.lines, got) << "text: " << testing::PrintToString(std::wstring(c.text));
    }
}

TEST(WStringNarrow, ConversionsWithAnsiCodePage)
{
    WString s;
    s = "plain ascii";
    EXPECT_EQ(L"plain ascii", S(s));
    EXPECT_STREQ("plain ascii", s.ToNarrow());

    // A code page the system lacks falls back to the ANSI code page instead of failing.
    ASSERT_EQ(1, s.AssignNarrow("fallback", 8, 0, 59999));
    EXPECT_EQ(L"fallback", S(s));

    // Mode 1 widens bytes one to one.
    const char latin[] = "\xE9t\xE9";
    ASSERT_EQ(1, s.AssignNarrow(latin, 3, 1, 0));
    EXPECT_EQ(L"\x00E9t\x00E9", S(s));
    char* low = s.ToNarrow(1);
    ASSERT_NE(nullptr, low);
    EXPECT_STREQ(latin, low);

    ASSERT_EQ(1, s.AssignNarrow("abc", 0, 0, 0));
    EXPECT_EQ(L"", S(s));
    ASSERT_EQ(1, s.AssignNarrow(nullptr, 5, 0, 0));
    EXPECT_EQ(L"", S(s));

    // The ANSI code page (1252 in the test prefix) maps the euro sign to 0x80.
    s = L"\x20AC 5";
    if (GetACP() == 1252) {
        EXPECT_STREQ("\x80 5", s.ToNarrow());
    }

    char small[4];
    EXPECT_EQ(1, WideToNarrow(L"abc", small, 4));
    EXPECT_EQ(0, WideToNarrow(L"abcd", small, 4));

    s = L"com";
    ComString bstr = s.ToComString();
    ASSERT_NE(nullptr, bstr.Get());
    EXPECT_EQ(3u, SysStringLen(bstr));
    ComString copy = bstr;
    EXPECT_EQ(bstr.Get(), copy.Get());
}

TEST(TextFunctions, PathPiecesAndBlanks)
{
    struct
    {
        const wchar_t* in;
        const wchar_t* cut;
    } extensions[] = {
        {L"setup.exe", L"setup"},
        {L"archive.backup", L"archive.backup"},
        {L"C:\\a.b\\noext", L"C:\\a.b\\noext"},
        {L"x.", L"x"},
    };
    for (auto& c : extensions) {
        wchar_t text[64];
        wcscpy(text, c.in);
        CutExtension(text, 3);
        EXPECT_STREQ(c.cut, text) << c.in;
    }
    EXPECT_STREQ(L"f.txt", FileNamePart(L"C:\\dir\\f.txt"));
    EXPECT_STREQ(L"dir\\", FileNamePart(L"C:\\dir\\"));
    EXPECT_STREQ(L"b", FileNamePart(L"a/b"));
    EXPECT_STREQ(L"plain", FileNamePart(L"plain"));

    wchar_t blanks[] = L"a b \t  ";
    TrimTrailingBlanks(blanks);
    EXPECT_STREQ(L"a b \t", blanks);
    wchar_t breaks[] = L"a\r\nb\n";
    LineBreaksToSpaces(breaks);
    EXPECT_STREQ(L"a  b ", breaks);

    EXPECT_EQ(1, IsSpaceChar(L'\t'));
    EXPECT_EQ(0, IsSpaceChar(L'x'));
}

TEST(TextFunctions, ScanUnsignedPairReadsLikePercentUDotPercentU)
{
    struct
    {
        const wchar_t* text;
        int count;
        unsigned first, second;
    } cases[] = {
        {L"1.04", 2, 1, 4}, {L" 2.5.7", 2, 2, 5}, {L"3", 1, 3, 77}, {L"3.", 1, 3, 77},
        {L"3.x", 1, 3, 77}, {L"x.1", 0, 77, 77},  {L"", 0, 77, 77}, {L"10.0.19045", 2, 10, 0},
    };
    for (auto& c : cases) {
        unsigned first = 77, second = 77;
        EXPECT_EQ(c.count, ScanUnsignedPair(c.text, &first, &second)) << testing::PrintToString(std::wstring(c.text));
        EXPECT_EQ(c.first, first) << testing::PrintToString(std::wstring(c.text));
        EXPECT_EQ(c.second, second) << testing::PrintToString(std::wstring(c.text));
    }
}

TEST(TextFunctions, SystemErrorText)
{
    wchar_t out[260];
    ASSERT_NE(nullptr, SystemErrorText(ERROR_FILE_NOT_FOUND, out));
    EXPECT_EQ(nullptr, wcschr(out, L'\n'));
    EXPECT_NE(L' ', out[wcslen(out) - 1]);
    EXPECT_EQ(nullptr, SystemErrorText(0x2FFFFFFF, out));
}

}  // namespace
