#include "platform/DynamicLibrary.h"

int DynamicLibrary::Load(const wchar_t* fileName)
{
    Unload();
    UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    module = fileName ? LoadLibraryW(fileName) : nullptr;
    SetErrorMode(previous);
    return module ? 1 : 0;
}

FARPROC DynamicLibrary::GetEntry(const char* name) const
{
    if (!module || !name)
        return nullptr;
    return GetProcAddress(module, name);
}

int DynamicLibrary::Unload()
{
    if (module) {
        FreeLibrary(module);
        module = nullptr;
    }
    return 1;
}
