// A system library loaded at run time, for functions the program never imports.
#pragma once

#include <windows.h>

class DynamicLibrary
{
public:
    constexpr DynamicLibrary() : module(nullptr) {}
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;
    ~DynamicLibrary() { Unload(); }

    // Loads without the system's "missing file" message boxes; 1 when the library loaded.
    int Load(const wchar_t* fileName);
    // The entry point, or null when nothing is loaded or the name does not exist.
    FARPROC GetEntry(const char* name) const;
    template <class F>
    F GetFunction(const char* name) const
    {
        return reinterpret_cast<F>(reinterpret_cast<void*>(GetEntry(name)));
    }
    int Unload();
    bool IsLoaded() const { return module != nullptr; }
    HMODULE Module() const { return module; }

private:
    HMODULE module;
};
