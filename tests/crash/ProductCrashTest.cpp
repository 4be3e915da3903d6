// The real program, crashed from outside: a thread started in it at an address where nothing is
// makes its own crash handler write both files beside it. The report and the reader's view of the
// dump stay under <build>\artefacts\crash for a person to look at.
#include <gtest/gtest.h>
#include <string>

#include "CrashRun.h"
#include "crash/ProblemReportDialog.h"
#include "support/WineApp.h"

namespace {

using namespace crashtest;
using testsupport::ChildProcess;

const char SECRET_MARKER[] = "VeromarkSecretMarker7319";

std::wstring WithoutExtension(const std::wstring& path) { return path.substr(0, path.rfind(L'.')); }

bool ContainsWide(const std::string& bytes, const char* text)
{
    std::string wide;
    for (const char* c = text; *c; ++c) {
        wide += *c;
        wide += '\0';
    }
    return Contains(bytes, wide);
}

void Keep(const std::wstring& from, const std::wstring& name)
{
    std::wstring folder = testsupport::BuildDirPath() + L"\\artefacts";
    CreateDirectoryW(folder.c_str(), nullptr);
    folder += L"\\crash";
    CreateDirectoryW(folder.c_str(), nullptr);
    CopyFileW(from.c_str(), (folder + L"\\" + name).c_str(), FALSE);
}

void KeepText(const std::string& text, const std::wstring& name)
{
    testsupport::WriteWholeFile(testsupport::BuildDirPath() + L"\\artefacts\\crash\\" + name, text);
}

TEST(ProductCrash, AThreadStartedAtANullAddressLeavesBothReportFilesAndTheProgramEnds)
{
    std::wstring base = WithoutExtension(testsupport::ProductExePath());
    std::wstring textPath = base + L"_Debug.txt";
    std::wstring dumpPath = base + L"_Debug.dmp";
    DeleteFileW(textPath.c_str());
    DeleteFileW(dumpPath.c_str());

    // A value in the program's environment block must not reach the report.
    SetEnvironmentVariableA("VEROMARK_TEST_SECRET", SECRET_MARKER);
    ChildProcess product;
    ASSERT_TRUE(product.StartProduct());
    SetEnvironmentVariableA("VEROMARK_TEST_SECRET", nullptr);
    ASSERT_NE(nullptr, product.WaitForWindow(L"")) << "the program shows no window";

    HANDLE process = OpenProcess(PROCESS_CREATE_THREAD | PROCESS_QUERY_INFORMATION | PROCESS_VM_OPERATION |
                                     PROCESS_VM_WRITE | PROCESS_VM_READ,
                                 FALSE, product.Id());
    ASSERT_NE(nullptr, process);
    DWORD threadId = 0;
    HANDLE thread = CreateRemoteThread(process, nullptr, 0, reinterpret_cast<LPTHREAD_START_ROUTINE>(0x10), nullptr, 0,
                                       &threadId);
    ASSERT_NE(nullptr, thread) << GetLastError();
    CloseHandle(thread);
    CloseHandle(process);

    // The problem report window follows the files; "Don't Send" lets the program end.
    HWND report = WaitForProblemReportWindow(product.Id(), 30000);
    ASSERT_NE(nullptr, report) << "no problem report window";
    EXPECT_TRUE(FileExists(textPath)) << "the files are written before the window opens";
    PostMessageW(GetDlgItem(report, IDC_REPORT_DONT_SEND), BM_CLICK, 0, 0);
    EXPECT_EQ(0xC0000005u, product.WaitForExit(30000)) << "the program did not end with its exception";
    std::string text = ReadFileBytes(textPath);
    ASSERT_FALSE(text.empty()) << "no debug report beside the program";
    ASSERT_TRUE(FileExists(dumpPath));
    Keep(textPath, L"Veromark4GUtility_Debug.txt");
    Keep(dumpPath, L"Veromark4GUtility_Debug.dmp");

    char firstLine[128];
    _snprintf(firstLine, sizeof(firstLine), "Access Violation [0xC0000005] at 0x00000010 in Thread %lu.\r\n", threadId);
    EXPECT_EQ(0u, text.find(firstLine)) << text.substr(0, 200);
    for (const char* section : {"\r\nEAX=0x", "Mhz\r\n", " Unicode Wine\r\n", "\r\nStack:\r\n", "\r\nModuleList:\r\n",
                                "Veromark4GUtility.exe\r\n", "\r\nThreadList:\r\n"})
        EXPECT_TRUE(Contains(text, section)) << section;

    std::string dump = ReadFileBytes(dumpPath);
    EXPECT_FALSE(Contains(text, SECRET_MARKER));
    EXPECT_FALSE(Contains(dump, SECRET_MARKER) || ContainsWide(dump, SECRET_MARKER))
        << "the environment is in the dump";

    std::string reader = ReadDumpWithDebugger(dumpPath);
    KeepText(reader, L"Veromark4GUtility_Debug.dmp.winedbg.txt");
    EXPECT_TRUE(Contains(reader, "starting on minidump")) << reader;
    EXPECT_TRUE(Contains(reader, "0x00000010")) << reader;
    DeleteFileW(textPath.c_str());
    DeleteFileW(dumpPath.c_str());
}

}  // namespace
