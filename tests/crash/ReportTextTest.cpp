// The debug report's sections for known values, the exception names, the report file names, the
// guarded read of thread names, and the symbol engine on this test program's own code.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>

#include "crash/CrashHandler.h"
#include "crash/DebugHelp.h"
#include "crash/DebugReport.h"
#include "crash/ReportFiles.h"
#include "crash/ReportRecords.h"
#include "crash/ReportWriter.h"

namespace {

// A writer that keeps what it writes.
class TextCapture
{
public:
    TextCapture() : writer(nullptr) { writer.KeepCopy(buffer, sizeof(buffer)); }
    std::string Text() const { return writer.Copy(); }
    ReportWriter writer;

private:
    char buffer[1 << 16];
};

struct ExceptionCase
{
    DWORD code;
    DWORD parameterCount;
    ULONG_PTR parameters[2];
    const char* expected;  // the first lines, up to the register block
};

const ExceptionCase EXCEPTION_CASES[] = {
    {0xC0000005,
     2,
     {0, 0x10},
     "Access Violation [0xC0000005] at 0x00401234 in Thread 77.\r\nRead from location 0x00000010.\r\n"},
    {0xC0000005,
     2,
     {1, 0xABCD},
     "Access Violation [0xC0000005] at 0x00401234 in Thread 77.\r\nWrite to location 0x0000ABCD.\r\n"},
    // Any non-zero first parameter counts as a write, an execute fault (8) too.
    {0xC0000005,
     2,
     {8, 0x10},
     "Access Violation [0xC0000005] at 0x00401234 in Thread 77.\r\nWrite to location 0x00000010.\r\n"},
    {0xC0000005, 1, {1, 0}, "Access Violation [0xC0000005] at 0x00401234 in Thread 77.\r\n"},
    {0xC0000094, 0, {0, 0}, "Integer Divide by Zero [0xC0000094] at 0x00401234 in Thread 77.\r\n"},
    {0xC00000FD, 2, {0, 0x1000}, "Stack Overflow [0xC00000FD] at 0x00401234 in Thread 77.\r\n"},
    {0xE06D7363, 3, {0x19930520, 0}, "Microsoft C++ Exception [0xE06D7363] at 0x00401234 in Thread 77.\r\n"},
    {0xE0001234, 0, {0, 0}, "Exception [0xE0001234] at 0x00401234 in Thread 77.\r\n"},
};

CONTEXT KnownContext()
{
    CONTEXT context = {};
    context.Eax = 0x11111111;
    context.Ebx = 0x22222222;
    context.Ecx = 0x33333333;
    context.Edx = 0x44444444;
    context.Esi = 0x55555555;
    context.Edi = 0x66666666;
    context.Eip = 0x00401234;
    context.Esp = 0x0012FF00;
    context.Ebp = 0x0012FF40;
    context.EFlags = 0x00010246;
    context.SegCs = 0x23;
    context.SegSs = 0x2B;
    context.SegDs = 0x2B;
    context.SegEs = 0x2B;
    context.SegFs = 0x53;
    context.SegGs = 0x63;
    return context;
}

const char REGISTERS[] = "\r\nEAX=0x11111111, CS=0x0023, EIP=0x00401234, Flags=0x00010246\r\n"
                         "EBX=0x22222222, SS=0x002B, ESP=0x0012FF00, EBP=0x0012FF40\r\n"
                         "ECX=0x33333333, DS=0x002B, ESI=0x55555555, FS=0x0053\r\n"
                         "EDX=0x44444444, ES=0x002B, EDI=0x66666666, GS=0x0063\r\n";

TEST(ReportText, ExceptionSectionForEachKindOfException)
{
    CONTEXT context = KnownContext();
    for (const ExceptionCase& c : EXCEPTION_CASES) {
        EXCEPTION_RECORD record = {};
        record.ExceptionCode = c.code;
        record.ExceptionAddress = reinterpret_cast<void*>(0x00401234);
        record.NumberParameters = c.parameterCount;
        record.ExceptionInformation[0] = c.parameters[0];
        record.ExceptionInformation[1] = c.parameters[1];
        TextCapture capture;
        WriteExceptionSection(capture.writer, record, context, 77, 1);
        EXPECT_EQ(std::string(c.expected) + REGISTERS, capture.Text()) << std::hex << c.code;
    }
}

TEST(ReportText, ThreadIdIsHexadecimalOutsideTheNtFamily)
{
    EXCEPTION_RECORD record = {};
    record.ExceptionCode = 0xC0000094;
    record.ExceptionAddress = reinterpret_cast<void*>(0x00401234);
    TextCapture capture;
    WriteExceptionSection(capture.writer, record, KnownContext(), 77, 0);
    EXPECT_EQ(0u, capture.Text().find("Integer Divide by Zero [0xC0000094] at 0x00401234 in Thread 0x0000004D.\r\n"));
}

TEST(ReportText, ExceptionNames)
{
    const struct
    {
        DWORD code;
        const char* name;
    } NAMES[] = {
        {0x40010005, "Control-C"},
        {0x40010008, "Control-Break"},
        {0x80000002, "Datatype Misalignment"},
        {0x80000003, "Breakpoint"},
        {0xC0000005, "Access Violation"},
        {0xC0000006, "In Page Error"},
        {0xC0000017, "No Memory"},
        {0xC000001D, "Illegal Instruction"},
        {0xC0000025, "Noncontinuable Exception"},
        {0xC0000026, "Invalid Disposition"},
        {0xC000008C, "Array Bounds Exceeded"},
        {0xC000008D, "Float Denormal Operand"},
        {0xC000008E, "Float Divide by Zero"},
        {0xC000008F, "Float Inexact Result"},
        {0xC0000090, "Float Invalid Operation"},
        {0xC0000091, "Float Overflow"},
        {0xC0000092, "Float Stack Check"},
        {0xC0000093, "Float Underflow"},
        {0xC0000094, "Integer Divide by Zero"},
        {0xC0000095, "Integer Overflow"},
        {0xC0000096, "Privileged Instruction"},
        {0xC00000FD, "Stack Overflow"},
        {0xC0000142, "DLL Initialization Failed"},
        {0xE06D7363, "Microsoft C++ Exception"},
        {0xC0000001, "Exception"},
        {0, "Exception"},
        {0xE0001234, "Exception"},
    };
    for (const auto& entry : NAMES)
        EXPECT_STREQ(entry.name, ExceptionName(entry.code)) << std::hex << entry.code;
}

TEST(ReportText, PlatformSectionNtAndOtherwise)
{
    PlatformFacts nt = {1, "Windows 7", 6, 1, 7601, 24000, "Service Pack 1", 1, 1, 0};
    TextCapture first;
    WritePlatformSection(first.writer, nt);
    EXPECT_EQ("\r\nWindows 7 [6.1] Build 7601.24000 Service Pack 1\r\nx86 WOW64 Unicode Wine\r\n", first.Text());

    PlatformFacts other = {0, "Windows 98 SE", 4, 10, 0x040A08AE, 0, " A ", 0, 0, 1};
    TextCapture second;
    WritePlatformSection(second.writer, other);
    EXPECT_EQ("\r\nWindows 98 SE [4.10] Build 2222  A \r\nx86 Unicode ReactOS\r\n", second.Text());
}

TEST(ReportText, ProcessorLinesStartWithALineBreakAndDropLeadingBlanks)
{
    ProcessorInfo processors;
    TextCapture capture;
    WriteProcessorSection(capture.writer, processors);
    std::string text = capture.Text();
    ASSERT_EQ(0u, text.find("\r\n"));
    EXPECT_EQ(std::string::npos, text.find("\r\n ")) << text;
    EXPECT_NE(std::string::npos, text.find(" Mhz")) << text;
    EXPECT_NE("\n", text.substr(text.size() - 1)) << "the last processor line has no line end of its own";
}

// The link time of a module as the report prints it: local time of the given UTC calendar time.
std::string LocalLinkTime(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second)
{
    SYSTEMTIME utc = {year, month, 0, day, hour, minute, second, 0}, local;
    FILETIME fileTime, localFileTime;
    SystemTimeToFileTime(&utc, &fileTime);
    FileTimeToLocalFileTime(&fileTime, &localFileTime);
    FileTimeToSystemTime(&localFileTime, &local);
    char text[64];
    _snprintf(text, sizeof(text), "%2u.%02u.%04u %2u:%02u:%02u", local.wDay, local.wMonth, local.wYear, local.wHour,
              local.wMinute, local.wSecond);
    return text;
}

TEST(ReportText, ModuleLinesWithVersionsAndASignExtendedBase)
{
    static ReportRecords records;
    records.Clear();
    VS_FIXEDFILEINFO version = {};
    version.dwFileVersionMS = 0x00060001;
    version.dwFileVersionLS = 0x1DB1446A;  // 7601.17514
    version.dwProductVersionMS = 0x00010004;
    version.dwProductVersionLS = 0x00000002;
    // 2010-11-20 12:00:00 UTC
    ASSERT_TRUE(records.AddModule(L"C:\\windows\\system32\\kernel32.dll", 0xFFFFFFFF80000000ULL, 0x11E000, 0x12345,
                                  1290254400, version));
    TextCapture capture;
    WriteModuleSection(capture.writer, records);
    std::string expected = "\r\nModuleList:\r\n"
                           "    Size TimeStamp                      CheckSum   ImageBase  Versions\r\n"
                           " 1171456 0x4CE7B840 " +
                           LocalLinkTime(2010, 11, 20, 12, 0, 0) +
                           " 0x00012345 0x80000000    6.0001.07601.017514    1.0004.00000.000002 - "
                           "C:\\windows\\system32\\kernel32.dll\r\n";
    EXPECT_EQ(expected, capture.Text());
    EXPECT_EQ(0u, records.ModuleCount()) << "records are freed once written";
}

TEST(ReportText, AModulePathBeyondTheAnsiCodePageKeepsItsLine)
{
    static ReportRecords records;
    records.Clear();
    VS_FIXEDFILEINFO version = {};
    const wchar_t* paths[] = {L"C:\\Ordner mit \u00DCmlaut\\\u65E5\u672C\\tool.exe",
                              L"C:\\windows\\system32\\ntdll.dll"};
    for (const wchar_t* path : paths)
        ASSERT_TRUE(records.AddModule(path, 0x400000, 0x1000, 0, 0, version));
    TextCapture capture;
    WriteModuleSection(capture.writer, records);
    std::string text = capture.Text();
    // Letters the code page lacks become its default character; the rest of the line stays.
    char narrow[MAX_PATH * 2];
    ASSERT_NE(0, WideCharToMultiByte(CP_ACP, 0, paths[0], -1, narrow, sizeof(narrow), nullptr, nullptr));
    EXPECT_NE(std::string::npos, text.find(std::string(" - ") + narrow + "\r\n")) << text;
    EXPECT_NE(std::string::npos, text.find(" - C:\\windows\\system32\\ntdll.dll\r\n")) << text;
    EXPECT_EQ(5, static_cast<int>(std::count(text.begin(), text.end(), '\n'))) << text;
}

TEST(ReportText, ThreadLinesNtAndOtherwise)
{
    static ReportRecords records;
    DebugHelp unloaded;
    for (int isNt = 1; isNt >= 0; --isNt) {
        records.Clear();
        ASSERT_TRUE(records.AddThread(1234, nullptr, nullptr, 0x0012F000, 0x00130000));
        TextCapture capture;
        WriteThreadSection(capture.writer, records, unloaded, isNt);
        // No name, and a start address without a description: both columns stay empty.
        EXPECT_EQ(std::string("\r\nThreadList:\r\nId         StackBase  StackEnd   StartAddress\r\n") +
                      (isNt ? "1234       " : "0x000004D2 ") + "0x0012F000 0x00130000 0x00000000  \r\n",
                  capture.Text());
        EXPECT_EQ(0u, records.ThreadCount());
    }
}

TEST(ReportText, EmptyListsWriteNoSection)
{
    static ReportRecords records;
    records.Clear();
    DebugHelp unloaded;
    TextCapture capture;
    WriteModuleSection(capture.writer, records);
    WriteThreadSection(capture.writer, records, unloaded, 1);
    EXPECT_EQ("", capture.Text());
}

struct BaseCase
{
    const wchar_t* programPath;
    const wchar_t* tempFolder;
    const wchar_t* reportBase;
    const wchar_t* tempBase;
};

const BaseCase BASE_CASES[] = {
    {L"C:\\Program Files\\Veromark\\Veromark4GUtility.exe", L"C:\\Users\\u\\Temp\\",
     L"C:\\Program Files\\Veromark\\Veromark4GUtility", L"C:\\Users\\u\\Temp\\Veromark4GUtility"},
    // A temporary folder with a dot is used whole.
    {L"C:\\Apps\\tool.exe", L"C:\\Users\\first.last\\Temp v1.2\\", L"C:\\Apps\\tool",
     L"C:\\Users\\first.last\\Temp v1.2\\tool"},
    // The name part loses the text from its last dot once more.
    {L"C:\\Apps\\my.app.exe", L"C:\\T\\", L"C:\\Apps\\my.app", L"C:\\T\\my"},
    // A dot in a folder is not an extension.
    {L"C:\\v1.2\\tool", L"C:\\T\\", L"C:\\v1.2\\tool", L"C:\\T\\tool"},
    // No program path: "MiniDump", which has no backslash either.
    {L"", L"C:\\T\\", L"MiniDump", L"C:\\T\\MiniDump"},
};

TEST(ReportFiles, BaseNamesBesideTheProgramAndInTheTemporaryFolder)
{
    for (const BaseCase& c : BASE_CASES) {
        wchar_t reportBase[REPORT_BASE_LENGTH];
        wchar_t tempBase[TEMP_BASE_LENGTH];
        ReportBaseFrom(c.programPath, reportBase);
        TempBaseFrom(c.tempFolder, reportBase, tempBase);
        EXPECT_STREQ(c.reportBase, reportBase) << c.programPath;
        EXPECT_STREQ(c.tempBase, tempBase) << c.programPath;
    }
}

// Two pages with the second one taken away: text that runs to the end of the first has no NUL.
class PageEdge
{
public:
    PageEdge()
    {
        base = static_cast<char*>(VirtualAlloc(nullptr, 0x2000, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        if (base)
            VirtualFree(base + 0x1000, 0x1000, MEM_DECOMMIT);
    }
    ~PageEdge()
    {
        if (base)
            VirtualFree(base, 0, MEM_RELEASE);
    }
    char* base;
};

TEST(ThreadNames, AreCopiedWithoutFaultingWhateverThePointer)
{
    char name[ThreadRecord::NAME_LENGTH + 1];
    ReportRecords::CopyGuardedText(0, name, ThreadRecord::NAME_LENGTH);
    EXPECT_STREQ("", name);
    ReportRecords::CopyGuardedText(0xDEAD0000, name, ThreadRecord::NAME_LENGTH);
    EXPECT_STREQ("", name);

    PageEdge edge;
    ASSERT_NE(nullptr, edge.base);
    memcpy(edge.base + 0x1000 - 5, "modem", 5);
    ReportRecords::CopyGuardedText(reinterpret_cast<ULONG_PTR>(edge.base + 0x1000 - 5), name,
                                   ThreadRecord::NAME_LENGTH);
    EXPECT_STREQ("modem", name) << "the readable part before the missing page";

    std::string longName(300, 'n');
    ReportRecords::CopyGuardedText(reinterpret_cast<ULONG_PTR>(longName.c_str()), name, ThreadRecord::NAME_LENGTH);
    EXPECT_EQ(std::string(99, 'n'), name);
}

char namedThreadName[] = "usage counter";

// The calling thread's information block, as the native query names it.
NT_TIB* OwnInformationBlock()
{
    typedef LONG(WINAPI * QueryFunction)(HANDLE, ULONG, void*, ULONG, ULONG*);
    QueryFunction query = reinterpret_cast<QueryFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationThread")));
    void* basic[7] = {};  // exit status, information block, ...
    if (!query || query(GetCurrentThread(), 0, basic, sizeof(basic), nullptr) < 0)
        return nullptr;
    return static_cast<NT_TIB*>(basic[1]);
}

// Ends when the event after `ready` in the pair is set.
DWORD WINAPI NamedThread(void* events)
{
    HANDLE* pair = static_cast<HANDLE*>(events);
    OwnInformationBlock()->ArbitraryUserPointer = namedThreadName;
    SetEvent(pair[0]);
    WaitForSingleObject(pair[1], INFINITE);
    OwnInformationBlock()->ArbitraryUserPointer = nullptr;
    return 0;
}

TEST(ThreadNames, ComeFromTheThreadsInformationBlockWithTheStartAddress)
{
    DebugHelp debugHelp;
    ASSERT_TRUE(debugHelp.Load());
    DebugHelp::QueryThreadFunction queryThread = debugHelp.NtQueryInformationThread();
    ASSERT_NE(nullptr, queryThread);
    HANDLE events[2] = {CreateEventW(nullptr, TRUE, FALSE, nullptr), CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    HANDLE ready = events[0];
    HANDLE thread = CreateThread(nullptr, 0, NamedThread, events, 0, nullptr);
    ASSERT_NE(nullptr, thread);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(ready, 10000));
    SuspendThread(thread);
    CONTEXT context = {};
    context.ContextFlags = CONTEXT_FULL;
    ASSERT_TRUE(GetThreadContext(thread, &context));
    char name[ThreadRecord::NAME_LENGTH + 1];
    ReportRecords::ReadThreadName(thread, static_cast<WORD>(context.SegFs), queryThread, name);
    DWORD start = ReportRecords::ReadStartAddress(thread, queryThread);
    // It ends by itself: a thread killed from outside can take Wine's process down at its end.
    ResumeThread(thread);
    SetEvent(events[1]);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 10000));
    CloseHandle(thread);
    CloseHandle(events[0]);
    CloseHandle(events[1]);
    EXPECT_STREQ("usage counter", name);
    EXPECT_EQ(reinterpret_cast<DWORD>(&NamedThread), start);
}

__attribute__((noinline)) int KnownFunction(int value) { return value * 3 + 1; }

TEST(DebugHelpNames, FunctionsOfThisProgramAndModuleOffsets)
{
    DebugHelp debugHelp;
    ASSERT_TRUE(debugHelp.Load());
    char text[DebugHelp::DESCRIPTION_LENGTH];
    DWORD64 address = reinterpret_cast<DWORD64>(reinterpret_cast<void*>(&KnownFunction));
    DWORD64 offset = 99;
    ASSERT_TRUE(debugHelp.DescribeAddress(address, text, nullptr, nullptr, &offset));
    EXPECT_NE(nullptr, strstr(text, "KnownFunction")) << text;
    EXPECT_EQ(0u, offset);
    ASSERT_TRUE(debugHelp.DescribeAddress(address + 3, text, nullptr, nullptr, &offset));
    EXPECT_NE(nullptr, strstr(text, " - Offset: 0x3")) << text;

    char module[DebugHelp::DESCRIPTION_LENGTH];
    DWORD64 base = 0;
    ASSERT_TRUE(debugHelp.GetModuleName(address, module, &base));
    EXPECT_EQ(reinterpret_cast<DWORD64>(GetModuleHandleW(nullptr)), base);
    EXPECT_STREQ("test_crash", module);

    IMAGEHLP_LINE64 line;
    ASSERT_TRUE(debugHelp.GetSourceLine(address, &line, nullptr));
    EXPECT_NE(nullptr, strstr(line.FileName, "ReportTextTest.cpp")) << line.FileName;
}

// Set once the waiting thread is inside WaitInAKnownPlace: from then on its stack holds that frame.
HANDLE inKnownPlace = nullptr;

__attribute__((noinline)) DWORD WaitInAKnownPlace(HANDLE stop)
{
    SetEvent(inKnownPlace);
    DWORD result = WaitForSingleObject(stop, INFINITE);
    return result + 1;
}

DWORD WINAPI WaitingThread(void* stop) { return WaitInAKnownPlace(static_cast<HANDLE>(stop)) + 1; }

TEST(DebugHelpNames, StackLinesOfAnotherThreadNameItsFunctionsAndLines)
{
    DebugHelp debugHelp;
    ASSERT_TRUE(debugHelp.Load());
    HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    inKnownPlace = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = CreateThread(nullptr, 0, WaitingThread, stop, 0, nullptr);
    ASSERT_NE(nullptr, thread);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(inKnownPlace, 10000));
    CloseHandle(inKnownPlace);
    SuspendThread(thread);
    CONTEXT context = {};
    context.ContextFlags = CONTEXT_FULL;
    ASSERT_TRUE(GetThreadContext(thread, &context));
    TextCapture capture;
    debugHelp.WriteStack(context, capture.writer);
    ResumeThread(thread);
    SetEvent(stop);
    WaitForSingleObject(thread, 10000);
    CloseHandle(thread);
    CloseHandle(stop);
    std::string text = capture.Text();
    size_t frame = text.find("WaitInAKnownPlace(0x");
    ASSERT_NE(std::string::npos, frame) << text;
    std::string line = text.substr(frame, text.find("\r\n", frame) + 2 - frame);
    EXPECT_NE(std::string::npos, line.find(") - Line ")) << line;
    EXPECT_NE(std::string::npos, line.find("ReportTextTest.cpp\r\n")) << line;
    // System modules without symbols get "module:symbol text" lines.
    EXPECT_NE(std::string::npos, text.find("ntdll:")) << text;
}

TEST(DebugHelpNames, AMissingLibraryLoadsNothing)
{
    DebugHelp missing(L"no-such-dbghelp.dll");
    EXPECT_FALSE(missing.Load());
    EXPECT_FALSE(missing.IsLoaded());
    char text[DebugHelp::DESCRIPTION_LENGTH] = "unchanged";
    EXPECT_FALSE(missing.DescribeAddress(0x401000, text, nullptr, nullptr, nullptr));
    EXPECT_STREQ("unchanged", text);
}

TEST(DebugHelpNames, SearchPath)
{
    const wchar_t* none[] = {nullptr, nullptr, nullptr};
    const wchar_t* some[] = {L"srv*C:\\symbols", nullptr, L"C:\\windows"};
    wchar_t path[600];
    DebugHelp::BuildSearchPath(L"C:\\Apps\\tool.exe", some, 3, path, 600);
    EXPECT_STREQ(L"C:\\Apps\\;srv*C:\\symbols;C:\\windows", path);
    DebugHelp::BuildSearchPath(L"C:\\Apps\\tool.exe", none, 3, path, 600);
    EXPECT_STREQ(L"C:\\Apps\\", path);
    DebugHelp::BuildSearchPath(L"tool.exe", none, 3, path, 600);
    EXPECT_STREQ(L"", path);
}

TEST(CrashHandlerRegistration, AbsentProductNameComesFromTheVersionBlock)
{
    CrashHandler handler(CrashHandler::OPTION_NO_FILTER);
    EXPECT_EQ(nullptr, CrashHandler::Current());
    handler.Register(101, L"reports.example", L"/services/vimble/report.php", nullptr, nullptr);
    EXPECT_STREQ(L"reports.example", handler.ServerHost());
    EXPECT_STREQ(L"/services/vimble/report.php", handler.ServicePath());
    EXPECT_STREQ(L"", handler.ExtraText());
    EXPECT_EQ(101u, handler.IconId());
    handler.Register(5, L"h", L"/p", L"Product", L"extra");
    EXPECT_STREQ(L"Product", handler.ProductName());
    EXPECT_STREQ(L"extra", handler.ExtraText());
}

}  // namespace
