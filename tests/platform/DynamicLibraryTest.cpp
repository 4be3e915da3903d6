// Loading system libraries at run time without the system's error dialogs.
#include "platform/DynamicLibrary.h"

#include <gtest/gtest.h>

namespace {

BOOL CALLBACK CountWindow(HWND, LPARAM count)
{
    ++*reinterpret_cast<int*>(count);
    return TRUE;
}

int WindowsOfThisThread()
{
    int count = 0;
    EnumThreadWindows(GetCurrentThreadId(), CountWindow, reinterpret_cast<LPARAM>(&count));
    return count;
}

TEST(DynamicLibrary, MissingLibraryFailsQuietlyAndRestoresTheErrorMode)
{
    UINT before = SetErrorMode(0);
    int windowsBefore = WindowsOfThisThread();

    DynamicLibrary library;
    EXPECT_EQ(0, library.Load(L"veromark_no_such_library.dll"));
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_EQ(nullptr, library.GetEntry("DllMain"));

    EXPECT_EQ(windowsBefore, WindowsOfThisThread()) << "a message box appeared";
    EXPECT_EQ(0u, SetErrorMode(before)) << "the error mode was not restored";
}

TEST(DynamicLibrary, EntryPointsOfALoadedLibrary)
{
    DynamicLibrary library;
    EXPECT_EQ(nullptr, library.GetEntry("GetTickCount"));
    ASSERT_EQ(1, library.Load(L"kernel32.dll"));
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetTickCount")),
              reinterpret_cast<void*>(library.GetEntry("GetTickCount")));
    EXPECT_EQ(nullptr, library.GetEntry("VeromarkNoSuchFunction"));
    EXPECT_EQ(1, library.Unload());
    EXPECT_EQ(nullptr, library.GetEntry("GetTickCount"));
    EXPECT_EQ(1, library.Unload());
}

TEST(DynamicLibrary, LoadingASecondLibraryFreesTheFirst)
{
    // A library the test program does not otherwise use, so its reference count is ours alone.
    ASSERT_EQ(nullptr, GetModuleHandleW(L"msimg32.dll"));
    DynamicLibrary library;
    ASSERT_EQ(1, library.Load(L"msimg32.dll"));
    EXPECT_NE(nullptr, GetModuleHandleW(L"msimg32.dll"));
    ASSERT_EQ(1, library.Load(L"kernel32.dll"));
    EXPECT_EQ(nullptr, GetModuleHandleW(L"msimg32.dll"));
}

}  // namespace
