#include "crash/DebugHelp.h"

#include <stdio.h>
#include <string.h>

namespace {

const DWORD SYMBOL_INFO_SIZE = 88;
const DWORD SYMBOL_NAME_ROOM = 412;
const DWORD OLD_SYMBOL_SIZE = 24;
const DWORD OLD_SYMBOL_NAME_ROOM = 476;
const DWORD OPTION_LOAD_LINES = 0x10;
const unsigned SEARCH_PATH_LENGTH = 512 + 4 * 262;

template <class F>
F Bind(const DynamicLibrary& library, const char* name, int& missing)
{
    F function = library.GetFunction<F>(name);
    if (!function)
        missing = 1;
    return function;
}

void CopyNarrow(char* out, const char* text)
{
    if (!out)
        return;
    strncpy(out, text ? text : "", DebugHelp::DESCRIPTION_LENGTH - 1);
    out[DebugHelp::DESCRIPTION_LENGTH - 1] = 0;
}

// Sign-extended 32-bit addresses print with a zero upper half.
DWORD64 Unextended(DWORD64 address) { return (address >> 32) == 0xFFFFFFFFu ? (address & 0xFFFFFFFFu) : address; }

}  // namespace

DebugHelp::DebugHelp(const wchar_t* libraryName)
    : libraryName(libraryName), queryThread(nullptr), miniDumpWriteDump(nullptr), symInitialize(nullptr),
      symSetOptions(nullptr), symGetSymFromAddr64(nullptr), symFromAddr(nullptr), symGetModuleInfo64(nullptr),
      stackWalk64(nullptr), symFunctionTableAccess64(nullptr), symGetModuleBase64(nullptr),
      symGetLineFromAddr64(nullptr)
{
    memset(symbolSpace, 0, sizeof(symbolSpace));
    memset(oldSymbolSpace, 0, sizeof(oldSymbolSpace));
    memset(&module, 0, sizeof(module));
    memset(&walkContext, 0, sizeof(walkContext));
}

int DebugHelp::Load()
{
    Unload();
    if (!library.Load(libraryName))
        return 0;
    int missing = 0;
    miniDumpWriteDump = Bind<MiniDumpWriteDumpFunction>(library, "MiniDumpWriteDump", missing);
    symInitialize = Bind<SymInitializeFunction>(library, "SymInitialize", missing);
    symSetOptions = Bind<SymSetOptionsFunction>(library, "SymSetOptions", missing);
    symGetSymFromAddr64 = Bind<SymGetSymFromAddr64Function>(library, "SymGetSymFromAddr64", missing);
    symFromAddr = Bind<SymFromAddrFunction>(library, "SymFromAddr", missing);
    symGetModuleInfo64 = Bind<SymGetModuleInfo64Function>(library, "SymGetModuleInfo64", missing);
    stackWalk64 = Bind<StackWalk64Function>(library, "StackWalk64", missing);
    symFunctionTableAccess64 = Bind<PFUNCTION_TABLE_ACCESS_ROUTINE64>(library, "SymFunctionTableAccess64", missing);
    symGetModuleBase64 = Bind<PGET_MODULE_BASE_ROUTINE64>(library, "SymGetModuleBase64", missing);
    symGetLineFromAddr64 = Bind<SymGetLineFromAddr64Function>(library, "SymGetLineFromAddr64", missing);
    if (missing) {
        Unload();
        return 0;
    }
    if (ntdll.Load(L"ntdll.dll"))
        queryThread = ntdll.GetFunction<QueryThreadFunction>("NtQueryInformationThread");

    symSetOptions(OPTION_LOAD_LINES);

    wchar_t programPath[MAX_PATH + 1] = {};
    if (!GetModuleFileNameW(nullptr, programPath, MAX_PATH))
        programPath[0] = 0;
    programPath[MAX_PATH] = 0;
    static const wchar_t* const VARIABLES[] = {L"_NT_SYMBOL_PATH", L"_NT_ALTERNATE_SYMBOL_PATH", L"SYSTEMROOT"};
    wchar_t values[3][MAX_PATH + 1];
    const wchar_t* valuePointers[3];
    for (int i = 0; i < 3; ++i) {
        DWORD length = GetEnvironmentVariableW(VARIABLES[i], values[i], MAX_PATH);
        valuePointers[i] = (length > 0 && length < MAX_PATH) ? values[i] : nullptr;
    }
    static wchar_t searchPath[SEARCH_PATH_LENGTH];
    static char narrowPath[SEARCH_PATH_LENGTH * 2];
    BuildSearchPath(programPath, valuePointers, 3, searchPath, SEARCH_PATH_LENGTH);
    int bytes = WideCharToMultiByte(CP_ACP, 0, searchPath, -1, narrowPath, sizeof(narrowPath), nullptr, nullptr);
    if (bytes <= 0)
        narrowPath[0] = 0;
    if (!symInitialize(GetCurrentProcess(), narrowPath, TRUE)) {
        Unload();
        return 0;
    }
    return 1;
}

void DebugHelp::Unload()
{
    library.Unload();
    queryThread = nullptr;
    ntdll.Unload();
    miniDumpWriteDump = nullptr;
    symInitialize = nullptr;
    symSetOptions = nullptr;
    symGetSymFromAddr64 = nullptr;
    symFromAddr = nullptr;
    symGetModuleInfo64 = nullptr;
    stackWalk64 = nullptr;
    symFunctionTableAccess64 = nullptr;
    symGetModuleBase64 = nullptr;
    symGetLineFromAddr64 = nullptr;
}

void DebugHelp::BuildSearchPath(const wchar_t* programPath, const wchar_t* const* variableValues, int variableCount,
                                wchar_t* out, unsigned capacity)
{
    if (!out || capacity == 0)
        return;
    out[0] = 0;
    size_t used = 0;
    auto append = [&](const wchar_t* text, size_t count) {
        for (size_t i = 0; i < count && used + 1 < capacity; ++i)
            out[used++] = text[i];
        out[used] = 0;
    };
    if (programPath) {
        const wchar_t* lastBackslash = wcsrchr(programPath, L'\\');
        if (lastBackslash) {
            append(programPath, static_cast<size_t>(lastBackslash - programPath) + 1);
            append(L";", 1);
        }
    }
    for (int i = 0; i < variableCount; ++i) {
        if (variableValues[i]) {
            append(variableValues[i], wcslen(variableValues[i]));
            append(L";", 1);
        }
    }
    if (used > 0 && out[used - 1] == L';')
        out[--used] = 0;
}

int DebugHelp::DescribeAddress(DWORD64 address, char* text, DWORD64* symbolAddress, DWORD* symbolSize, DWORD64* offset)
{
    if (!IsLoaded())
        return 0;
    HANDLE process = GetCurrentProcess();
    DWORD64 displacement = 0;
    int found = 0;
    memset(symbolSpace, 0, sizeof(symbolSpace));
    symbol.SizeOfStruct = SYMBOL_INFO_SIZE;
    symbol.MaxNameLen = SYMBOL_NAME_ROOM;
    if (symFromAddr(process, address, &displacement, &symbol)) {
        if (symbolAddress)
            *symbolAddress = symbol.Address & 0xFFFFFFFFu;
        if (symbolSize)
            *symbolSize = symbol.Size;
        CopyNarrow(text, symbol.Name);
        found = 1;
    } else {
        memset(oldSymbolSpace, 0, sizeof(oldSymbolSpace));
        oldSymbol.SizeOfStruct = OLD_SYMBOL_SIZE;
        oldSymbol.MaxNameLength = OLD_SYMBOL_NAME_ROOM;
        displacement = 0;
        if (symGetSymFromAddr64(process, address, &displacement, &oldSymbol)) {
            if (symbolAddress)
                *symbolAddress = oldSymbol.Address;
            if (symbolSize)
                *symbolSize = oldSymbol.Size;
            CopyNarrow(text, oldSymbol.Name);
            found = 1;
        }
    }
    if (found) {
        if (offset) {
            *offset = displacement;
            if (displacement != 0 && text) {
                size_t length = strlen(text);
                _snprintf(text + length, DESCRIPTION_LENGTH - 1 - length, " - Offset: 0x%I64X", displacement);
                text[DESCRIPTION_LENGTH - 1] = 0;
            }
        }
        return 1;
    }

    char moduleName[DESCRIPTION_LENGTH];
    DWORD64 base = 0;
    if (!GetModuleName(address, moduleName, &base))
        return 0;
    DWORD64 moduleOffset = address >= base ? address - base : address;
    if (symbolAddress)
        *symbolAddress = base;
    if (symbolSize)
        *symbolSize = 100;
    if (offset)
        *offset = moduleOffset;
    if (text) {
        if (moduleName[0])
            _snprintf(text, DESCRIPTION_LENGTH - 1, "%s@0x%I64X", moduleName, moduleOffset);
        else
            _snprintf(text, DESCRIPTION_LENGTH - 1, "0x%I64X@0x%I64X", moduleOffset, moduleOffset);
        text[DESCRIPTION_LENGTH - 1] = 0;
    }
    return 1;
}

int DebugHelp::GetModuleName(DWORD64 address, char* name, DWORD64* moduleBase)
{
    if (!IsLoaded())
        return 0;
    HANDLE process = GetCurrentProcess();
    memset(&module, 0, sizeof(module));
    module.SizeOfStruct = sizeof(module);
    if (symGetModuleInfo64(process, address, &module)) {
        if (moduleBase)
            *moduleBase = module.BaseOfImage;
        CopyNarrow(name, module.ModuleName);
        return 1;
    }
    DWORD64 base = symGetModuleBase64(process, address);
    if (base == 0)
        return 0;
    if (moduleBase)
        *moduleBase = base;
    char path[MAX_PATH + 1];
    DWORD length = GetModuleFileNameA(reinterpret_cast<HMODULE>(static_cast<ULONG_PTR>(base)), path, MAX_PATH);
    if (length == 0)
        return 0;
    path[length < MAX_PATH ? length : MAX_PATH] = 0;
    const char* lastBackslash = strrchr(path, '\\');
    CopyNarrow(name, lastBackslash ? lastBackslash + 1 : path);
    return 1;
}

int DebugHelp::GetSourceLine(DWORD64 address, IMAGEHLP_LINE64* line, DWORD* displacement)
{
    if (!IsLoaded() || !line)
        return 0;
    DWORD localDisplacement = 0;
    memset(line, 0, sizeof(*line));
    line->SizeOfStruct = sizeof(*line);
    return symGetLineFromAddr64(GetCurrentProcess(), address, displacement ? displacement : &localDisplacement, line)
               ? 1
               : 0;
}

void DebugHelp::WriteStack(const CONTEXT& context, ReportWriter& writer)
{
    if (!IsLoaded())
        return;
    UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS);
    walkContext = context;
    STACKFRAME64 frame;
    memset(&frame, 0, sizeof(frame));
    frame.AddrPC.Offset = context.Eip;
    frame.AddrPC.Mode = AddrModeFlat;
    frame.AddrFrame.Offset = context.Ebp;
    frame.AddrFrame.Mode = AddrModeFlat;
    HANDLE process = GetCurrentProcess();
    DWORD64 previousPc = 0;
    char symbolText[DESCRIPTION_LENGTH];
    char moduleName[DESCRIPTION_LENGTH];
    IMAGEHLP_LINE64 line;
    for (;;) {
        if (!stackWalk64(IMAGE_FILE_MACHINE_I386, process, nullptr, &frame, &walkContext, nullptr,
                         symFunctionTableAccess64, symGetModuleBase64, nullptr))
            break;
        DWORD64 pc = frame.AddrPC.Offset;
        if (pc == previousPc)
            break;
        previousPc = pc;
        if (!DescribeAddress(pc, symbolText, nullptr, nullptr, nullptr))
            _snprintf(symbolText, DESCRIPTION_LENGTH - 1, "0x%08I64X", Unextended(pc));
        symbolText[DESCRIPTION_LENGTH - 1] = 0;
        int hasLine = GetSourceLine(pc, &line, nullptr);
        moduleName[0] = 0;
        if (!hasLine && !GetModuleName(pc, moduleName, nullptr))
            moduleName[0] = 0;
        // The shared system page is not code of the program.
        if ((pc >> 16) != 0x7FFE) {
            DWORD64 p0 = frame.Params[0] & 0xFFFFFFFFu, p1 = frame.Params[1] & 0xFFFFFFFFu;
            DWORD64 p2 = frame.Params[2] & 0xFFFFFFFFu, p3 = frame.Params[3] & 0xFFFFFFFFu;
            if (hasLine)
                writer.WriteWide(L"%hs(0x%I64X,0x%I64X,0x%I64X,0x%I64X) - Line %u in %hs\r\n", symbolText, p0, p1, p2,
                                 p3, static_cast<unsigned>(line.LineNumber), line.FileName ? line.FileName : "");
            else if (moduleName[0])
                writer.WriteWide(L"%hs:%hs(0x%I64X,0x%I64X,0x%I64X,0x%I64X)\r\n", moduleName, symbolText, p0, p1, p2,
                                 p3);
            else
                writer.WriteWide(L"%hs(0x%I64X,0x%I64X,0x%I64X,0x%I64X)\r\n", symbolText, p0, p1, p2, p3);
        }
        if (frame.AddrReturn.Offset == 0)
            break;
    }
    SetErrorMode(previousMode);
}
