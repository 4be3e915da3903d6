// The shipped program (stripped of its debug information) crashes inside its own code: its debug
// report names the program's frames by module and offset, the frame-pointer walk goes from the
// faulting function to its caller, and tools/symbolize turns every such line back into a function
// and a source line with the debug file of the same build.
#include "release/ReleaseFiles.h"
#include "support/TestRegistry.h"
#include "support/WineApp.h"

#include <gtest/gtest.h>
#include <tlhelp32.h>

#include <ctype.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testsupport::ReadWholeFile;
using testsupport::RunUnixTool;
using testsupport::UnixPath;

const wchar_t SETTINGS_KEY[] = L"Software\\VeromarkNetwork\\Corvina";

// Whether a report line names a place as the program's module and an offset
// ("veromark4gutility@0x11E8A": the module name as the system's symbol handler gives it).
bool HasModuleOffset(const std::string& line)
{
    std::string lower = line;
    for (char& c : lower)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return lower.find("veromark4gutility@0x") != std::string::npos;
}

// The lines of `text` from the one after `start` up to the first empty one.
std::vector<std::string> SectionLines(const std::string& text, const std::string& start)
{
    std::vector<std::string> lines;
    size_t at = text.find(start);
    if (at == std::string::npos)
        return lines;
    std::istringstream in(text.substr(at + start.size()));
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line[line.size() - 1] == '\r')
            line.erase(line.size() - 1);
        if (line.empty())
            break;
        lines.push_back(line);
    }
    return lines;
}

unsigned long Get32(const std::string& bytes, size_t at)
{
    unsigned long value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | (at + i < bytes.size() ? static_cast<unsigned char>(bytes[at + i]) : 0);
    return value;
}

// The address a function of the program has in a process that runs `exe`: its address in the
// linked image (the symbol table of the unstripped build, read with nm) moved by where the image
// was loaded. 0 when it cannot be found.
UINT_PTR FunctionAddressIn(DWORD processId, const std::wstring& exe, const std::string& mangledName,
                           const std::wstring& scratch)
{
    std::string symbols = RunUnixTool(L"i686-w64-mingw32-nm", {UnixPath(testsupport::ProductExePath())}, scratch,
                                      60000);
    std::istringstream lines(symbols);
    std::string line;
    unsigned long linked = 0;
    while (std::getline(lines, line))
        if (line.size() > 11 && line.substr(8, 3) == " T " && line.substr(11) == mangledName)
            linked = strtoul(line.substr(0, 8).c_str(), nullptr, 16);
    std::string image = ReadWholeFile(exe);
    unsigned long imageBase = Get32(image, Get32(image, 0x3C) + 0x34);
    UINT_PTR loaded = 0;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, processId);
    if (snapshot != INVALID_HANDLE_VALUE) {
        MODULEENTRY32W module = {sizeof(module)};
        if (Module32FirstW(snapshot, &module))
            loaded = reinterpret_cast<UINT_PTR>(module.modBaseAddr);
        CloseHandle(snapshot);
    }
    return linked && imageBase && loaded ? loaded + (linked - imageBase) : 0;
}

TEST(ShippedCrash, TheReportOfTheStrippedProgramIsTurnedBackIntoFunctionsAndLines)
{
    // No problem report window: the report stays beside the program and the system ends it.
    testsupport::ChangedValue setting(HKEY_CURRENT_USER, SETTINGS_KEY, L"ReportServer");
    ASSERT_TRUE(setting.SetText(L""));
    std::wstring folder = testsupport::BuildDirPath() + L"\\crash-runs";
    CreateDirectoryW(folder.c_str(), nullptr);
    folder += L"\\shipped";
    testsupport::DeleteTree(folder);
    CreateDirectoryW(folder.c_str(), nullptr);
    std::wstring exe = folder + L"\\Veromark4GUtility.exe";
    ASSERT_TRUE(CopyFileW(release::ShippedProgram().c_str(), exe.c_str(), FALSE));

    testsupport::ChildProcess product;
    ASSERT_TRUE(product.Start(exe));
    HWND main = product.WaitForWindow(L"", 20000);
    ASSERT_NE(nullptr, main) << "the shipped program shows no window";
    // A thread of the program started in its own text comparison with a text at an address where
    // nothing is: CompareNoCaseAscii calls CompareNoCaseAsciiN, which faults reading it, two of
    // the program's frames deep.
    UINT_PTR compare = FunctionAddressIn(product.Id(), exe, "__Z18CompareNoCaseAsciiPKwS0_", folder + L"\\nm.txt");
    ASSERT_NE(0u, compare) << "CompareNoCaseAscii is not in the program's symbol table";
    HANDLE fault = CreateRemoteThread(product.Handle(), nullptr, 0, reinterpret_cast<LPTHREAD_START_ROUTINE>(compare),
                                      reinterpret_cast<void*>(static_cast<UINT_PTR>(0x10)), 0, nullptr);
    ASSERT_NE(nullptr, fault);
    CloseHandle(fault);
    ASSERT_EQ(0xC0000005u, product.WaitForExit(30000)) << "the program did not end with its exception";

    std::wstring reportPath = folder + L"\\Veromark4GUtility_Debug.txt";
    std::string report = ReadWholeFile(reportPath);
    ASSERT_FALSE(report.empty()) << "no debug report beside the program";
    EXPECT_EQ(0u, report.find("Access Violation [0xC0000005]")) << report.substr(0, 200);
    // The frame-pointer walk of the faulting thread: the program's frames by module and offset
    // (there are no names to give), more than one of them, from the fault to the message loop.
    std::vector<std::string> stack = SectionLines(report, "\r\nStack:\r\n");
    ASSERT_FALSE(stack.empty()) << report;
    size_t ownFrames = 0;
    for (const std::string& line : stack)
        ownFrames += HasModuleOffset(line);
    EXPECT_GE(ownFrames, 2u) << report;

    std::wstring output = folder + L"\\symbolized.txt";
    std::string named = RunUnixTool(UnixPath(testsupport::SourceDirPath() + L"\\tools\\symbolize"),
                                    {UnixPath(reportPath), UnixPath(release::DebugFile())}, output, 60000);
    ASSERT_FALSE(named.empty()) << "tools/symbolize did not end";
    EXPECT_NE(std::string::npos, named.find("\nexit 0\n")) << named;
    // Every line with a module offset now ends in "[<function> at <file>:<line>]", a function
    // and a line of the program's own sources.
    std::vector<std::string> namedStack = SectionLines(named, "\nStack:\n");
    ASSERT_EQ(stack.size(), namedStack.size()) << named;
    std::vector<std::string> functions;
    for (size_t i = 0; i < stack.size(); ++i) {
        EXPECT_EQ(0u, namedStack[i].find(stack[i])) << namedStack[i];
        if (!HasModuleOffset(stack[i]))
            continue;
        size_t open = namedStack[i].find("  [", stack[i].size());
        ASSERT_NE(std::string::npos, open) << namedStack[i];
        std::string name = namedStack[i].substr(open + 3);
        EXPECT_EQ(std::string::npos, name.find("??")) << namedStack[i];
        EXPECT_NE(std::string::npos, name.find(".cpp:")) << namedStack[i];
        functions.push_back(name);
    }
    // The walk from the fault: the comparison that read the text, then the function that called it.
    ASSERT_GE(functions.size(), 2u) << named;
    EXPECT_EQ(0u,
              functions[0].find("CompareNoCaseAsciiN(wchar_t const*, wchar_t const*, unsigned int) at WString.cpp:"))
        << functions[0];
    EXPECT_EQ(0u, functions[1].find("CompareNoCaseAscii(wchar_t const*, wchar_t const*) at WString.cpp:"))
        << functions[1];
    // The thread list names the faulting thread's start the same way.
    EXPECT_NE(std::string::npos, named.find("[CompareNoCaseAscii(wchar_t const*, wchar_t const*) at WString.cpp:"))
        << named;
    DeleteFileW(reportPath.c_str());
    DeleteFileW((folder + L"\\Veromark4GUtility_Debug.dmp").c_str());
}

}  // namespace
