// A small program with the crash handler fails on purpose in each of the ways that matter; what it
// leaves behind is read back: both files, one report, the process gone within a bound, and a dump
// that the minidump reader opens at the faulting thread.
#include <gtest/gtest.h>
#include <string>

#include "CrashRun.h"
#include "support/WineApp.h"

namespace {

using namespace crashtest;

const DWORD END_TIME_LIMIT_MS = 30000;

struct CrashCase
{
    const wchar_t* mode;
    DWORD exitCode;             // the exception code: the process ends with it
    const char* firstLine;      // start of the report's first line
    const char* locationLine;   // the access violation's second line, or null
    const char* faultingFrame;  // the function named by the first stack line
};

const CrashCase CASES[] = {
    {L"read", 0xC0000005, "Access Violation [0xC0000005] at 0x", "Read from location 0x00000010.\r\n",
     "ReadFromBadAddress("},
    {L"write", 0xC0000005, "Access Violation [0xC0000005] at 0x", "Write to location 0x00000020.\r\n",
     "WriteToBadAddress("},
    {L"divide", 0xC0000094, "Integer Divide by Zero [0xC0000094] at 0x", nullptr, "wmain("},
    {L"overflow", 0xC00000FD, "Stack Overflow [0xC00000FD] at 0x", nullptr, "Recurse("},
    {L"throw", 0xE06D7363, "Microsoft C++ Exception [0xE06D7363] at 0x", nullptr, "RaiseException("},
    {L"raise", 0xE0001234, "Exception [0xE0001234] at 0x", nullptr, "RaiseException("},
    // A worker thread fails while the user-interface thread goes on.
    {L"worker", 0xC0000005, "Access Violation [0xC0000005] at 0x", "Write to location 0x00000020.\r\n",
     "WriteToBadAddress("},
    // Two workers fail at the same moment.
    {L"concurrent", 0xC0000005, "Access Violation [0xC0000005] at 0x", "Write to location 0x00000020.\r\n",
     "WriteToBadAddress("},
    // The report itself fails after the files are written.
    {L"nested", 0xC0000005, "Access Violation [0xC0000005] at 0x", "Read from location 0x00000010.\r\n",
     "ReadFromBadAddress("},
    // Another thread fails while the first report is still open.
    {L"second", 0xC0000005, "Access Violation [0xC0000005] at 0x", "Read from location 0x00000010.\r\n",
     "ReadFromBadAddress("},
};

class CrashTarget : public testing::TestWithParam<CrashCase>
{
};

TEST_P(CrashTarget, LeavesOneReportBesideTheProgramAndEnds)
{
    const CrashCase& c = GetParam();
    std::wstring folder = FreshRunFolder(std::wstring(L"target-") + c.mode);
    std::wstring exe = PlaceCrashTarget(folder);
    RunResult run = RunToEnd(exe, c.mode, END_TIME_LIMIT_MS);
    ASSERT_TRUE(run.started);
    // A process's exit code reaches the test as the exception code that ended it.
    EXPECT_EQ(c.exitCode, run.exitCode) << std::hex << run.exitCode;

    std::string text = ReadFileBytes(folder + L"\\crash_target_Debug.txt");
    ASSERT_FALSE(text.empty()) << "no debug report beside the program";
    EXPECT_TRUE(FileExists(folder + L"\\crash_target_Debug.dmp"));
    EXPECT_EQ(0u, text.find(c.firstLine)) << text.substr(0, 200);
    size_t firstEnd = text.find("\r\n");
    ASSERT_NE(std::string::npos, firstEnd);
    std::string second = text.substr(firstEnd + 2, text.find("\r\n", firstEnd + 2) - firstEnd);
    if (c.locationLine)
        EXPECT_EQ(c.locationLine, second);
    else
        EXPECT_EQ("\r\n", second);
    size_t stack = text.find("\r\nStack:\r\n");
    ASSERT_NE(std::string::npos, stack);
    EXPECT_EQ(0u, text.compare(stack + 10, strlen(c.faultingFrame), c.faultingFrame)) << text.substr(stack, 300);
    EXPECT_TRUE(Contains(text, "\r\nModuleList:\r\n"));
    EXPECT_TRUE(Contains(text, "\r\nThreadList:\r\n"));
    EXPECT_TRUE(Contains(text, "crash_target.exe\r\n"));
    if (std::wstring(c.mode) == L"worker") {
        // Start addresses named by the symbol engine; a thread name where the worker put one, and
        // none where the pointer leads nowhere.
        EXPECT_TRUE(Contains(text, " CrashingWorker usage worker\r\n")) << text;
        EXPECT_TRUE(Contains(text, " IdleWorker \r\n")) << text;
    }
    // Exactly one report: the problem report ran once, and no later exception replaced the files.
    EXPECT_EQ(1, CountLines(ReadFileBytes(folder + L"\\crash_target_calls.log")));
}

INSTANTIATE_TEST_SUITE_P(EachWayOfFailing, CrashTarget, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<CrashCase>& info) {
                             std::wstring mode = info.param.mode;
                             return std::string(mode.begin(), mode.end());
                         });

TEST(CrashTargetHeap, ADamagedHeapStillEndsTheProcessAtOnceWithAtMostOneReport)
{
    std::wstring folder = FreshRunFolder(L"target-heap");
    std::wstring exe = PlaceCrashTarget(folder);
    RunResult run = RunToEnd(exe, L"heap", END_TIME_LIMIT_MS);
    ASSERT_TRUE(run.started);
    EXPECT_EQ(0xC0000005u, run.exitCode) << std::hex << run.exitCode;
    EXPECT_GE(1, CountLines(ReadFileBytes(folder + L"\\crash_target_calls.log")));
    // The part of the text that needs neither the debug-help library nor the dump is written first.
    std::string text = ReadFileBytes(folder + L"\\crash_target_Debug.txt");
    EXPECT_EQ(0u, text.find("Access Violation [0xC0000005] at 0x")) << text;
    EXPECT_TRUE(Contains(text, "Read from location 0x00000010.\r\n\r\nEAX=0x")) << text;
    EXPECT_TRUE(Contains(text, " Unicode Wine\r\n")) << text;
}

// The program deep in folders with a damaged heap: the report's text up to its platform line is
// on disk wherever Windows lets the program be.
struct DeepFolderCase
{
    const char* label;
    const wchar_t* segment;  // the name of every level
    size_t length;           // of the program's folder, drive and all
};

const DeepFolderCase DEEP_FOLDER_CASES[] = {
    // Deep enough for the report's path to have been lost once.
    {"Ascii66", L"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", 66},
    {"SpacesAndUmlauts200", L"Ordner mit \u00DCmlaut", 200},
    {"Japanese200", L"\u65E5\u672C\u8A9E\u306E\u30D5\u30A9\u30EB\u30C0 \u65E5\u672C", 200},
    // The program's path is then 259 characters, the most Windows takes.
    {"LongestProgramPath", L"Ordner mit \u00DCmlaut \u65E5\u672C", 242},
};

class CrashTargetDeepFolder : public testing::TestWithParam<DeepFolderCase>
{
};

TEST_P(CrashTargetDeepFolder, ADamagedHeapStillLeavesTheTextUpToItsPlatformLine)
{
    const DeepFolderCase& c = GetParam();
    std::wstring folder = FreshDeepRunFolder(L"deep-heap", c.segment, c.length);
    ASSERT_EQ(c.length, folder.size());
    std::wstring exe = PlaceCrashTarget(folder);
    ASSERT_TRUE(FileExists(exe));
    ASSERT_LT(exe.size(), static_cast<size_t>(MAX_PATH));
    RunResult run = RunToEnd(exe, L"heap", END_TIME_LIMIT_MS);
    ASSERT_TRUE(run.started);
    EXPECT_EQ(0xC0000005u, run.exitCode) << std::hex << run.exitCode;
    EXPECT_GE(1, CountLines(ReadFileBytes(folder + L"\\crash_target_calls.log")));
    std::string text = ReadFileBytes(folder + L"\\crash_target_Debug.txt");
    EXPECT_EQ(0u, text.find("Access Violation [0xC0000005] at 0x")) << text;
    EXPECT_TRUE(Contains(text, "Read from location 0x00000010.\r\n\r\nEAX=0x")) << text;
    EXPECT_TRUE(Contains(text, "EDX=0x")) << text;
    EXPECT_TRUE(Contains(text, " Unicode Wine\r\n")) << text;
    if (!HasFailure())
        testsupport::DeleteTree(DeepRunRoot(L"deep-heap"));
}

INSTANTIATE_TEST_SUITE_P(FolderDepthsAndNames, CrashTargetDeepFolder, testing::ValuesIn(DEEP_FOLDER_CASES),
                         [](const testing::TestParamInfo<DeepFolderCase>& info) {
                             return std::string(info.param.label);
                         });

TEST(CrashTargetFiles, AProgramFolderThatTakesNoFilesSendsBothToTheTemporaryFolderWithADot)
{
    std::wstring folder = FreshRunFolder(L"target-blocked");
    std::wstring exe = PlaceCrashTarget(folder);
    // Folders of the report files' names keep the files from being made beside the program.
    CreateDirectoryW((folder + L"\\crash_target_Debug.txt").c_str(), nullptr);
    CreateDirectoryW((folder + L"\\crash_target_Debug.dmp").c_str(), nullptr);
    std::wstring temp = folder + L"\\temp.files v1.2";
    CreateDirectoryW(temp.c_str(), nullptr);

    RunResult run = RunToEnd(exe, L"read", END_TIME_LIMIT_MS, L"TMP=" + temp + L"\nTEMP=" + temp);
    ASSERT_TRUE(run.started);
    EXPECT_EQ(0xC0000005u, run.exitCode);
    std::string text = ReadFileBytes(temp + L"\\crash_target_Debug.txt");
    EXPECT_EQ(0u, text.find("Access Violation [0xC0000005]")) << "no report in the temporary folder";
    EXPECT_TRUE(FileExists(temp + L"\\crash_target_Debug.dmp"));
    // The problem report is handed the files where they are (logged in UTF-8).
    std::string narrowTemp = Utf8(temp);
    EXPECT_EQ("report " + narrowTemp + "\\crash_target_Debug.dmp|" + narrowTemp + "\\crash_target_Debug.txt\r\n",
              ReadFileBytes(folder + L"\\crash_target_calls.log"));
}

TEST(CrashTargetFiles, WhenNeitherPlaceTakesTheFilesTheProblemReportGetsNoPathsAndTheProcessEnds)
{
    std::wstring folder = FreshRunFolder(L"target-nowhere");
    std::wstring exe = PlaceCrashTarget(folder);
    std::wstring temp = folder + L"\\temp";
    CreateDirectoryW(temp.c_str(), nullptr);
    for (const std::wstring& place : {folder, temp}) {
        CreateDirectoryW((place + L"\\crash_target_Debug.txt").c_str(), nullptr);
        CreateDirectoryW((place + L"\\crash_target_Debug.dmp").c_str(), nullptr);
    }
    RunResult run = RunToEnd(exe, L"read", END_TIME_LIMIT_MS, L"TMP=" + temp + L"\nTEMP=" + temp);
    ASSERT_TRUE(run.started);
    EXPECT_EQ(0xC0000005u, run.exitCode);
    EXPECT_EQ("report |\r\n", ReadFileBytes(folder + L"\\crash_target_calls.log"));
}

TEST(CrashTargetDump, OpensInTheMinidumpReaderAtTheFaultingThreadWithItsException)
{
    std::wstring folder = FreshRunFolder(L"target-dump");
    std::wstring exe = PlaceCrashTarget(folder);
    RunResult run = RunToEnd(exe, L"read", END_TIME_LIMIT_MS);
    ASSERT_TRUE(run.started);
    std::wstring dump = folder + L"\\crash_target_Debug.dmp";
    ASSERT_TRUE(FileExists(dump));

    std::string reader = ReadDumpWithDebugger(dump);
    EXPECT_TRUE(Contains(reader, "starting on minidump")) << reader;
    // The reader's words for exception 0xC0000005 reading address 0x10.
    EXPECT_TRUE(Contains(reader, "page fault on read access to 0x00000010")) << reader;
    // The current thread is the faulting one: its top frame is the faulting function.
    EXPECT_TRUE(Contains(reader, "=>0 0x")) << reader;
    size_t top = reader.find("=>0 0x");
    EXPECT_TRUE(top != std::string::npos && reader.find("ReadFromBadAddress", top) < reader.find('\n', top)) << reader;
}

}  // namespace
