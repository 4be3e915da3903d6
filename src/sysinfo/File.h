// An owned file (or device) handle with an optional mapping of it, opened the same way everywhere.
#pragma once

#include <windows.h>

#include "platform/Handles.h"

// Open modes: access and disposition.
enum : DWORD
{
    FILE_MODE_READ = 0,                 // GENERIC_READ, OPEN_EXISTING
    FILE_MODE_WRITE_CREATE = 1,         // GENERIC_WRITE, CREATE_ALWAYS
    FILE_MODE_WRITE_EXISTING = 2,       // GENERIC_WRITE, OPEN_EXISTING
    FILE_MODE_WRITE_ALWAYS = 3,         // GENERIC_WRITE, OPEN_ALWAYS
    FILE_MODE_READ_WRITE_ALWAYS = 4,    // GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS
    FILE_MODE_READ_WRITE_EXISTING = 5,  // GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING
};

class File
{
public:
    File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    // Closes first; 0 for a mode outside 0-5 (nothing is called) or when the file does not open.
    int Open(const wchar_t* path, DWORD mode, DWORD flagsAndAttributes, DWORD shareMode);
    int IsOpen() const { return handle ? 1 : 0; }
    int Read(DWORD count, DWORD* bytesRead, void* buffer);
    // Without `bytesWritten`, 1 only when everything was written.
    int Write(DWORD count, DWORD* bytesWritten, const void* buffer);
    unsigned long long GetSize() const;
    // Read-only view for mode 0, read-write otherwise; size 0: to the end. A failure closes
    // everything (the file too) and gives null.
    void* Map(unsigned long long offset, SIZE_T size, const wchar_t* mappingName, DWORD namedAccess);
    // 1 when anything was closed.
    int Close();
    HANDLE GetHandle() const { return handle.Get(); }
    DWORD OpenMode() const { return openMode; }

private:
    KernelHandle handle;
    KernelHandle mapping;
    MappedView view;
    DWORD openMode;
};
