#include "support/WineApp.h"

#include "support/Pixels.h"

#include <commctrl.h>
#include <stdio.h>

namespace testsupport {

std::wstring Environment(const wchar_t* name)
{
    wchar_t value[2048];
    DWORD length = GetEnvironmentVariableW(name, value, ARRAYSIZE(value));
    if (length == 0 || length >= ARRAYSIZE(value))
        return std::wstring();
    return std::wstring(value, length);
}

std::string ReadWholeFile(const std::wstring& path)
{
    std::string bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    char chunk[65536];
    DWORD got = 0;
    while (ReadFile(file, chunk, sizeof(chunk), &got, nullptr) && got > 0)
        bytes.append(chunk, got);
    CloseHandle(file);
    return bytes;
}

std::wstring ProductExePath() { return Environment(L"VEROMARK_EXE"); }
std::wstring BuildDirPath() { return Environment(L"VEROMARK_BUILD_DIR"); }
std::wstring SourceDirPath() { return Environment(L"VEROMARK_SOURCE_DIR"); }

std::wstring UnixPath(const std::wstring& windowsPath)
{
    // Wine's own conversion knows every drive of the prefix (the temporary folder is on C:).
    typedef char*(CDECL * UnixFileName)(const wchar_t*);
    UnixFileName convert = reinterpret_cast<UnixFileName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (char* unix = convert ? convert(windowsPath.c_str()) : nullptr) {
        std::wstring path;
        int length = MultiByteToWideChar(CP_UTF8, 0, unix, -1, nullptr, 0);
        if (length > 1) {
            path.resize(static_cast<size_t>(length - 1));
            MultiByteToWideChar(CP_UTF8, 0, unix, -1, &path[0], length);
        }
        HeapFree(GetProcessHeap(), 0, unix);
        if (!path.empty())
            return path;
    }
    // Elsewhere: a path of the Z: drive, the Unix root.
    std::wstring path = windowsPath.size() >= 2 && windowsPath[1] == L':' ? windowsPath.substr(2) : windowsPath;
    for (wchar_t& ch : path)
        if (ch == L'\\')
            ch = L'/';
    return path;
}

std::string RunUnixTool(const std::wstring& program, const std::vector<std::wstring>& arguments,
                        const std::wstring& output, DWORD timeoutMs)
{
    DeleteFileW(output.c_str());
    std::wstring command = L"\"" + SourceDirPath() + L"\\tests\\support\\unix-output\" \"" + UnixPath(output) +
                           L"\" \"" + program + L"\"";
    for (const std::wstring& argument : arguments)
        command += L" \"" + argument + L"\"";
    STARTUPINFOW startup = {sizeof(startup)};
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return std::string();
    if (process.hProcess)
        CloseHandle(process.hProcess);
    if (process.hThread)
        CloseHandle(process.hThread);
    // The file appears, whole, when the tool has ended.
    if (!WaitUntil([&] { return GetFileAttributesW(output.c_str()) != INVALID_FILE_ATTRIBUTES; }, timeoutMs))
        return std::string();
    return ReadWholeFile(output);
}

void PumpMessages()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs, DWORD stepMs)
{
    DWORD start = GetTickCount();
    for (;;) {
        if (condition())
            return true;
        if (GetTickCount() - start >= timeoutMs)
            return condition();
        PumpMessages();
        Sleep(stepMs);
    }
}

bool RoundTrip(HWND window, DWORD timeoutMs)
{
    DWORD_PTR ignored = 0;
    return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, timeoutMs, &ignored) != 0;
}

ChildProcess::~ChildProcess() { Terminate(); }

void ShowChildOutput(const std::wstring& path)
{
    std::string text = ReadWholeFile(path);
    const std::string mark = "[  SKIPPED ]";
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at))
        text.replace(at, mark.size(), "[child skip]");
    fwrite(text.data(), 1, text.size(), stdout);
    fflush(stdout);
}

bool ChildProcess::Start(const std::wstring& exe, const std::wstring& arguments)
{
    Terminate();
    std::wstring commandLine = L"\"" + exe + L"\"";
    if (!arguments.empty())
        commandLine += L" " + arguments;
    STARTUPINFOW startup = {sizeof(startup)};
    std::vector<wchar_t> mutableLine(commandLine.begin(), commandLine.end());
    mutableLine.push_back(0);
    // A copy of this test program (a case run in a child) writes into a file of its own, shown
    // with this test's output when it has ended.
    HANDLE output = INVALID_HANDLE_VALUE;
    if (_wcsicmp(exe.c_str(), TestExePath().c_str()) == 0) {
        wchar_t folder[MAX_PATH] = {}, path[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, folder);
        GetTempFileNameW(folder, L"tcc", 0, path);
        SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
        output = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, CREATE_ALWAYS, 0,
                             nullptr);
        if (output != INVALID_HANDLE_VALUE) {
            outputPath = path;
            startup.dwFlags = STARTF_USESTDHANDLES;
            startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
            startup.hStdOutput = output;
            startup.hStdError = output;
        }
    }
    bool started = CreateProcessW(exe.c_str(), mutableLine.data(), nullptr, nullptr, output != INVALID_HANDLE_VALUE, 0,
                                  nullptr, nullptr, &startup, &info) != FALSE;
    if (output != INVALID_HANDLE_VALUE)
        CloseHandle(output);
    if (!started)
        ShowOutput();
    return started;
}

void ChildProcess::ShowOutput()
{
    if (outputPath.empty())
        return;
    ShowChildOutput(outputPath);
    DeleteFileW(outputPath.c_str());
    outputPath.clear();
}

HWND ChildProcess::WaitForWindow(const std::wstring& title, DWORD timeoutMs)
{
    HWND found = nullptr;
    WaitUntil(
        [&] {
            for (HWND window : TopLevelWindowsOf(info.dwProcessId)) {
                if (IsWindowVisible(window) && (title.empty() || WindowText(window) == title)) {
                    found = window;
                    return true;
                }
            }
            return WaitForSingleObject(info.hProcess, 0) == WAIT_OBJECT_0;
        },
        timeoutMs);
    return found;
}

DWORD ChildProcess::WaitForExit(DWORD timeoutMs)
{
    if (!info.hProcess)
        return STILL_ACTIVE;
    WaitUntil([&] { return WaitForSingleObject(info.hProcess, 0) == WAIT_OBJECT_0; }, timeoutMs);
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(info.hProcess, &code);
    if (code != STILL_ACTIVE)
        ShowOutput();
    return code;
}

void ChildProcess::Terminate()
{
    if (info.hProcess) {
        if (WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(info.hProcess, 1);
            WaitForSingleObject(info.hProcess, 5000);
        }
        CloseHandle(info.hProcess);
        CloseHandle(info.hThread);
    }
    info = PROCESS_INFORMATION{};
    ShowOutput();
}

namespace {

BOOL CALLBACK CollectWindow(HWND window, LPARAM data)
{
    reinterpret_cast<std::vector<HWND>*>(data)->push_back(window);
    return TRUE;
}

}  // namespace

std::vector<HWND> TopLevelWindows()
{
    std::vector<HWND> windows;
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

std::vector<HWND> ChildWindowsOf(HWND parent)
{
    std::vector<HWND> windows;
    EnumChildWindows(parent, CollectWindow, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

std::vector<HWND> ShellBalloons(DWORD programProcess)
{
    std::vector<HWND> balloons;
    for (HWND window : TopLevelWindows()) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process != programProcess && IsWindowVisible(window) && ClassName(window) == L"tooltips_class32")
            balloons.push_back(window);
    }
    return balloons;
}

std::vector<HWND> TopLevelWindowsOf(DWORD processId)
{
    std::vector<HWND> windows;
    for (HWND window : TopLevelWindows()) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == processId)
            windows.push_back(window);
    }
    return windows;
}

std::wstring WindowText(HWND window)
{
    wchar_t text[1024] = {};
    // WM_GETTEXT works across processes (the system marshals it), unlike reading control memory.
    SendMessageTimeoutW(window, WM_GETTEXT, ARRAYSIZE(text), reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000,
                        nullptr);
    return text;
}

std::wstring ClassName(HWND window)
{
    wchar_t name[256] = {};
    GetClassNameW(window, name, ARRAYSIZE(name));
    return name;
}

std::wstring ControlText(HWND dialog, int id)
{
    HWND control = GetDlgItem(dialog, id);
    return control ? WindowText(control) : std::wstring();
}

bool RemoteTabItem(HWND tabControl, int index, std::wstring& text, RECT& rect)
{
    DWORD processId = 0;
    GetWindowThreadProcessId(tabControl, &processId);
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
    if (!process)
        return false;
    struct Lent
    {
        TCITEMW item;
        RECT rect;
        wchar_t text[256];
    };
    bool ok = false;
    Lent* remote = static_cast<Lent*>(VirtualAllocEx(process, nullptr, sizeof(Lent), MEM_COMMIT, PAGE_READWRITE));
    if (remote) {
        Lent local = {};
        local.item.mask = TCIF_TEXT;
        local.item.pszText = remote->text;
        local.item.cchTextMax = ARRAYSIZE(local.text);
        DWORD_PTR gotItem = 0, gotRect = 0;
        SIZE_T moved = 0;
        ok = WriteProcessMemory(process, remote, &local, sizeof(local), &moved) &&
             SendMessageTimeoutW(tabControl, TCM_GETITEMW, index, reinterpret_cast<LPARAM>(&remote->item),
                                 SMTO_ABORTIFHUNG, 5000, &gotItem) &&
             gotItem &&
             SendMessageTimeoutW(tabControl, TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&remote->rect),
                                 SMTO_ABORTIFHUNG, 5000, &gotRect) &&
             gotRect && ReadProcessMemory(process, remote, &local, sizeof(local), &moved);
        if (ok) {
            local.text[ARRAYSIZE(local.text) - 1] = 0;
            text = local.text;
            rect = local.rect;
        }
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    }
    CloseHandle(process);
    return ok;
}

void DeleteTree(const std::wstring& folder)
{
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = found.cFileName;
            if (name == L"." || name == L"..")
                continue;
            std::wstring path = folder + L"\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                DeleteTree(path);
            else
                DeleteFileW(path.c_str());
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
}

unsigned long Crc32(const unsigned char* data, size_t length, unsigned long crc)
{
    static unsigned long table[256];
    static bool ready = false;
    if (!ready) {
        for (unsigned long n = 0; n < 256; ++n) {
            unsigned long c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320UL ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        ready = true;
    }
    crc ^= 0xFFFFFFFFUL;
    for (size_t i = 0; i < length; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFUL;
}

namespace {

void PutBig32(std::vector<unsigned char>& out, unsigned long v)
{
    out.push_back((v >> 24) & 0xFF);
    out.push_back((v >> 16) & 0xFF);
    out.push_back((v >> 8) & 0xFF);
    out.push_back(v & 0xFF);
}

void PutChunk(std::vector<unsigned char>& out, const char* type, const std::vector<unsigned char>& data)
{
    PutBig32(out, static_cast<unsigned long>(data.size()));
    std::vector<unsigned char> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    PutBig32(out, Crc32(body.data(), body.size()));
}

}  // namespace

bool WritePng(const std::wstring& path, int width, int height, const std::vector<unsigned char>& rgb)
{
    std::vector<unsigned char> raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // filter: none
        raw.insert(raw.end(), rgb.begin() + static_cast<size_t>(y) * width * 3,
                   rgb.begin() + static_cast<size_t>(y + 1) * width * 3);
    }
    std::vector<unsigned char> z = {0x78, 0x01};
    for (size_t pos = 0; pos < raw.size() || pos == 0;) {
        size_t n = raw.size() - pos > 65535 ? 65535 : raw.size() - pos;
        bool last = pos + n >= raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(n & 0xFF);
        z.push_back((n >> 8) & 0xFF);
        z.push_back(~n & 0xFF);
        z.push_back((~n >> 8) & 0xFF);
        z.insert(z.end(), raw.begin() + pos, raw.begin() + pos + n);
        pos += n;
        if (last)
            break;
    }
    unsigned long a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    PutBig32(z, (b << 16) | a);

    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<unsigned char> header;
    PutBig32(header, width);
    PutBig32(header, height);
    header.insert(header.end(), {8, 2, 0, 0, 0});
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", z);
    PutChunk(png, "IEND", {});

    FILE* file = _wfopen(path.c_str(), L"wb");
    if (!file)
        return false;
    bool ok = fwrite(png.data(), 1, png.size(), file) == png.size();
    return fclose(file) == 0 && ok;
}

std::wstring SaveScreenshot(HWND window, const std::wstring& name)
{
    RECT area = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (window)
        GetWindowRect(window, &area);
    int width = area.right - area.left, height = area.bottom - area.top;
    if (width <= 0 || height <= 0)
        return std::wstring();

    DibSurface surface(width, height);
    surface.CopyScreen(area.left, area.top);
    return surface.Valid() ? SaveBgraAsScreenshot(surface.Bits(), width, height, name) : std::wstring();
}

std::wstring SaveBgraAsScreenshot(const void* bgra, int width, int height, const std::wstring& name)
{
    std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
    const unsigned char* source = static_cast<const unsigned char*>(bgra);
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
        rgb[i * 3 + 0] = source[i * 4 + 2];
        rgb[i * 3 + 1] = source[i * 4 + 1];
        rgb[i * 3 + 2] = source[i * 4 + 0];
    }
    std::wstring folder = BuildDirPath() + L"\\screenshots";
    CreateDirectoryW(folder.c_str(), nullptr);
    std::wstring path = folder + L"\\" + name + L".png";
    return WritePng(path, width, height, rgb) ? path : std::wstring();
}

std::wstring TestExePath()
{
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::wstring(path, n < MAX_PATH ? n : 0);
}

std::wstring TempFolder()
{
    wchar_t folder[MAX_PATH];
    DWORD n = GetTempPathW(MAX_PATH, folder);
    return std::wstring(folder, n < MAX_PATH ? n : 0);
}

bool WriteWholeFile(const std::wstring& path, const std::string& content)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    BOOL ok = content.empty() || WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == content.size();
}

MarkerScript::MarkerScript(const std::wstring& scriptPath) : script(scriptPath), marker(scriptPath + L".marker")
{
    DeleteFileW(marker.c_str());
    char narrow[MAX_PATH * 2] = {};
    WideCharToMultiByte(CP_ACP, 0, marker.c_str(), -1, narrow, sizeof(narrow), nullptr, nullptr);
    written = WriteWholeFile(script, std::string("@echo opened> \"") + narrow + "\"\r\n");
}

MarkerScript::~MarkerScript()
{
    // The interpreter may still be finishing; give it a moment to let go of the files.
    WaitUntil([this] { return DeleteFileW(script.c_str()) != 0 || GetLastError() == ERROR_FILE_NOT_FOUND; }, 3000, 50);
    WaitUntil([this] { return DeleteFileW(marker.c_str()) != 0 || GetLastError() == ERROR_FILE_NOT_FOUND; }, 3000, 50);
}

bool MarkerScript::MarkerAppears(DWORD timeoutMs) const
{
    return WaitUntil([this] { return GetFileAttributesW(marker.c_str()) != INVALID_FILE_ATTRIBUTES; }, timeoutMs, 50);
}

}  // namespace testsupport
