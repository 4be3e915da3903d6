// The built executable as Windows sees it: a 32-bit GUI image with the manifest and version block.
#include "resource.h"
#include "support/CompiledResources.h"
#include "support/WineApp.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using testsupport::ProductExePath;

class ProductImage : public testing::Test
{
protected:
    void SetUp() override
    {
        module = LoadLibraryExW(ProductExePath().c_str(), nullptr,
                                LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(nullptr, module) << "cannot open " << testing::PrintToString(ProductExePath());
    }
    void TearDown() override
    {
        if (module)
            FreeLibrary(module);
    }

    std::string Manifest()
    {
        HRSRC found = FindResourceExW(module, RT_MANIFEST, MAKEINTRESOURCEW(IDR_MANIFEST),
                                      testsupport::PRODUCT_RESOURCE_LANGUAGE);
        if (!found)
            return std::string();
        HGLOBAL loaded = LoadResource(module, found);
        const char* bytes = static_cast<const char*>(LockResource(loaded));
        return std::string(bytes, SizeofResource(module, found));
    }

    HMODULE module = nullptr;
};

TEST_F(ProductImage, IsA32BitGuiExecutable)
{
    HANDLE file = CreateFileW(ProductExePath().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    unsigned char header[4096] = {};
    DWORD read = 0;
    ReadFile(file, header, sizeof(header), &read, nullptr);
    CloseHandle(file);
    const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(header);
    ASSERT_EQ(IMAGE_DOS_SIGNATURE, dos->e_magic);
    ASSERT_LT(static_cast<DWORD>(dos->e_lfanew) + sizeof(IMAGE_NT_HEADERS32), read);
    const IMAGE_NT_HEADERS32* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(header + dos->e_lfanew);
    EXPECT_EQ(IMAGE_NT_SIGNATURE, nt->Signature);
    EXPECT_EQ(IMAGE_FILE_MACHINE_I386, nt->FileHeader.Machine);
    EXPECT_EQ(IMAGE_NT_OPTIONAL_HDR32_MAGIC, nt->OptionalHeader.Magic);
    EXPECT_EQ(IMAGE_SUBSYSTEM_WINDOWS_GUI, nt->OptionalHeader.Subsystem);
}

// The libraries named in the executable's import table, lower-case, read from the file itself.
std::vector<std::string> ImportedLibraries(const std::wstring& path)
{
    std::vector<std::string> names;
    std::ifstream in(path.c_str(), std::ios::binary);
    std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (file.size() < sizeof(IMAGE_DOS_HEADER))
        return names;
    const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(file.data());
    if (static_cast<size_t>(dos->e_lfanew) + sizeof(IMAGE_NT_HEADERS32) > file.size())
        return names;
    const IMAGE_NT_HEADERS32* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(file.data() + dos->e_lfanew);
    const IMAGE_SECTION_HEADER* sections = IMAGE_FIRST_SECTION(nt);
    auto offsetOf = [&](DWORD rva) -> size_t {
        for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i) {
            const IMAGE_SECTION_HEADER& section = sections[i];
            DWORD size = std::max(section.Misc.VirtualSize, section.SizeOfRawData);
            if (rva >= section.VirtualAddress && rva < section.VirtualAddress + size)
                return rva - section.VirtualAddress + section.PointerToRawData;
        }
        return 0;
    };
    size_t offset = offsetOf(nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress);
    for (; offset && offset + sizeof(IMAGE_IMPORT_DESCRIPTOR) <= file.size();
         offset += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        const IMAGE_IMPORT_DESCRIPTOR* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(file.data() + offset);
        if (!entry->Name)
            break;
        size_t name = offsetOf(entry->Name);
        std::string text;
        for (; name && name < file.size() && file[name]; ++name)
            text += static_cast<char>(std::tolower(static_cast<unsigned char>(file[name])));
        names.push_back(text);
    }
    return names;
}

TEST(ProductImports, OnlyTheLibrariesEveryStartNeeds)
{
    // The shell (with the libraries it brings along), the debug helper, the internet and device
    // setup libraries are loaded when first needed, never at start.
    std::vector<std::string> imports = ImportedLibraries(ProductExePath());
    ASSERT_FALSE(imports.empty());
    EXPECT_NE(imports.end(), std::find(imports.begin(), imports.end(), "user32.dll"));
    for (const char* later : {"shell32.dll", "shlwapi.dll", "dbghelp.dll", "wininet.dll", "setupapi.dll",
                              "cfgmgr32.dll", "wbemuuid.dll", "psapi.dll"})
        EXPECT_EQ(imports.end(), std::find(imports.begin(), imports.end(), later)) << later << " is imported";
}

// The Windows releases the manifest can name, with their versions; the build states the oldest
// supported one once (cmake/project.cmake), as the headers' version the tests are compiled with.
struct SupportedSystem
{
    unsigned version;  // _WIN32_WINNT of the release
    const char* id;    // its supportedOS identifier
    const char* name;
} const SUPPORTED_SYSTEMS[] = {
    {0x0600, "{e2011457-1546-43c5-a5fe-008deee3d3f0}", "Windows Vista"},
    {0x0601, "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", "Windows 7"},
    {0x0602, "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", "Windows 8"},
    {0x0603, "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", "Windows 8.1"},
    {0x0A00, "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", "Windows 10"},
};

TEST_F(ProductImage, ManifestDeclaresCommonControlsDpiAndTheSupportedWindowsTo10)
{
    std::string manifest = Manifest();
    ASSERT_FALSE(manifest.empty()) << "no manifest under language 1031";
    EXPECT_NE(std::string::npos, manifest.find("Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""));
    EXPECT_NE(
        std::string::npos,
        manifest.find("<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true</dpiAware>"));
    EXPECT_NE(std::string::npos, manifest.find("level=\"asInvoker\""));
    // The program's own identity carries the build's file version.
    WORD built[4] = {};
    testsupport::ProductFileVersion(built);
    const std::string identity = "name=\"VeromarkNetwork.Veromark4GUtility\" version=\"" + std::to_string(built[0]) +
                                 "." + std::to_string(built[1]) + "." + std::to_string(built[2]) + "." +
                                 std::to_string(built[3]) + "\"";
    EXPECT_NE(std::string::npos, manifest.find(identity)) << identity;
    // From the oldest supported release on, and none before it.
    for (const SupportedSystem& system : SUPPORTED_SYSTEMS)
        EXPECT_EQ(system.version >= _WIN32_WINNT, manifest.find(system.id) != std::string::npos) << system.name;
}

TEST(ProductTexts, TheReadmeNamesTheOldestSupportedWindows)
{
    const char* oldest = nullptr;
    for (const SupportedSystem& system : SUPPORTED_SYSTEMS)
        if (system.version == _WIN32_WINNT)
            oldest = system.name;
    ASSERT_NE(nullptr, oldest) << "the build's oldest Windows is not one the manifest can name";
    std::ifstream file((testsupport::SourceDirPath() + L"\\README.md").c_str(), std::ios::binary);
    ASSERT_TRUE(file.good());
    std::string readme((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(std::string::npos, readme.find(std::string("needs nothing but ") + oldest + " to 10")) << oldest;
}

TEST_F(ProductImage, VersionBlockUnderGermanWithTheBuildsFileVersion)
{
    HRSRC found = FindResourceExW(module, RT_VERSION, MAKEINTRESOURCEW(VS_VERSION_INFO),
                                  testsupport::PRODUCT_RESOURCE_LANGUAGE);
    ASSERT_NE(nullptr, found) << "version block not stored under language 1031";

    std::wstring path = ProductExePath();
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::string block(size, '\0');
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, &block[0]));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(&block[0], L"\\", reinterpret_cast<void**>(&fixed), &length));
    WORD built[4] = {};
    testsupport::ProductFileVersion(built);
    EXPECT_EQ(MAKELONG(built[1], built[0]), fixed->dwFileVersionMS);
    EXPECT_EQ(MAKELONG(built[3], built[2]), fixed->dwFileVersionLS);

    wchar_t* text = nullptr;
    ASSERT_TRUE(VerQueryValueW(&block[0], L"\\StringFileInfo\\040704B0\\FileVersion", reinterpret_cast<void**>(&text),
                               &length));
    EXPECT_EQ(testsupport::ProductVersionText(), text);
    for (const wchar_t* name : {L"CompanyName", L"ProductName", L"InternalName", L"OriginalFilename"}) {
        std::wstring query = std::wstring(L"\\StringFileInfo\\040704B0\\") + name;
        text = nullptr;
        EXPECT_TRUE(VerQueryValueW(&block[0], query.c_str(), reinterpret_cast<void**>(&text), &length) && text && *text)
            << testing::PrintToString(std::wstring(name));
    }
}

}  // namespace
