#include "sysinfo/File.h"

namespace {

struct ModeRule
{
    DWORD access;
    DWORD disposition;
};
const ModeRule MODES[] = {
    {GENERIC_READ, OPEN_EXISTING},
    {GENERIC_WRITE, CREATE_ALWAYS},
    {GENERIC_WRITE, OPEN_EXISTING},
    {GENERIC_WRITE, OPEN_ALWAYS},
    {GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS},
    {GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING},
};
const DWORD MODE_COUNT = sizeof(MODES) / sizeof(MODES[0]);

// Pieces of a write that the system refused for lack of resources in one go.
const DWORD WRITE_PIECE = 0x100000;

}  // namespace

File::File() : handle(), mapping(), view(), openMode(0) {}

File::~File() { Close(); }

int File::Open(const wchar_t* path, DWORD mode, DWORD flagsAndAttributes, DWORD shareMode)
{
    Close();
    openMode = mode;
    if (mode >= MODE_COUNT)
        return 0;
    HANDLE opened = CreateFileW(path, MODES[mode].access, shareMode, nullptr, MODES[mode].disposition,
                                flagsAndAttributes, nullptr);
    if (opened == INVALID_HANDLE_VALUE)
        return 0;
    handle.Reset(opened);
    return 1;
}

int File::Read(DWORD count, DWORD* bytesRead, void* buffer)
{
    DWORD done = 0;
    BOOL ok = ReadFile(handle.Get(), buffer, count, &done, nullptr);
    if (bytesRead)
        *bytesRead = done;
    return ok ? 1 : 0;
}

int File::Write(DWORD count, DWORD* bytesWritten, const void* buffer)
{
    DWORD done = 0;
    if (WriteFile(handle.Get(), buffer, count, &done, nullptr)) {
        if (bytesWritten) {
            *bytesWritten = done;
            return 1;
        }
        return done == count ? 1 : 0;
    }
    if (bytesWritten || GetLastError() != ERROR_NO_SYSTEM_RESOURCES)
        return 0;
    const BYTE* next = static_cast<const BYTE*>(buffer);
    DWORD left = count;
    while (left > 0) {
        DWORD piece = left < WRITE_PIECE ? left : WRITE_PIECE;
        DWORD written = 0;
        if (!WriteFile(handle.Get(), next, piece, &written, nullptr) || written != piece)
            return 0;
        next += piece;
        left -= piece;
    }
    return 1;
}

unsigned long long File::GetSize() const
{
    DWORD high = 0;
    DWORD low = GetFileSize(handle.Get(), &high);
    return (static_cast<unsigned long long>(high) << 32) | low;
}

void* File::Map(unsigned long long offset, SIZE_T size, const wchar_t* mappingName, DWORD namedAccess)
{
    bool readOnly = openMode == FILE_MODE_READ;
    DWORD protection = readOnly ? PAGE_READONLY : PAGE_READWRITE;
    DWORD access = readOnly ? FILE_MAP_READ : FILE_MAP_ALL_ACCESS;
    if (!mapping) {
        if (mappingName) {
            mapping.Reset(OpenFileMappingW(namedAccess, FALSE, mappingName));
            access = namedAccess;
        } else {
            unsigned long long wanted = size;
            mapping.Reset(CreateFileMappingW(handle.Get(), nullptr, protection | SEC_COMMIT,
                                             static_cast<DWORD>(wanted >> 32), static_cast<DWORD>(wanted), nullptr));
        }
        if (!mapping) {
            Close();
            return nullptr;
        }
    }
    view.Reset();
    view.Reset(
        MapViewOfFile(mapping.Get(), access, static_cast<DWORD>(offset >> 32), static_cast<DWORD>(offset), size));
    if (!view) {
        Close();
        return nullptr;
    }
    return view.Get();
}

int File::Close()
{
    int closed = 0;
    // The view before its mapping, the mapping before its file.
    if (view) {
        view.Reset();
        closed = 1;
    }
    if (mapping) {
        mapping.Reset();
        closed = 1;
    }
    if (handle) {
        handle.Reset();
        closed = 1;
    }
    return closed;
}
