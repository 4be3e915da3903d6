// The installer as an administrator runs it (/S), in a temporary profile: the user's local
// application data and Start menu folders point at a fresh folder while a test runs. It puts the
// program and the uninstaller in the user's programs folder with a Start menu entry and an entry
// in the list of installed programs; the installed program runs; the uninstaller removes all that
// and keeps the user's settings unless asked; a second installation replaces the first in place.
#include "resource.h"
#include "release/ReleaseFiles.h"
#include "support/CompiledResources.h"
#include "support/ProductPages.h"
#include "support/ScenarioFile.h"
#include "support/WineApp.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using testsupport::ChildProcess;
using testsupport::DeleteTree;
using testsupport::ReadWholeFile;
using testsupport::WaitUntil;

const wchar_t SHELL_FOLDERS_KEY[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
const wchar_t UNINSTALL_KEY[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Veromark4GUtility";
const wchar_t SETTINGS_KEY[] = L"Software\\VeromarkNetwork\\Corvina";
const wchar_t PROGRAM_FOLDER[] = L"Veromark 4G Utility";
const DWORD INSTALL_TIMEOUT_MS = 60000;

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::vector<std::wstring> FilesIn(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

bool KeyExists(const wchar_t* path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

std::wstring RegistryText(const wchar_t* path, const wchar_t* name)
{
    wchar_t text[1024] = {};
    DWORD size = sizeof(text);
    if (RegGetValueW(HKEY_CURRENT_USER, path, name, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, text,
                     &size) != ERROR_SUCCESS)
        return std::wstring();
    return text;
}

DWORD RegistryNumber(const wchar_t* path, const wchar_t* name, DWORD fallback)
{
    DWORD value = 0, size = sizeof(value);
    if (RegGetValueW(HKEY_CURRENT_USER, path, name, RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS)
        return fallback;
    return value;
}

void SetRegistryText(const wchar_t* path, const wchar_t* name, DWORD type, const std::wstring& text)
{
    RegSetKeyValueW(HKEY_CURRENT_USER, path, name, type, text.c_str(),
                    static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

// The target of a shell link, empty when it cannot be read.
std::wstring ShortcutTarget(const std::wstring& link)
{
    std::wstring target;
    HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IShellLinkW* shellLink = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&shellLink)))) {
        IPersistFile* file = nullptr;
        if (SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
            wchar_t path[MAX_PATH] = {};
            if (SUCCEEDED(file->Load(link.c_str(), STGM_READ)) &&
                SUCCEEDED(shellLink->GetPath(path, MAX_PATH, nullptr, SLGP_RAWPATH)))
                target = path;
            file->Release();
        }
        shellLink->Release();
    }
    if (SUCCEEDED(init))
        CoUninitialize();
    return target;
}

// Points the user's local application data and Start menu programs folders at a fresh folder for
// the fixture's life, and keeps the settings and the uninstall entry of the prefix as they were.
class Installation : public testing::Test
{
protected:
    void SetUp() override
    {
        profile = testsupport::TempFolder() + L"veromark-profile-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                  std::to_wstring(GetTickCount());
        ASSERT_TRUE(CreateDirectoryW(profile.c_str(), nullptr));
        CreateDirectoryW((profile + L"\\Local").c_str(), nullptr);
        CreateDirectoryW((profile + L"\\Programs").c_str(), nullptr);
        for (Folder& folder : folders) {
            folder.previous = RegistryText(SHELL_FOLDERS_KEY, folder.name);
            SetRegistryText(SHELL_FOLDERS_KEY, folder.name, REG_EXPAND_SZ, profile + L"\\" + folder.sub);
        }
        RegDeleteTreeW(HKEY_CURRENT_USER, UNINSTALL_KEY);
        settingsSaved = KeyExists(SETTINGS_KEY);
        if (settingsSaved)
            CopyKey(SETTINGS_KEY, SavedSettingsKey().c_str());
        ASSERT_FALSE(release::Folder().empty()) << "VEROMARK_DIST_DIR not set";
    }

    void TearDown() override
    {
        for (const Folder& folder : folders) {
            if (folder.previous.empty())
                RegDeleteKeyValueW(HKEY_CURRENT_USER, SHELL_FOLDERS_KEY, folder.name);
            else
                SetRegistryText(SHELL_FOLDERS_KEY, folder.name, REG_EXPAND_SZ, folder.previous);
        }
        RegDeleteTreeW(HKEY_CURRENT_USER, UNINSTALL_KEY);
        RegDeleteTreeW(HKEY_CURRENT_USER, SETTINGS_KEY);
        if (settingsSaved) {
            CopyKey(SavedSettingsKey().c_str(), SETTINGS_KEY);
            RegDeleteTreeW(HKEY_CURRENT_USER, SavedSettingsKey().c_str());
        }
        DeleteTree(profile);
    }

    static void CopyKey(const wchar_t* from, const wchar_t* to)
    {
        HKEY source = nullptr, target = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, from, 0, KEY_READ, &source) == ERROR_SUCCESS &&
            RegCreateKeyExW(HKEY_CURRENT_USER, to, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &target, nullptr) ==
                ERROR_SUCCESS)
            RegCopyTreeW(source, nullptr, target);
        if (source)
            RegCloseKey(source);
        if (target)
            RegCloseKey(target);
    }
    std::wstring SavedSettingsKey() const
    {
        return L"Software\\VeromarkTests\\SettingsBeforeInstall" + std::to_wstring(GetCurrentProcessId());
    }

    std::wstring DefaultFolder() const { return profile + L"\\Local\\Programs\\" + PROGRAM_FOLDER; }
    std::wstring Shortcut() const { return profile + L"\\Programs\\Veromark 4G Utility.lnk"; }

    // Runs the installer with `arguments` and gives its exit code (STILL_ACTIVE when it did not end).
    static DWORD RunInstaller(const std::wstring& arguments)
    {
        ChildProcess installer;
        if (!installer.Start(release::Installer(), arguments))
            return static_cast<DWORD>(-1);
        return installer.WaitForExit(INSTALL_TIMEOUT_MS);
    }

    // The uninstaller runs from a copy in the temporary folder and its first process ends at
    // once: waits for the uninstall's effect instead.
    static bool Uninstall(const std::wstring& folder, const std::wstring& arguments)
    {
        ChildProcess uninstaller;
        if (!uninstaller.Start(folder + L"\\uninstall.exe", arguments))
            return false;
        return WaitUntil([&] { return !KeyExists(UNINSTALL_KEY) && !Exists(folder + L"\\uninstall.exe"); },
                         INSTALL_TIMEOUT_MS, 100);
    }

    std::wstring profile;
    bool settingsSaved = false;

private:
    struct Folder
    {
        const wchar_t* name;
        const wchar_t* sub;
        std::wstring previous;
    };
    Folder folders[2] = {{L"Local AppData", L"Local", L""}, {L"Programs", L"Programs", L""}};
};

TEST_F(Installation, SilentInstallPutsTheProgramTheUninstallerTheStartMenuEntryAndTheUninstallEntryInPlace)
{
    ASSERT_EQ(0u, RunInstaller(L"/S"));
    const std::wstring folder = DefaultFolder();
    const std::wstring program = folder + L"\\Veromark4GUtility.exe";
    EXPECT_EQ((std::vector<std::wstring>{L"Veromark4GUtility.exe", L"uninstall.exe"}), FilesIn(folder));
    const std::string installed = ReadWholeFile(program);
    ASSERT_FALSE(installed.empty());
    EXPECT_TRUE(installed == ReadWholeFile(release::ShippedProgram()))
        << "installed program differs from the release build";

    ASSERT_TRUE(Exists(Shortcut()));
    EXPECT_EQ(program, ShortcutTarget(Shortcut()));

    EXPECT_EQ(L"Veromark 4G Utility", RegistryText(UNINSTALL_KEY, L"DisplayName"));
    EXPECT_EQ(release::ReadVersionText(program, L"FileVersion"), RegistryText(UNINSTALL_KEY, L"DisplayVersion"));
    EXPECT_FALSE(RegistryText(UNINSTALL_KEY, L"DisplayVersion").empty());
    EXPECT_EQ(L"Veromark Network", RegistryText(UNINSTALL_KEY, L"Publisher"));
    EXPECT_EQ(folder, RegistryText(UNINSTALL_KEY, L"InstallLocation"));
    EXPECT_EQ(L"\"" + folder + L"\\uninstall.exe\"", RegistryText(UNINSTALL_KEY, L"UninstallString"));
    EXPECT_EQ(L"\"" + folder + L"\\uninstall.exe\" /S", RegistryText(UNINSTALL_KEY, L"QuietUninstallString"));
    EXPECT_EQ(program + L",0", RegistryText(UNINSTALL_KEY, L"DisplayIcon"));
    EXPECT_EQ(1u, RegistryNumber(UNINSTALL_KEY, L"NoModify", 0));
    EXPECT_EQ((installed.size() + ReadWholeFile(folder + L"\\uninstall.exe").size()) / 1024,
              RegistryNumber(UNINSTALL_KEY, L"EstimatedSize", 0));
}

TEST_F(Installation, InstalledProgramStartsAgainstTheStandInAndShowsItsWindow)
{
    ASSERT_EQ(0u, RunInstaller(L"/S"));
    testsupport::ScenarioFile scenario(L"installed");
    scenario.Set(L"Modem1", L"Manufacturer", L"QUALCOMM INCORPORATED");
    scenario.Set(L"Modem1", L"Provider", L"Installed Mobile");
    scenario.Set(L"Modem1", L"Imsi", L"262019876543210");

    ChildProcess product;
    ASSERT_TRUE(product.Start(DefaultFolder() + L"\\Veromark4GUtility.exe"));
    HWND window = product.WaitForWindow(testsupport::ProductWindowTitle());
    ASSERT_NE(nullptr, window);
    // The Status page shows the stand-in's modem: its carrier's name beside the page's gauge.
    EXPECT_TRUE(WaitUntil(
        [&] {
            HWND carrier = testsupport::PageControl(window, IDC_STATUS_GAUGE, IDC_STATUS_CARRIER);
            return carrier && testsupport::WindowText(carrier) == L"Installed Mobile";
        },
        10000));
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, product.WaitForExit(15000));
}

TEST_F(Installation, SilentUninstallRemovesWhatTheInstallerPutThereAndKeepsTheSettings)
{
    ASSERT_EQ(0u, RunInstaller(L"/S"));
    SetRegistryText(SETTINGS_KEY, L"Profile", REG_SZ, L"Kept Profile");
    // What the program itself writes beside itself when it fails goes with it.
    const std::wstring folder = DefaultFolder();
    for (const wchar_t* report : {L"\\Veromark4GUtility_Debug.txt", L"\\Veromark4GUtility_Debug.dmp"})
        CloseHandle(CreateFileW((folder + report).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));

    ASSERT_TRUE(Uninstall(folder, L"/S"));
    EXPECT_TRUE(WaitUntil([&] { return !Exists(folder); }, 10000)) << "left behind: " << FilesIn(folder).size();
    EXPECT_FALSE(Exists(Shortcut()));
    EXPECT_FALSE(KeyExists(UNINSTALL_KEY));
    EXPECT_EQ(L"Kept Profile", RegistryText(SETTINGS_KEY, L"Profile"));
}

TEST_F(Installation, UninstallRemovesTheSettingsWhenAskedAndLeavesTheUsersOwnFiles)
{
    ASSERT_EQ(0u, RunInstaller(L"/S"));
    SetRegistryText(SETTINGS_KEY, L"Profile", REG_SZ, L"Gone Profile");
    const std::wstring folder = DefaultFolder();
    const std::wstring own = folder + L"\\my notes.txt";
    CloseHandle(CreateFileW(own.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));

    ASSERT_TRUE(Uninstall(folder, L"/S /REMOVESETTINGS"));
    EXPECT_TRUE(WaitUntil([&] { return !KeyExists(SETTINGS_KEY); }, 10000));
    EXPECT_FALSE(Exists(folder + L"\\Veromark4GUtility.exe"));
    EXPECT_EQ(std::vector<std::wstring>{L"my notes.txt"}, FilesIn(folder));
}

TEST_F(Installation, SecondInstallReplacesTheFirstInItsFolder)
{
    // The first installation went into a folder of the user's choice, and its program is older.
    const std::wstring chosen = profile + L"\\Chosen Place";
    ASSERT_EQ(0u, RunInstaller(L"/S /D=" + chosen));
    const std::wstring program = chosen + L"\\Veromark4GUtility.exe";
    ASSERT_TRUE(Exists(program));
    HANDLE file = CreateFileW(program.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    DWORD written = 0;
    WriteFile(file, "older", 5, &written, nullptr);
    CloseHandle(file);

    ASSERT_EQ(0u, RunInstaller(L"/S"));
    EXPECT_TRUE(ReadWholeFile(program) == ReadWholeFile(release::ShippedProgram()));
    EXPECT_FALSE(Exists(DefaultFolder()));
    EXPECT_EQ(chosen, RegistryText(UNINSTALL_KEY, L"InstallLocation"));
    EXPECT_EQ((std::vector<std::wstring>{L"Veromark4GUtility.exe", L"uninstall.exe"}), FilesIn(chosen));
    EXPECT_EQ(program, ShortcutTarget(Shortcut()));
    EXPECT_EQ((std::vector<std::wstring>{L"Veromark 4G Utility.lnk"}), FilesIn(profile + L"\\Programs"));
}

// Windows keeps a running program's file locked: the update stops with an error instead of
// reporting success over a program it could not replace, and so does the uninstaller.
TEST_F(Installation, RunningProgramStopsTheUpdateAndTheUninstallWithTheProgramKept)
{
    ASSERT_EQ(0u, RunInstaller(L"/S"));
    const std::wstring folder = DefaultFolder();
    ChildProcess product;
    ASSERT_TRUE(product.Start(folder + L"\\Veromark4GUtility.exe"));
    HWND window = product.WaitForWindow(testsupport::ProductWindowTitle());
    ASSERT_NE(nullptr, window);

    EXPECT_EQ(2u, RunInstaller(L"/S"));
    // Run in place (_?=), the uninstaller's own exit code tells.
    ChildProcess uninstaller;
    ASSERT_TRUE(uninstaller.Start(folder + L"\\uninstall.exe", L"/S _?=" + folder));
    EXPECT_EQ(2u, uninstaller.WaitForExit(INSTALL_TIMEOUT_MS));
    EXPECT_TRUE(Exists(Shortcut()));
    EXPECT_TRUE(KeyExists(UNINSTALL_KEY));
    EXPECT_TRUE(ReadWholeFile(folder + L"\\Veromark4GUtility.exe") == ReadWholeFile(release::ShippedProgram()));

    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, product.WaitForExit(15000));
    EXPECT_EQ(0u, RunInstaller(L"/S"));
}

}  // namespace
