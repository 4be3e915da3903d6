// The report files' native paths, made at start, and their creation from those paths without the
// process heap: while another thread holds the heap, a report file deep in folders is still made.
#include <gtest/gtest.h>
#include <string>

#include "CrashRun.h"
#include "crash/ReportFiles.h"
#include "support/WineApp.h"

namespace {

using namespace crashtest;

struct NativeCase
{
    const wchar_t* fullPath;
    const wchar_t* nativePath;  // empty: no native path
};

const NativeCase NATIVE_CASES[] = {
    {L"C:\\Users\\u\\AppData\\Local\\Programs\\Veromark 4G Utility\\Veromark4GUtility_Debug.txt",
     L"\\??\\C:\\Users\\u\\AppData\\Local\\Programs\\Veromark 4G Utility\\Veromark4GUtility_Debug.txt"},
    {L"z:\\Ordner mit \u00DCmlaut\\\u65E5\u672C\\tool_Debug.txt",
     L"\\??\\z:\\Ordner mit \u00DCmlaut\\\u65E5\u672C\\tool_Debug.txt"},
    {L"\\\\server\\share\\Tools\\tool_Debug.txt", L"\\??\\UNC\\server\\share\\Tools\\tool_Debug.txt"},
    // Paths already in the system's own form keep it.
    {L"\\\\?\\C:\\Tools\\tool_Debug.txt", L"\\??\\C:\\Tools\\tool_Debug.txt"},
    {L"\\\\?\\UNC\\server\\share\\tool_Debug.txt", L"\\??\\UNC\\server\\share\\tool_Debug.txt"},
    {L"\\\\.\\C:\\tool_Debug.txt", L"\\??\\C:\\tool_Debug.txt"},
    // Not full paths.
    {L"tool_Debug.txt", L""},
    {L"C:tool_Debug.txt", L""},
    {L"\\Tools\\tool_Debug.txt", L""},
    {L"\\\\server", L""},
    {L"", L""},
};

TEST(ReportFilesNative, FullPathsTakeTheNativePrefix)
{
    for (const NativeCase& c : NATIVE_CASES) {
        wchar_t native[NATIVE_PATH_LENGTH] = L"unchanged";
        EXPECT_EQ(c.nativePath[0] ? 1 : 0, NativePathFrom(c.fullPath, native, NATIVE_PATH_LENGTH)) << c.fullPath;
        EXPECT_STREQ(c.nativePath, native) << c.fullPath;
    }
}

TEST(ReportFilesNative, APathThatDoesNotFitHasNone)
{
    wchar_t native[16];
    EXPECT_EQ(1, NativePathFrom(L"C:\\abcdefgh", native, 16));  // 15 units and the terminator
    EXPECT_STREQ(L"\\??\\C:\\abcdefgh", native);
    EXPECT_EQ(0, NativePathFrom(L"C:\\abcdefghi", native, 16));
    EXPECT_STREQ(L"", native);
}

struct PlacesCase
{
    const wchar_t* reportBase;
    const wchar_t* tempBase;
    const wchar_t* path[ReportFilePlaces::COUNT];
};

const PlacesCase PLACES_CASES[] = {
    {L"C:\\Apps\\tool",
     L"C:\\Users\\u\\Temp\\tool",
     {L"C:\\Apps\\tool_Debug.txt", L"C:\\Users\\u\\Temp\\tool_Debug.txt"}},
    // Made full the way the system makes a DOS path full.
    {L"C:\\Apps\\old\\..\\tool", L"C:/Temp/./tool", {L"C:\\Apps\\tool_Debug.txt", L"C:\\Temp\\tool_Debug.txt"}},
    {L"\\\\server\\share\\tool", L"C:\\T\\tool", {L"\\\\server\\share\\tool_Debug.txt", L"C:\\T\\tool_Debug.txt"}},
};

TEST(ReportFilesPlaces, BothPlacesAreNamedInFullAndNatively)
{
    for (const PlacesCase& c : PLACES_CASES) {
        static ReportFilePlaces places;
        PrepareReportFile(c.reportBase, c.tempBase, L"_Debug.txt", places);
        for (int place = 0; place < ReportFilePlaces::COUNT; ++place) {
            EXPECT_STREQ(c.path[place], places.path[place]) << c.reportBase;
            wchar_t native[NATIVE_PATH_LENGTH];
            ASSERT_EQ(1, NativePathFrom(c.path[place], native, NATIVE_PATH_LENGTH));
            EXPECT_STREQ(native, places.nativePath[place]) << c.reportBase;
        }
    }
}

TEST(ReportFilesPlaces, APathTooLongForItsPlaceLeavesItToTheTemporaryFolder)
{
    static ReportFilePlaces places;
    std::wstring tooLong = L"C:\\" + std::wstring(REPORT_PATH_LENGTH, L'a');
    PrepareReportFile(tooLong.c_str(), L"C:\\T\\tool", L"_Debug.txt", places);
    EXPECT_STREQ(L"", places.path[0]);
    EXPECT_STREQ(L"", places.nativePath[0]);
    EXPECT_STREQ(L"C:\\T\\tool_Debug.txt", places.path[1]);
    EXPECT_STREQ(L"\\??\\C:\\T\\tool_Debug.txt", places.nativePath[1]);
}

TEST(ReportFilesPlaces, ABaseWithoutFolderLiesInTheCurrentFolder)
{
    static ReportFilePlaces places;
    wchar_t current[MAX_PATH];
    ASSERT_NE(0u, GetCurrentDirectoryW(MAX_PATH, current));
    std::wstring expected = current;
    if (expected.back() != L'\\')
        expected += L'\\';
    expected += L"MiniDump_Debug.dmp";
    PrepareReportFile(L"MiniDump", L"C:\\T\\MiniDump", L"_Debug.dmp", places);
    EXPECT_EQ(expected, places.path[0]);
}

// Creates the prepared file and writes to it while another thread holds the process heap: any
// allocation from that heap on the way would wait for it.
class HeapHolder
{
public:
    HeapHolder()
        : held(CreateEventW(nullptr, TRUE, FALSE, nullptr)), release(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          thread(CreateThread(nullptr, 0, &HeapHolder::Hold, this, 0, nullptr))
    {
    }
    ~HeapHolder()
    {
        Release();
        WaitForSingleObject(thread, 10000);
        CloseHandle(thread);
        CloseHandle(held);
        CloseHandle(release);
    }
    bool WaitHeld() { return WaitForSingleObject(held, 10000) == WAIT_OBJECT_0; }
    void Release() { SetEvent(release); }

private:
    static DWORD WINAPI Hold(void* self)
    {
        HeapHolder* holder = static_cast<HeapHolder*>(self);
        HeapLock(GetProcessHeap());
        SetEvent(holder->held);
        WaitForSingleObject(holder->release, INFINITE);
        HeapUnlock(GetProcessHeap());
        return 0;
    }
    HANDLE held;
    HANDLE release;
    HANDLE thread;
};

struct CreationRequest
{
    const ReportFilePlaces* places;
    wchar_t path[REPORT_PATH_LENGTH];
    HANDLE running;
    HANDLE start;
    HANDLE finished;
    volatile LONG written;
};

// Waits for the heap to be held, then creates and writes; sets `finished` before the thread's end,
// which needs the heap.
DWORD WINAPI CreateAndWrite(void* context)
{
    CreationRequest* request = static_cast<CreationRequest*>(context);
    SetEvent(request->running);
    WaitForSingleObject(request->start, INFINITE);
    HANDLE file = CreateReportFile(*request->places, request->path);
    static const char TEXT[] = "Access Violation\r\n";
    DWORD written = 0;
    if (file != INVALID_HANDLE_VALUE && WriteFile(file, TEXT, sizeof(TEXT) - 1, &written, nullptr) &&
        written == sizeof(TEXT) - 1)
        request->written = 1;
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    SetEvent(request->finished);
    return 0;
}

TEST(ReportFilesCreation, NeedsNothingFromTheProcessHeap)
{
    std::wstring folder = FreshDeepRunFolder(L"heap-held", L"Ordner mit \u00DCmlaut \u65E5\u672C", 200);
    std::wstring base = folder + L"\\tool";
    static ReportFilePlaces places;
    PrepareReportFile(base.c_str(), L"C:\\no-such-folder\\tool", L"_Debug.txt", places);
    static CreationRequest request;
    request.places = &places;
    request.path[0] = 0;
    request.running = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    request.start = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    request.finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    request.written = 0;
    // The creating thread is running before the heap is held: a thread's start takes from the heap
    // (CreateThread returns before the thread has started).
    HANDLE creator = CreateThread(nullptr, 0, CreateAndWrite, &request, 0, nullptr);
    ASSERT_NE(nullptr, creator);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(request.running, 10000));
    DWORD finishedWait = WAIT_FAILED;
    bool held = false;
    {
        HeapHolder holder;
        held = holder.WaitHeld();
        if (held) {
            SetEvent(request.start);
            finishedWait = WaitForSingleObject(request.finished, 10000);
        }
    }
    SetEvent(request.start);
    WaitForSingleObject(creator, 10000);
    CloseHandle(creator);
    CloseHandle(request.running);
    CloseHandle(request.start);
    CloseHandle(request.finished);
    ASSERT_TRUE(held);
    EXPECT_EQ(WAIT_OBJECT_0, finishedWait) << "the creation waited for the process heap";
    EXPECT_EQ(1, request.written);
    EXPECT_EQ(base + L"_Debug.txt", request.path);
    EXPECT_EQ("Access Violation\r\n", ReadFileBytes(base + L"_Debug.txt"));
    if (!HasFailure())
        testsupport::DeleteTree(DeepRunRoot(L"heap-held"));
}

TEST(ReportFilesCreation, AFolderInTheWayOfTheFirstPlaceSendsTheFileToTheSecond)
{
    std::wstring folder = FreshDeepRunFolder(L"second-place", L"Ordner mit \u00DCmlaut", 120);
    std::wstring temp = folder + L"\\temp";
    CreateDirectoryW(temp.c_str(), nullptr);
    CreateDirectoryW((folder + L"\\tool_Debug.txt").c_str(), nullptr);
    static ReportFilePlaces places;
    PrepareReportFile((folder + L"\\tool").c_str(), (temp + L"\\tool").c_str(), L"_Debug.txt", places);
    wchar_t path[REPORT_PATH_LENGTH];
    HANDLE file = CreateReportFile(places, path);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    CloseHandle(file);
    EXPECT_EQ(temp + L"\\tool_Debug.txt", path);
    EXPECT_TRUE(FileExists(temp + L"\\tool_Debug.txt"));

    // Neither place: no file, and the last place tried.
    RemoveDirectoryW((folder + L"\\tool_Debug.txt").c_str());
    DeleteFileW((temp + L"\\tool_Debug.txt").c_str());
    CreateDirectoryW((folder + L"\\tool_Debug.txt").c_str(), nullptr);
    CreateDirectoryW((temp + L"\\tool_Debug.txt").c_str(), nullptr);
    EXPECT_EQ(INVALID_HANDLE_VALUE, CreateReportFile(places, path));
    EXPECT_EQ(temp + L"\\tool_Debug.txt", path);
    if (!HasFailure())
        testsupport::DeleteTree(DeepRunRoot(L"second-place"));
}

}  // namespace
