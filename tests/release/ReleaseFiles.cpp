#include "release/ReleaseFiles.h"
#include "support/WineApp.h"

#include <stdio.h>
#include <string.h>

namespace release {

std::wstring Folder() { return testsupport::Environment(L"VEROMARK_DIST_DIR"); }
std::wstring Name() { return testsupport::Environment(L"VEROMARK_RELEASE_NAME"); }
std::wstring ShippedProgram() { return testsupport::Environment(L"VEROMARK_SHIPPED_EXE"); }
std::wstring Installer() { return Folder() + L"\\" + Name() + L"-setup.exe"; }
std::wstring PortableArchive() { return Folder() + L"\\" + Name() + L"-portable.zip"; }
std::wstring DebugFile() { return Folder() + L"\\" + Name() + L".debug"; }
std::wstring SumsFile() { return Folder() + L"\\" + Name() + L".sha256"; }

namespace {

unsigned long Get16(const std::string& b, size_t at)
{
    return at + 2 <= b.size() ? static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8 : 0;
}

unsigned long Get32(const std::string& b, size_t at)
{
    return at + 4 <= b.size() ? Get16(b, at) | Get16(b, at + 2) << 16 : 0;
}

}  // namespace

std::vector<Section> SectionsOf(const std::string& image)
{
    std::vector<Section> sections;
    if (image.size() < 0x40 || Get16(image, 0) != IMAGE_DOS_SIGNATURE)
        return sections;
    const size_t pe = Get32(image, 0x3C);
    if (Get32(image, pe) != IMAGE_NT_SIGNATURE)
        return sections;
    const unsigned long count = Get16(image, pe + 6);
    const size_t symbols = Get32(image, pe + 12);
    const size_t strings = symbols + Get32(image, pe + 16) * 18;  // the string table follows the symbols
    const size_t table = pe + 24 + Get16(image, pe + 20);
    for (unsigned long i = 0; i < count; ++i) {
        const size_t header = table + i * 40;
        if (header + 40 > image.size())
            return std::vector<Section>();
        Section section;
        section.name.assign(image.c_str() + header, strnlen(image.c_str() + header, 8));
        if (section.name.size() > 1 && section.name[0] == '/' && symbols) {
            size_t at = strings + strtoul(section.name.c_str() + 1, nullptr, 10);
            section.name = at < image.size() ? std::string(image.c_str() + at) : std::string();
        }
        const size_t size = Get32(image, header + 16), offset = Get32(image, header + 20);
        if (offset + size <= image.size())
            section.bytes = image.substr(offset, size);
        sections.push_back(section);
    }
    return sections;
}

const Section* FindSection(const std::vector<Section>& sections, const std::string& name)
{
    for (const Section& section : sections) {
        if (section.name == name)
            return &section;
    }
    return nullptr;
}

namespace {

std::vector<BYTE> VersionBlock(const std::wstring& path)
{
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    std::vector<BYTE> block(size);
    if (!size || !GetFileVersionInfoW(path.c_str(), 0, size, block.data()))
        block.clear();
    return block;
}

}  // namespace

bool ReadFixedVersion(const std::wstring& path, FixedVersion& version)
{
    std::vector<BYTE> block = VersionBlock(path);
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (block.empty() || !VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &length) ||
        length < sizeof(*info))
        return false;
    version.fileMS = info->dwFileVersionMS;
    version.fileLS = info->dwFileVersionLS;
    version.productMS = info->dwProductVersionMS;
    version.productLS = info->dwProductVersionLS;
    return true;
}

std::wstring ReadVersionText(const std::wstring& path, const wchar_t* name)
{
    std::vector<BYTE> block = VersionBlock(path);
    WORD* translation = nullptr;
    UINT length = 0;
    if (block.empty() ||
        !VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length) ||
        length < 4)
        return std::wstring();
    wchar_t key[128];
    swprintf(key, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translation[0], translation[1], name);
    wchar_t* text = nullptr;
    if (!VerQueryValueW(block.data(), key, reinterpret_cast<void**>(&text), &length) || !text)
        return std::wstring();
    return text;
}

std::vector<ZipEntry> ZipEntriesOf(const std::string& archive)
{
    std::vector<ZipEntry> entries;
    // The end-of-central-directory record: the last "PK\5\6" (a comment may follow it).
    size_t end = archive.rfind(std::string("PK\x05\x06", 4));
    if (end == std::string::npos)
        return entries;
    const unsigned long count = Get16(archive, end + 10);
    size_t at = Get32(archive, end + 16);
    for (unsigned long i = 0; i < count; ++i) {
        if (Get32(archive, at) != 0x02014B50)
            return std::vector<ZipEntry>();
        ZipEntry entry;
        entry.crc = Get32(archive, at + 16);
        entry.size = Get32(archive, at + 24);
        const size_t nameLength = Get16(archive, at + 28);
        entry.name = archive.substr(at + 46, nameLength);
        entries.push_back(entry);
        at += 46 + nameLength + Get16(archive, at + 30) + Get16(archive, at + 32);
    }
    return entries;
}

}  // namespace release
