#include "ui/VersionResources.h"

#include <stdio.h>
#include <stdlib.h>

namespace {

const wchar_t* const STRING_TABLE_KEYS[] = {L"040704B0", L"040904B0"};
const UINT FIXED_RECORD_SIZE = 52;  // VS_FIXEDFILEINFO

// The version block of a file, zero-initialised and freed when the owner goes.
class VersionBlock
{
public:
    explicit VersionBlock(const wchar_t* path) : data(nullptr)
    {
        if (!path)
            return;
        DWORD ignored = 0;
        DWORD size = GetFileVersionInfoSizeW(path, &ignored);
        if (size == 0)
            return;
        data = calloc(size, 1);
        if (data && !GetFileVersionInfoW(path, 0, size, data)) {
            free(data);
            data = nullptr;
        }
    }
    VersionBlock(const VersionBlock&) = delete;
    VersionBlock& operator=(const VersionBlock&) = delete;
    ~VersionBlock() { free(data); }

    bool IsValid() const { return data != nullptr; }

    // The text value `name` of the first string table that has it; null when none has.
    const wchar_t* StringValue(const wchar_t* name) const
    {
        if (!data || !name)
            return nullptr;
        for (const wchar_t* key : STRING_TABLE_KEYS) {
            wchar_t query[300];
            _snwprintf(query, ARRAYSIZE(query) - 1, L"\\StringFileInfo\\%s\\%s", key, name);
            query[ARRAYSIZE(query) - 1] = 0;
            void* value = nullptr;
            UINT length = 0;
            if (VerQueryValueW(data, query, &value, &length) && value)
                return static_cast<const wchar_t*>(value);
        }
        return nullptr;
    }

    const VS_FIXEDFILEINFO* FixedRecord() const
    {
        void* value = nullptr;
        UINT length = 0;
        if (!data || !VerQueryValueW(data, L"\\", &value, &length) || !value || length != FIXED_RECORD_SIZE)
            return nullptr;
        return static_cast<const VS_FIXEDFILEINFO*>(value);
    }

private:
    void* data;
};

}  // namespace

int GetModulePath(HMODULE module, WString& out)
{
    wchar_t path[MAX_PATH + 1] = {};
    DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    if (length == 0)
        return 0;
    path[MAX_PATH - 1] = 0;
    return out.Assign(path);
}

void CutAfterLastBackslash(WString& path)
{
    int last = path.FindLastChar(L'\\');
    path.Truncate(last < 0 ? 0 : last + 1);
}

int GetModuleFolder(HMODULE module, WString& out)
{
    if (!GetModulePath(module, out))
        return 0;
    CutAfterLastBackslash(out);
    return 1;
}

int ReadFileVersion(const wchar_t* path, unsigned* major, unsigned* minor, WString* text)
{
    VersionBlock block(path);
    if (!block.IsValid())
        return 0;
    const wchar_t* version = block.StringValue(L"FileVersion");
    if (version) {
        ScanUnsignedPair(version, major, minor);
        if (text)
            text->Assign(version);
        return 1;
    }
    const VS_FIXEDFILEINFO* fixed = block.FixedRecord();
    if (fixed) {
        unsigned high = HIWORD(fixed->dwProductVersionMS);
        unsigned low = LOWORD(fixed->dwProductVersionMS);
        if (major)
            *major = high;
        if (minor)
            *minor = low;
        if (text)
            text->Format(L"%u.%u", high, low);
    }
    return 0;
}

void GetVersionWord(HMODULE module, WORD* word, WString* text)
{
    unsigned major = 1, minor = 1;
    WString path;
    if (GetModulePath(module, path))
        ReadFileVersion(path, &major, &minor, text);
    if (word)
        *word = static_cast<WORD>((major & 0xFF) * 256 + (minor & 0xFF));
}

int ReadVersionString(WString& out, const wchar_t* name, const wchar_t* path)
{
    WString ownPath;
    if (!path) {
        if (!GetModulePath(nullptr, ownPath))
            return 0;
        path = ownPath;
    }
    VersionBlock block(path);
    const wchar_t* value = block.StringValue(name);
    if (!value)
        return 0;
    return out.Assign(value);
}

VersionReader::VersionReader() { title[0] = 0; }

const wchar_t* VersionReader::FormatVersionTitle(const wchar_t* name, HMODULE module, wchar_t* out)
{
    wchar_t* target = out ? out : title;
    unsigned major = 1, minor = 1;
    WString path;
    if (GetModulePath(module, path))
        ReadFileVersion(path, &major, &minor, nullptr);
    _snwprintf(target, TITLE_LENGTH - 1, L"%s [%u.%02u]", name ? name : L"", major, minor);
    target[TITLE_LENGTH - 1] = 0;
    return target;
}
