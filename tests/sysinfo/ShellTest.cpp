// Path helpers and the two shell openers, run against real files and programs of the prefix.
#include "sysinfo/Shell.h"

#include <gtest/gtest.h>
#include <string>
#include <string.h>

#include "support/WineApp.h"

namespace {

using testsupport::TempFolder;

TEST(Shell, IsFileOnlyForFiles)
{
    std::wstring file = TempFolder() + L"veromark_isfile_" + std::to_wstring(GetCurrentProcessId()) + L".txt";
    HANDLE made = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, made);
    CloseHandle(made);
    EXPECT_EQ(1, IsFile(file.c_str()));
    EXPECT_EQ(0, IsFile(TempFolder().c_str())) << "a folder";
    EXPECT_EQ(0, IsFile((file + L".missing").c_str()));
    // A drive letter with nothing behind it: no medium, no dialog, no error mode left behind.
    UINT before = SetErrorMode(0);
    SetErrorMode(before);
    EXPECT_EQ(0, IsFile(L"Q:\\nothing.txt"));
    UINT after = SetErrorMode(0);
    SetErrorMode(after);
    EXPECT_EQ(before, after);
    DeleteFileW(file.c_str());
}

TEST(Shell, AddBackslash)
{
    const struct
    {
        const wchar_t* path;
        const wchar_t* expected;
    } cases[] = {
        {L"C:\\windows", L"C:\\windows\\"},
        {L"C:\\windows\\", L"C:\\windows\\"},
        {L"", L"\\"},
        {L"C:", L"C:\\"},
    };
    for (const auto& c : cases) {
        WString path;
        path.Assign(c.path);
        AddBackslash(path);
        EXPECT_STREQ(c.expected, path.Text()) << c.path;
    }
}

// Counts the access violations raised in this process while it lives, before any handler runs.
class FaultCounter
{
public:
    FaultCounter() : handler(AddVectoredExceptionHandler(1, &FaultCounter::Count)) { faults = 0; }
    ~FaultCounter() { RemoveVectoredExceptionHandler(handler); }
    LONG Faults() const { return faults; }

private:
    static LONG CALLBACK Count(EXCEPTION_POINTERS* pointers)
    {
        if (pointers->ExceptionRecord->ExceptionCode == EXCEPTION_ACCESS_VIOLATION)
            InterlockedIncrement(&faults);
        return EXCEPTION_CONTINUE_SEARCH;
    }
    static volatile LONG faults;
    void* handler;
};
volatile LONG FaultCounter::faults = 0;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
NT_TIB* ThreadBlock() { return reinterpret_cast<NT_TIB*>(NtCurrentTeb()); }
#pragma GCC diagnostic pop

TEST(Shell, AFaultInsideTheShellCallGivesZeroAndTheProgramGoesOn)
{
    // Texts the shell cannot read: it faults on them inside the call, as a broken shell
    // extension would.
    const wchar_t* unreadable = reinterpret_cast<const wchar_t*>(static_cast<ULONG_PTR>(0x10));
    NT_TIB* tib = ThreadBlock();
    void* chainBefore = tib->ExceptionList;
    FaultCounter counter;
    EXPECT_EQ(0, ShellRun(unreadable, nullptr, nullptr, SW_SHOWDEFAULT, 0, L"open"));
    LONG afterFile = counter.Faults();
    EXPECT_GE(afterFile, 1) << "the shell did not fault, so the guard was not tried";
    EXPECT_EQ(0, ShellRun(L"rundll32.exe", unreadable, nullptr, SW_SHOWDEFAULT, 0, L"open"));
    EXPECT_GT(counter.Faults(), afterFile);
    // Nothing of the abandoned call is left on the thread's exception chain, and the shell
    // still works.
    EXPECT_EQ(chainBefore, tib->ExceptionList);
    EXPECT_EQ(1, ShellRun(L"cmd.exe", L"/c exit 0", nullptr, SW_HIDE, 0, L"open"));
}

// A command script that leaves a marker file: opened with its associated program (the command
// interpreter), the way a document or address would be.
class ShellOpen : public testing::Test
{
protected:
    // A name per test: the interpreter of an earlier test may still hold its script open.
    static std::wstring ScriptPath()
    {
        const char* test = testing::UnitTest::GetInstance()->current_test_info()->name();
        return TempFolder() + L"veromark_open_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
               std::wstring(test, test + strlen(test)) + L".cmd";
    }
    void SetUp() override { ASSERT_TRUE(opener.Written()); }
    bool MarkerAppears() { return opener.MarkerAppears(); }

    testsupport::MarkerScript opener{ScriptPath()};
    const std::wstring& script = opener.Script();
};

TEST_F(ShellOpen, OpenUrlOpensAFileWithItsProgram)
{
    ASSERT_EQ(1, OpenUrl(script.c_str()));
    EXPECT_TRUE(MarkerAppears());
}

TEST_F(ShellOpen, OpenWithRundllGoesThroughTheProtocolHandler)
{
    ASSERT_EQ(1, OpenWithRundll(script.c_str()));
    EXPECT_TRUE(MarkerAppears());
}

}  // namespace
