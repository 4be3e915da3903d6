#include "Scenario.h"

#include <algorithm>
#include <map>
#include <wchar.h>

extern HMODULE g_module;

namespace scenario {
namespace {

// One lock across processes: the program and a test may both use the file.
class FileLock
{
public:
    FileLock() : mutex(CreateMutexW(nullptr, FALSE, L"Local\\VeromarkMbnSimScenario"))
    {
        if (mutex)
            WaitForSingleObject(mutex, 5000);
    }
    ~FileLock()
    {
        if (mutex) {
            ReleaseMutex(mutex);
            CloseHandle(mutex);
        }
    }

private:
    HANDLE mutex;
};

bool StartsWithNoCase(const std::wstring& text, const wchar_t* prefix)
{
    size_t n = wcslen(prefix);
    return text.size() >= n && _wcsnicmp(text.c_str(), prefix, n) == 0;
}

// Cuts spaces and tabs only, not line ends. For "  a b " the kept range runs from index 2 to 4, so
// substr(2, 3) gives "a b"; a text of nothing but blanks gives an empty string.
std::wstring Trim(const std::wstring& text)
{
    size_t b = text.find_first_not_of(L" \t");
    if (b == std::wstring::npos)
        return std::wstring();
    size_t e = text.find_last_not_of(L" \t");
    return text.substr(b, e - b + 1);
}

bool ListContains(const std::wstring& list, const wchar_t* name)
{
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find_first_of(L", ", start);
        if (end == std::wstring::npos)
            end = list.size();
        std::wstring item = Trim(list.substr(start, end - start));
        if (!item.empty() && _wcsicmp(item.c_str(), name) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// The file's size and last-write time, and whether it has stood long enough to be trusted.
struct Stamp
{
    std::wstring path;
    ULONGLONG size = 0;
    ULONGLONG lastWrite = 0;
    // Stays false for a file that cannot be queried, so nothing read while it is missing gets
    // cached.
    bool trusted = false;
};

Stamp StampOf(const std::wstring& path)
{
    const ULONGLONG settleTime = 200 * 10000ull;  // 200 ms in file-time units
    Stamp result;
    result.path = path;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return result;
    // The cast comes before the shift because a 32-bit value cannot be shifted by 32.
    result.size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    result.lastWrite = (static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                       data.ftLastWriteTime.dwLowDateTime;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULONGLONG nowValue = (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    // A last-write time ahead of the present, as after the clock was set back, also counts as
    // unsettled.
    result.trusted = nowValue > result.lastWrite + settleTime;
    return result;
}

// What was read from the file, kept while the file stays as it was: parsing the whole file on
// every COM call made the refresh-heavy tests spend most of their time in the stand-in. Tests may
// rewrite the file at any moment, so each read first compares the file's size and last-write
// time; a file written in the last moments is always read again, because two writes within one
// tick of the file system's clock can leave both unchanged.
class ReadCache
{
public:
    ReadCache() { InitializeCriticalSection(&lock); }
    ~ReadCache() { DeleteCriticalSection(&lock); }

    bool Find(const std::wstring& path, const std::wstring& key, std::wstring& value)
    {
        Stamp now = StampOf(path);
        EnterCriticalSection(&lock);
        if (!now.trusted || !stamp.trusted || now.path != stamp.path || now.size != stamp.size ||
            now.lastWrite != stamp.lastWrite) {
            values.clear();
            stamp = now;
        }
        auto found = now.trusted ? values.find(key) : values.end();
        bool hit = found != values.end();
        if (hit)
            value = found->second;
        LeaveCriticalSection(&lock);
        return hit;
    }

    // Stores a value read after the Find that missed; the stamp taken there still guards it.
    void Store(const std::wstring& key, const std::wstring& value)
    {
        EnterCriticalSection(&lock);
        // A value read from a file that has not settled is dropped here, so the next Read goes to
        // the file again.
        if (stamp.trusted)
            values[key] = value;
        LeaveCriticalSection(&lock);
    }

private:
    CRITICAL_SECTION lock;
    Stamp stamp;
    std::map<std::wstring, std::wstring> values;
};

ReadCache& Cache()
{
    static ReadCache cache;
    return cache;
}

// The separators keep the parts from running together: section "ab" with key "c" differs from
// section "a" with key "bc". The fallback belongs to the key because an absent entry is cached as
// its fallback, and two callers may pass different ones. The kind keeps the list of section names
// apart from single values.
std::wstring CacheKey(const wchar_t* kind, const std::wstring& section, const wchar_t* key, const wchar_t* fallback)
{
    std::wstring result(kind);
    result += L'\x1';
    result += section;
    result += L'\x1';
    result += key;
    result += L'\x1';
    result += fallback;
    return result;
}

// "C:\sim\scenario.ini" gives "C:\sim"; a bare file name gives ".", the current directory.
std::wstring Folder(const std::wstring& path)
{
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
}

// The name Path() gave last, to tell the watch when it changes.
class LastPath
{
public:
    LastPath() : callback(nullptr) { InitializeCriticalSection(&lock); }
    ~LastPath() { DeleteCriticalSection(&lock); }

    // The first path seen counts as a change, since the stored one starts empty.
    void Seen(const std::wstring& path)
    {
        EnterCriticalSection(&lock);
        bool changed = path != last;
        if (changed)
            last = path;
        // Copied under the lock and called after leaving it, so the callback does not run while
        // this lock is held. The new path is already stored by then, so a nested Path() that gives
        // the same name does not call back again.
        void (*call)() = callback;
        LeaveCriticalSection(&lock);
        if (changed && call)
            call();
    }

    void SetCallback(void (*newCallback)())
    {
        EnterCriticalSection(&lock);
        callback = newCallback;
        LeaveCriticalSection(&lock);
    }

private:
    CRITICAL_SECTION lock;
    std::wstring last;
    void (*callback)();
};

LastPath& TheLastPath()
{
    static LastPath last;
    return last;
}

// Asks for the environment variable on each call, so a test can switch scenarios within one
// process. An unset, empty or overlong value leads to the file beside the module.
std::wstring CurrentPath()
{
    wchar_t buffer[MAX_PATH * 2];
    DWORD n = GetEnvironmentVariableW(L"VEROMARK_MBN_SCENARIO", buffer, MAX_PATH * 2);
    // When the buffer is too small the call returns the size it needs, not a length, hence the
    // upper bound.
    if (n > 0 && n < MAX_PATH * 2)
        return buffer;
    n = GetModuleFileNameW(g_module, buffer, MAX_PATH * 2);
    std::wstring dll(buffer, n);
    return Folder(dll) + L"\\scenario.ini";
}

// What a profile call writes into a buffer it is given (a list ends in two NULs), read under the
// file's lock. The buffer grows only when the text does not fit: a big first one would stay in the
// heap of the process the stand-in runs in.
template <typename ProfileCall>
std::wstring ReadGrown(ProfileCall call)
{
    std::vector<wchar_t> buffer(4096);
    for (;;) {
        DWORD n;
        {
            FileLock lock;
            n = call(buffer.data(), static_cast<DWORD>(buffer.size()));
        }
        if (n + 2 < buffer.size())
            return std::wstring(buffer.data(), n);
        buffer.resize(buffer.size() * 4);
    }
}

}  // namespace

std::wstring Path()
{
    std::wstring path = CurrentPath();
    TheLastPath().Seen(path);
    return path;
}

std::wstring FolderOf(const std::wstring& path) { return Folder(path); }

void SetPathChangeCallback(void (*callback)()) { TheLastPath().SetCallback(callback); }

bool SettledStamp(std::wstring& stamp, ULONGLONG* lastWrite)
{
    Stamp now = StampOf(Path());
    if (lastWrite)
        *lastWrite = now.lastWrite;
    stamp = now.path + L"|" + std::to_wstring(now.size) + L"|" + std::to_wstring(now.lastWrite);
    return now.trusted;
}

std::wstring Read(const std::wstring& section, const wchar_t* key, const wchar_t* fallback)
{
    std::wstring path = Path();
    std::wstring cacheKey = CacheKey(L"v", section, key, fallback);
    std::wstring value;
    if (Cache().Find(path, cacheKey, value))
        return value;
    value = ReadGrown([&](wchar_t* buffer, DWORD size) {
        return GetPrivateProfileStringW(section.c_str(), key, fallback, buffer, size, path.c_str());
    });
    Cache().Store(cacheKey, value);
    return value;
}

// Base 0 accepts decimal, "0x1F" as 31 and, with a leading zero, octal: "010" is 8. The fallback
// stands in for an absent or blank entry only; text without a leading number gives 0.
long ReadInt(const std::wstring& section, const wchar_t* key, long fallback)
{
    std::wstring text = Trim(Read(section, key, L""));
    if (text.empty())
        return fallback;
    wchar_t* stop = nullptr;
    // Read as unsigned so that a value such as 0x80004005 keeps its bits; a signed read would stop
    // at 0x7FFFFFFF. Negative text is read again below, in decimal.
    long value = static_cast<long>(wcstoul(text.c_str(), &stop, 0));
    if (text[0] == L'-')
        value = wcstol(text.c_str(), &stop, 10);
    return value;
}

// Decimal only, unlike ReadInt. All negative numbers fold into -1, so a caller has one value to
// test for "never": "-5" gives -1 and "250" gives 250.
long ReadDelay(const std::wstring& section, const wchar_t* key, long fallback)
{
    std::wstring text = Trim(Read(section, key, L""));
    if (text.empty())
        return fallback;
    if (_wcsicmp(text.c_str(), L"never") == 0)
        return -1;
    long value = wcstol(text.c_str(), nullptr, 10);
    return value < 0 ? -1 : value;
}

void Write(const std::wstring& section, const wchar_t* key, const std::wstring& value)
{
    std::wstring path = Path();
    FileLock lock;
    // The cache needs no clearing here: a write that changes the file changes its stamp.
    WritePrivateProfileStringW(section.c_str(), key, value.c_str(), path.c_str());
}

void WriteInt(const std::wstring& section, const wchar_t* key, long value)
{
    Write(section, key, std::to_wstring(value));
}

std::vector<std::wstring> Modems()
{
    std::wstring path = Path();
    std::wstring cacheKey = CacheKey(L"s", L"", L"", L"");
    std::wstring names;  // section names, each followed by a NUL
    if (!Cache().Find(path, cacheKey, names)) {
        names = ReadGrown(
            [&](wchar_t* buffer, DWORD size) { return GetPrivateProfileSectionNamesW(buffer, size, path.c_str()); });
        Cache().Store(cacheKey, names);
    }
    std::vector<std::wstring> modems;
    for (size_t i = 0; i < names.size() && names[i];) {
        std::wstring name(names.c_str() + i);
        if (StartsWithNoCase(name, L"Modem"))
            modems.push_back(name);
        i += name.size() + 1;
    }
    return modems;
}

// A section without the entry still has an identity: Modem1 becomes "{Modem1}". ConnectionIdOf
// falls back to this result in turn, so by default both identifiers are equal.
std::wstring InterfaceIdOf(const std::wstring& modem)
{
    return Read(modem, L"InterfaceId", (L"{" + modem + L"}").c_str());
}

std::wstring ConnectionIdOf(const std::wstring& modem)
{
    return Read(modem, L"ConnectionId", InterfaceIdOf(modem).c_str());
}

bool FindModem(const std::wstring& interfaceId, std::wstring& modem)
{
    for (const auto& candidate : Modems())
        if (InterfaceIdOf(candidate) == interfaceId) {
            modem = candidate;
            return true;
        }
    return false;
}

bool FindModemByConnection(const std::wstring& connectionId, std::wstring& modem)
{
    for (const auto& candidate : Modems())
        if (ReadInt(candidate, L"Connection", 1) != 0 && ConnectionIdOf(candidate) == connectionId) {
            modem = candidate;
            return true;
        }
    return false;
}

HRESULT ParseResult(const std::wstring& raw, HRESULT fallback)
{
    std::wstring text = Trim(raw);
    static const struct
    {
        const wchar_t* name;
        HRESULT value;
    } names[] = {{L"E_FAIL", E_FAIL},
                 {L"E_NOTIMPL", E_NOTIMPL},
                 {L"E_PENDING", E_PENDING},
                 {L"E_ACCESSDENIED", E_ACCESSDENIED},
                 {L"E_INVALIDARG", E_INVALIDARG},
                 {L"E_OUTOFMEMORY", E_OUTOFMEMORY},
                 {L"E_NOINTERFACE", E_NOINTERFACE},
                 {L"E_POINTER", E_POINTER},
                 {L"S_OK", S_OK}};
    for (const auto& entry : names)
        if (_wcsicmp(text.c_str(), entry.name) == 0)
            return entry.value;
    if (text.empty())
        return fallback;
    wchar_t* stop = nullptr;
    unsigned long value = wcstoul(text.c_str(), &stop, 0);
    return stop && *stop == 0 ? static_cast<HRESULT>(value) : fallback;
}

// Does nothing unless switched on, because each count rewrites the file, which changes its stamp
// and empties the cache.
void CountCall(const wchar_t* call)
{
    if (ReadInt(L"Service", L"CountCalls", 0) == 0)
        return;
    FileLock lock;  // a mutex: the nested reads and the write below take it again
    // Read and write happen under the one lock taken above, so that two processes counting the
    // same call do not both store the same number.
    WriteInt(L"Calls", call, ReadInt(L"Calls", call, 0) + 1);
}

// Looks in four places, the first non-empty entry winning: the modem's entry for the call, the
// general entry for it, the modem's "*", the general "*". A named entry thus beats any "*": with
// Fail.*=E_FAIL in the modem section and S_OK for the call under [Fail], the result is true with
// S_OK. The result is written only when true is returned.
bool Injected(const std::wstring& modem, const wchar_t* call, HRESULT& result)
{
    CountCall(call);
    std::wstring text;
    if (!modem.empty())
        text = Trim(Read(modem, (std::wstring(L"Fail.") + call).c_str(), L""));
    if (text.empty())
        text = Trim(Read(L"Fail", call, L""));
    // "*" fails every call not named on its own: the service gone or stopping, as when its
    // process ends between two calls.
    if (text.empty() && !modem.empty())
        text = Trim(Read(modem, L"Fail.*", L""));
    if (text.empty())
        text = Trim(Read(L"Fail", L"*", L""));
    if (text.empty())
        return false;
    // An entry that is neither a known name nor a number still fails the call, with E_FAIL.
    result = ParseResult(text, E_FAIL);
    return true;
}

bool Missing(const std::wstring& modem, const wchar_t* name)
{
    return ListContains(Read(modem, L"Missing", L""), name);
}

bool ClassUnavailable(const wchar_t* name) { return ListContains(Read(L"Service", L"Unavailable", L""), name); }

HRESULT ClassStoppedStatus(const wchar_t* name)
{
    if (!ListContains(Read(L"Service", L"Stopped", L""), name))
        return S_OK;
    return ParseResult(Read(L"Service", L"StoppedStatus", L""), HRESULT_FROM_WIN32(ERROR_SERVICE_DISABLED));
}

LONGLONG NowMs()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER value;
    value.LowPart = now.dwLowDateTime;
    value.HighPart = now.dwHighDateTime;
    // File time counts units of 100 ns, so 10000 of them make a millisecond.
    return static_cast<LONGLONG>(value.QuadPart / 10000);
}

std::wstring ProfileFolder()
{
    std::wstring path = Path();
    std::wstring folder = Trim(Read(L"Service", L"ProfileFolder", L""));
    if (folder.empty()) {
        size_t dot = path.find_last_of(L'.');
        size_t slash = path.find_last_of(L"\\/");
        std::wstring stem = (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash))
                                ? path.substr(0, dot)
                                : path;
        return stem + L".profiles";
    }
    if (folder.size() > 1 && (folder[1] == L':' || folder[0] == L'\\'))
        return folder;
    return Folder(path) + L"\\" + folder;
}

std::vector<StoredProfile> Profiles()
{
    std::vector<StoredProfile> profiles;
    std::wstring folder = ProfileFolder();
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*.xml").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return profiles;
    std::vector<std::wstring> names;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        StoredProfile profile;
        profile.file = folder;
        profile.file += L"\\";
        profile.file += name;
        HANDLE file = CreateFileW(profile.file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            continue;
        std::string bytes;
        char chunk[4096];
        DWORD got = 0;
        while (ReadFile(file, chunk, sizeof(chunk), &got, nullptr) && got > 0)
            bytes.append(chunk, got);
        CloseHandle(file);
        if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
            static_cast<unsigned char>(bytes[1]) == 0xFE)
            profile.xml.assign(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
        else {
            size_t skip = (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) ? 3 : 0;
            int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data() + skip, static_cast<int>(bytes.size() - skip), nullptr,
                                        0);
            profile.xml.resize(n);
            if (n > 0)
                MultiByteToWideChar(CP_UTF8, 0, bytes.data() + skip, static_cast<int>(bytes.size() - skip),
                                    &profile.xml[0], n);
        }
        profiles.push_back(profile);
    }
    return profiles;
}

// The result of making the folder is not needed: it usually exists already, and if it cannot be
// made, creating the file below fails.
bool WriteProfile(const std::wstring& path, const std::wstring& xml)
{
    CreateDirectoryW(ProfileFolder().c_str(), nullptr);
    int n = WideCharToMultiByte(CP_UTF8, 0, xml.c_str(), static_cast<int>(xml.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(n, '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, xml.c_str(), static_cast<int>(xml.size()), &bytes[0], n, nullptr, nullptr);
    // Written beside and moved into place, so that a reader never sees half a document.
    std::wstring temporary = path + L".tmp";
    // Replaces whatever an earlier unfinished write left under this name. The .tmp ending keeps it
    // out of the *.xml listing in Profiles.
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    // Returning before the move leaves an earlier document at the path as it was.
    if (!ok || written != bytes.size())
        return false;
    return MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
}

std::wstring NewProfileFile()
{
    unsigned highest = 0;
    for (const auto& profile : Profiles()) {
        size_t slash = profile.file.find_last_of(L'\\');
        unsigned number = wcstoul(profile.file.c_str() + slash + 1, nullptr, 10);
        highest = (std::max)(highest, number);
    }
    wchar_t name[32];
    swprintf(name, 32, L"\\%03u.xml", highest + 1);
    return ProfileFolder() + name;
}

}  // namespace scenario
