// The built program imports only system libraries, and none of the optional system functions
// that it binds at run time: read from the import directory of the executable file.
#include "support/WineApp.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>

namespace {

struct Import
{
    std::string library;   // lower case
    std::string function;  // empty for an import by ordinal
};

std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

class PeImage
{
public:
    bool Read(const std::wstring& path)
    {
        HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        DWORD size = GetFileSize(file, nullptr);
        bytes.resize(size);
        DWORD read = 0;
        bool ok = ReadFile(file, bytes.data(), size, &read, nullptr) && read == size;
        CloseHandle(file);
        if (!ok || size < sizeof(IMAGE_DOS_HEADER))
            return false;
        const IMAGE_DOS_HEADER* dos = At<IMAGE_DOS_HEADER>(0);
        if (!dos || dos->e_magic != IMAGE_DOS_SIGNATURE)
            return false;
        nt = At<IMAGE_NT_HEADERS32>(dos->e_lfanew);
        return nt && nt->Signature == IMAGE_NT_SIGNATURE && nt->OptionalHeader.Magic == IMAGE_NT_OPTIONAL_HDR32_MAGIC;
    }

    // The import directory and the delay-load directory, by library and name.
    bool Imports(std::vector<Import>& out) const
    {
        const IMAGE_DATA_DIRECTORY& normal = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        for (DWORD offset = normal.VirtualAddress; normal.VirtualAddress; offset += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
            const IMAGE_IMPORT_DESCRIPTOR* d = AtRva<IMAGE_IMPORT_DESCRIPTOR>(offset);
            if (!d)
                return false;
            if (d->Name == 0)
                break;
            if (!AddThunks(StringAt(d->Name), d->OriginalFirstThunk ? d->OriginalFirstThunk : d->FirstThunk, out))
                return false;
        }
        const IMAGE_DATA_DIRECTORY& delay = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT];
        for (DWORD offset = delay.VirtualAddress; delay.VirtualAddress; offset += 32) {
            // Delay-load descriptor: attributes, name, module handle, address table, name table, ...
            const DWORD* d = AtRva<DWORD>(offset);
            if (!d)
                return false;
            if (d[1] == 0)
                break;
            if (!AddThunks(StringAt(d[1]), d[4], out))
                return false;
        }
        return true;
    }

private:
    template <class T>
    const T* At(size_t offset) const
    {
        return offset + sizeof(T) <= bytes.size() ? reinterpret_cast<const T*>(bytes.data() + offset) : nullptr;
    }
    size_t FileOffset(DWORD rva) const
    {
        const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
        for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
            DWORD extent = std::max(section->Misc.VirtualSize, section->SizeOfRawData);
            if (rva >= section->VirtualAddress && rva < section->VirtualAddress + extent)
                return rva - section->VirtualAddress + section->PointerToRawData;
        }
        return bytes.size();
    }
    template <class T>
    const T* AtRva(DWORD rva) const
    {
        return At<T>(FileOffset(rva));
    }
    std::string StringAt(DWORD rva) const
    {
        size_t offset = FileOffset(rva);
        std::string text;
        while (offset < bytes.size() && bytes[offset])
            text += static_cast<char>(bytes[offset++]);
        return text;
    }
    bool AddThunks(const std::string& library, DWORD thunkRva, std::vector<Import>& out) const
    {
        for (DWORD rva = thunkRva;; rva += sizeof(DWORD)) {
            const DWORD* thunk = AtRva<DWORD>(rva);
            if (!thunk)
                return false;
            if (*thunk == 0)
                return true;
            Import import = {Lower(library), std::string()};
            if (!(*thunk & IMAGE_ORDINAL_FLAG32))
                import.function = StringAt(*thunk + sizeof(WORD));  // past the hint
            out.push_back(import);
        }
    }

    std::vector<unsigned char> bytes;
    const IMAGE_NT_HEADERS32* nt = nullptr;
};

class ProductImports : public testing::Test
{
protected:
    void SetUp() override
    {
        PeImage image;
        ASSERT_TRUE(image.Read(testsupport::ProductExePath())) << "cannot read the product executable";
        ASSERT_TRUE(image.Imports(imports)) << "damaged import directory";
        ASSERT_FALSE(imports.empty());
    }
    std::vector<Import> imports;
};

TEST_F(ProductImports, NoOptionalSystemFunctionIsImported)
{
    const char* functions[] = {
        "GetTickCount64",       "SetProcessDPIAware", "LoadIconMetric",           "LoadIconWithScaleDown",
        "CoInitializeSecurity", "CoSetProxyBlanket",  "GetUserDefaultUILanguage", "GetSystemDefaultUILanguage",
        "wine_get_version",     "IsWow64Process",     "CoInitializeEx",           "WerRegisterFile",
        "CryptProtectData",     "CryptUnprotectData"};
    const char* libraries[] = {"uxtheme.dll", "setupapi.dll", "cfgmgr32.dll", "dbghelp.dll", "wininet.dll",
                               "ntdll.dll",   "dwmapi.dll",   "wbemuuid.dll", "crypt32.dll"};
    for (const Import& import : imports) {
        for (const char* function : functions)
            EXPECT_NE(function, import.function) << "imported from " << import.library;
        for (const char* library : libraries)
            EXPECT_NE(library, import.library) << "imports " << import.function;
        EXPECT_NE(0u, import.function.compare(0, 7, "NtQuery")) << import.function;
        EXPECT_NE(0u, import.function.compare(0, 7, "ZwQuery")) << import.function;
        EXPECT_NE(0u, import.function.compare(0, 5, "Theme")) << import.function;  // uxtheme by any route
        EXPECT_NE(0u, import.function.compare(0, 6, "SetupDi")) << import.function;
        EXPECT_NE(0u, import.function.compare(0, 3, "CM_")) << import.function;
        EXPECT_NE(0u, import.function.compare(0, 8, "Internet")) << import.function;
        EXPECT_NE(0u, import.function.compare(0, 7, "MiniDump")) << import.function;
    }
}

TEST_F(ProductImports, OnlyLibrariesOfTheSystemItself)
{
    wchar_t systemDirectory[MAX_PATH];
    ASSERT_NE(0u, GetSystemDirectoryW(systemDirectory, MAX_PATH));
    std::vector<std::string> seen;
    for (const Import& import : imports)
        if (std::find(seen.begin(), seen.end(), import.library) == seen.end())
            seen.push_back(import.library);
    for (const std::string& library : seen) {
        // No runtime of the compiler (libgcc, libstdc++, winpthread, ...) beside the program.
        EXPECT_NE(0u, library.compare(0, 3, "lib")) << library;
        EXPECT_EQ(std::string::npos, library.find("pthread")) << library;
        std::wstring path = std::wstring(systemDirectory) + L"\\" + std::wstring(library.begin(), library.end());
        EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path.c_str())) << library << " is not a system library";
    }
    EXPECT_NE(seen.end(), std::find(seen.begin(), seen.end(), "kernel32.dll"));
}

}  // namespace
