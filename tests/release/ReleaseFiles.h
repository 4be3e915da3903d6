// Where the build put the release files, and readers of what they hold (PE sections, version
// blocks, zip entries), for the tests of the release files and of the installer.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace release {

std::wstring Folder();          // <build>\dist, what a user downloads
std::wstring Name();            // Veromark4GUtility-<version>
std::wstring ShippedProgram();  // <build>\release\Veromark4GUtility.exe: the stripped program the packages carry
std::wstring Installer();
std::wstring PortableArchive();
std::wstring DebugFile();
std::wstring SumsFile();

struct Section
{
    std::string name;   // long names resolved through the COFF string table
    std::string bytes;  // raw data as stored in the file
};

// The sections of a PE image in file order; empty when `image` is no PE image.
std::vector<Section> SectionsOf(const std::string& image);
const Section* FindSection(const std::vector<Section>& sections, const std::string& name);

struct FixedVersion
{
    DWORD fileMS = 0, fileLS = 0, productMS = 0, productLS = 0;
};

// The fixed version record of a file's version block; false when there is none.
bool ReadFixedVersion(const std::wstring& path, FixedVersion& version);
// A value of the first string table of a file's version block, empty when missing.
std::wstring ReadVersionText(const std::wstring& path, const wchar_t* name);

struct ZipEntry
{
    std::string name;
    unsigned long crc = 0;
    unsigned long size = 0;  // uncompressed
};

// The entries of a zip archive's central directory; empty when it cannot be read.
std::vector<ZipEntry> ZipEntriesOf(const std::string& archive);

}  // namespace release
