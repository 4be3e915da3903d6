// The files a user downloads, as the build made them: the sums match the three files, the shipped
// program is this build's program without its debug information and names the debug file, the
// archive holds the shipped program and its text, and the installer carries the program's version.
#include "release/ReleaseFiles.h"
#include "support/WineApp.h"

#include <gtest/gtest.h>
#include <wincrypt.h>

#include <map>
#include <sstream>
#include <string>

namespace {

using testsupport::ReadWholeFile;

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

std::string BaseName(const std::wstring& path) { return Narrow(path.substr(path.rfind(L'\\') + 1)); }

// SHA-256 in lower-case hex through CryptoAPI's AES provider, empty on failure.
std::string Sha256Hex(const std::string& bytes)
{
    std::string hex;
    HCRYPTPROV provider = 0;
    if (!CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT))
        return hex;
    HCRYPTHASH hash = 0;
    if (CryptCreateHash(provider, CALG_SHA_256, 0, 0, &hash)) {
        BYTE digest[32];
        DWORD length = sizeof(digest);
        if (CryptHashData(hash, reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()), 0) &&
            CryptGetHashParam(hash, HP_HASHVAL, digest, &length, 0)) {
            static const char digits[] = "0123456789abcdef";
            for (DWORD i = 0; i < length; ++i) {
                hex += digits[digest[i] >> 4];
                hex += digits[digest[i] & 15];
            }
        }
        CryptDestroyHash(hash);
    }
    CryptReleaseContext(provider, 0);
    return hex;
}

unsigned long Crc32Of(const std::string& bytes)
{
    return testsupport::Crc32(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

TEST(ReleaseFiles, SumsFileHoldsTheSha256OfTheInstallerTheArchiveAndTheDebugFile)
{
    // "<64 hex>  <name>" lines, as sha256sum -c reads them in the release folder.
    std::map<std::string, std::string> listed;
    std::istringstream lines(ReadWholeFile(release::SumsFile()));
    std::string line;
    while (std::getline(lines, line)) {
        ASSERT_GT(line.size(), 66u) << line;
        ASSERT_EQ("  ", line.substr(64, 2)) << line;
        listed[line.substr(66)] = line.substr(0, 64);
    }
    const std::wstring files[] = {release::Installer(), release::PortableArchive(), release::DebugFile()};
    ASSERT_EQ(3u, listed.size());
    for (const std::wstring& file : files) {
        std::string bytes = ReadWholeFile(file);
        ASSERT_FALSE(bytes.empty()) << BaseName(file);
        EXPECT_EQ(Sha256Hex(bytes), listed[BaseName(file)]) << BaseName(file);
    }
    // The digest itself is right: the SHA-256 of "abc".
    EXPECT_EQ("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", Sha256Hex("abc"));
}

TEST(ReleaseFiles, ShippedProgramIsThisBuildsProgramWithoutDebugInformationAndNamesTheDebugFile)
{
    const std::string built = ReadWholeFile(testsupport::ProductExePath());
    const std::string shipped = ReadWholeFile(release::ShippedProgram());
    const std::string debug = ReadWholeFile(release::DebugFile());
    std::vector<release::Section> builtSections = release::SectionsOf(built);
    std::vector<release::Section> shippedSections = release::SectionsOf(shipped);
    std::vector<release::Section> debugSections = release::SectionsOf(debug);
    ASSERT_FALSE(builtSections.empty());
    ASSERT_FALSE(shippedSections.empty());
    ASSERT_FALSE(debugSections.empty());

    // The same code, data and resources as the program the tests run.
    for (const char* name : {".text", ".rdata", ".data", ".rsrc"}) {
        const release::Section* mine = release::FindSection(shippedSections, name);
        const release::Section* theirs = release::FindSection(builtSections, name);
        ASSERT_TRUE(mine && theirs) << name;
        EXPECT_TRUE(mine->bytes == theirs->bytes) << name;
    }
    for (const release::Section& section : shippedSections)
        EXPECT_NE(0u, section.name.find(".debug_")) << "shipped with " << section.name;

    // The debug file holds the DWARF sections; the shipped program names it as it lies beside the
    // program in the build (Veromark4GUtility.debug), with the CRC of its bytes.
    for (const char* name : {".debug_info", ".debug_line", ".debug_abbrev"}) {
        const release::Section* section = release::FindSection(debugSections, name);
        const release::Section* fromBuild = release::FindSection(builtSections, name);
        ASSERT_TRUE(section && fromBuild) << name;
        EXPECT_TRUE(section->bytes == fromBuild->bytes) << name;
    }
    const release::Section* link = release::FindSection(shippedSections, ".gnu_debuglink");
    ASSERT_NE(nullptr, link);
    const std::string linked(link->bytes.c_str());
    EXPECT_EQ("Veromark4GUtility.debug", linked);
    const size_t crcAt = (linked.size() + 1 + 3) & ~size_t(3);
    ASSERT_GE(link->bytes.size(), crcAt + 4);
    unsigned long crc = 0;
    for (int i = 3; i >= 0; --i)
        crc = crc << 8 | static_cast<unsigned char>(link->bytes[crcAt + i]);
    EXPECT_EQ(Crc32Of(debug), crc);
}

TEST(ReleaseFiles, PortableArchiveHoldsTheShippedProgramAndWhatItNeedsInOneFolder)
{
    std::vector<release::ZipEntry> entries = release::ZipEntriesOf(ReadWholeFile(release::PortableArchive()));
    std::map<std::string, release::ZipEntry> files;
    for (const release::ZipEntry& entry : entries) {
        if (entry.name.back() != '/')
            files[entry.name] = entry;
    }
    const std::string folder = Narrow(release::Name()) + "/";
    ASSERT_EQ(2u, files.size());
    const std::string shipped = ReadWholeFile(release::ShippedProgram());
    ASSERT_EQ(1u, files.count(folder + "Veromark4GUtility.exe"));
    EXPECT_EQ(Crc32Of(shipped), files[folder + "Veromark4GUtility.exe"].crc);
    EXPECT_EQ(shipped.size(), files[folder + "Veromark4GUtility.exe"].size);
    ASSERT_EQ(1u, files.count(folder + "README.txt"));
    EXPECT_GT(files[folder + "README.txt"].size, 200u);
}

TEST(ReleaseFiles, InstallerCarriesTheProgramsVersion)
{
    release::FixedVersion program, installer;
    ASSERT_TRUE(release::ReadFixedVersion(release::ShippedProgram(), program));
    ASSERT_TRUE(release::ReadFixedVersion(release::Installer(), installer));
    EXPECT_EQ(program.fileMS, installer.fileMS);
    EXPECT_EQ(program.fileLS, installer.fileLS);
    EXPECT_EQ(program.productMS, installer.productMS);
    const std::wstring text = release::ReadVersionText(release::ShippedProgram(), L"FileVersion");
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text, release::ReadVersionText(release::Installer(), L"ProductVersion"));
    EXPECT_EQ(L"Veromark 4G Utility", release::ReadVersionText(release::Installer(), L"ProductName"));
    EXPECT_EQ(L"Veromark4GUtility-" + text, release::Name());
}

}  // namespace
