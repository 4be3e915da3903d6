// The system's debug-help library, bound for the time of one report: the minidump writer, the
// symbol engine, and the "Stack:" lines of the debug report. Not safe for concurrent use; only the
// report uses it.
#pragma once

#include <windows.h>
#include <dbghelp.h>

#include "crash/ReportWriter.h"
#include "platform/DynamicLibrary.h"

class DebugHelp
{
public:
    static const int DESCRIPTION_LENGTH = 260;  // narrow text outputs, in bytes with the terminator

    typedef LONG(WINAPI* QueryThreadFunction)(HANDLE, ULONG, void*, ULONG, ULONG*);
    typedef BOOL(WINAPI* MiniDumpWriteDumpFunction)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE,
                                                    PMINIDUMP_EXCEPTION_INFORMATION, PMINIDUMP_USER_STREAM_INFORMATION,
                                                    PMINIDUMP_CALLBACK_INFORMATION);

    // Tests name a library that is missing.
    explicit DebugHelp(const wchar_t* libraryName = L"dbghelp.dll");
    DebugHelp(const DebugHelp&) = delete;
    DebugHelp& operator=(const DebugHelp&) = delete;
    ~DebugHelp() { Unload(); }

    // Binds the ten entry points, sets the options and the search path and initialises the symbol
    // engine for this process; 0 (nothing loaded) when any of it fails.
    int Load();
    void Unload();
    int IsLoaded() const { return library.IsLoaded() ? 1 : 0; }

    // Symbol name (with " - Offset: 0x.." when an offset output is given and the offset is not 0),
    // or "module@0xoffset"; `text` has DESCRIPTION_LENGTH bytes. Every output may be null.
    int DescribeAddress(DWORD64 address, char* text, DWORD64* symbolAddress, DWORD* symbolSize, DWORD64* offset);
    // The module containing the address; `name` has DESCRIPTION_LENGTH bytes.
    int GetModuleName(DWORD64 address, char* name, DWORD64* moduleBase);
    int GetSourceLine(DWORD64 address, IMAGEHLP_LINE64* line, DWORD* displacement);
    // One line per frame of the stack that `context` describes (a copy is walked).
    void WriteStack(const CONTEXT& context, ReportWriter& writer);

    MiniDumpWriteDumpFunction MiniDumpWriteDump() const { return miniDumpWriteDump; }
    QueryThreadFunction NtQueryInformationThread() const { return queryThread; }

    // The symbol search path rule: program folder, then the three variables, ';' between them.
    static void BuildSearchPath(const wchar_t* programPath, const wchar_t* const* variableValues, int variableCount,
                                wchar_t* out, unsigned capacity);

private:
    typedef BOOL(WINAPI* SymInitializeFunction)(HANDLE, PCSTR, BOOL);
    typedef DWORD(WINAPI* SymSetOptionsFunction)(DWORD);
    typedef BOOL(WINAPI* SymGetSymFromAddr64Function)(HANDLE, DWORD64, PDWORD64, PIMAGEHLP_SYMBOL64);
    typedef BOOL(WINAPI* SymFromAddrFunction)(HANDLE, DWORD64, PDWORD64, PSYMBOL_INFO);
    typedef BOOL(WINAPI* SymGetModuleInfo64Function)(HANDLE, DWORD64, PIMAGEHLP_MODULE64);
    typedef BOOL(WINAPI* StackWalk64Function)(DWORD, HANDLE, HANDLE, LPSTACKFRAME64, PVOID,
                                              PREAD_PROCESS_MEMORY_ROUTINE64, PFUNCTION_TABLE_ACCESS_ROUTINE64,
                                              PGET_MODULE_BASE_ROUTINE64, PTRANSLATE_ADDRESS_ROUTINE64);
    typedef BOOL(WINAPI* SymGetLineFromAddr64Function)(HANDLE, DWORD64, PDWORD, PIMAGEHLP_LINE64);

    const wchar_t* libraryName;
    DynamicLibrary library;
    DynamicLibrary ntdll;
    QueryThreadFunction queryThread;
    MiniDumpWriteDumpFunction miniDumpWriteDump;
    SymInitializeFunction symInitialize;
    SymSetOptionsFunction symSetOptions;
    SymGetSymFromAddr64Function symGetSymFromAddr64;
    SymFromAddrFunction symFromAddr;
    SymGetModuleInfo64Function symGetModuleInfo64;
    StackWalk64Function stackWalk64;
    PFUNCTION_TABLE_ACCESS_ROUTINE64 symFunctionTableAccess64;
    PGET_MODULE_BASE_ROUTINE64 symGetModuleBase64;
    SymGetLineFromAddr64Function symGetLineFromAddr64;

    // Records the calls fill, kept here so that a report needs no heap for them.
    union {
        SYMBOL_INFO symbol;
        BYTE symbolSpace[500];
    };
    union {
        IMAGEHLP_SYMBOL64 oldSymbol;
        BYTE oldSymbolSpace[500];
    };
    IMAGEHLP_MODULE64 module;
    CONTEXT walkContext;
};
