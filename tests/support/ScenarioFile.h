// A scenario file of the Mobile Broadband stand-in (sim/mbn) for one test: a fresh INI file (and
// profile folder) in the temporary folder, named by the VEROMARK_MBN_SCENARIO variable of this
// process (and so of the programs it starts); the file goes and the variable is put back when the
// object goes.
//
// The file is edited as text under the stand-in's own cross-process lock, never through the
// system's profile functions: those keep a per-process copy, which in the test process may be
// older than what the stand-in in the program under test wrote (its call counts, the states a
// connection reached). Each write moves the file's last-write time on, so that a stand-in in this
// process, which reads through those functions, never keeps an older copy of it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace testsupport {

class ScenarioFile
{
public:
    explicit ScenarioFile(const wchar_t* tag = L"scenario");
    ~ScenarioFile();
    ScenarioFile(const ScenarioFile&) = delete;
    ScenarioFile& operator=(const ScenarioFile&) = delete;

    // Replaces the whole file: wide text is stored as UTF-16 with a byte order mark (so any text
    // survives), narrow text byte for byte (the stand-in reads it in the ANSI code page).
    void Write(const std::wstring& ini) const;
    void Write(const std::string& ini) const;
    void Write(const char* ini) const { Write(std::string(ini)); }
    void Write(const wchar_t* ini) const { Write(std::wstring(ini)); }

    // Sets one value and keeps the rest of the file; a section that is not there is added.
    void Set(const wchar_t* section, const wchar_t* key, const std::wstring& value) const;
    void Set(const wchar_t* section, const wchar_t* key, long value) const
    {
        Set(section, key, std::to_wstring(value));
    }
    // Takes a whole section out: for a modem section, the modem is unplugged.
    void Remove(const wchar_t* section) const;

    // A value as the file holds it now (without surrounding blanks), empty when there is none.
    std::wstring Get(const wchar_t* section, const wchar_t* key) const;
    std::wstring Value(const wchar_t* section, const wchar_t* key) const { return Get(section, key); }
    long GetInt(const wchar_t* section, const wchar_t* key, long fallback) const;
    // How often the program made the call (the scenario needs [Service] CountCalls=1).
    long Calls(const wchar_t* call) const { return GetInt(L"Calls", call, 0); }

    // The stand-in's profile store: the folder beside the file.
    std::wstring ProfileFolder() const { return stem + L".profiles"; }
    // Stores a profile document under `file`: wide text as UTF-8, narrow text byte for byte.
    void AddProfile(const std::wstring& file, const std::wstring& xml) const;
    void AddProfile(const std::string& file, const std::string& bytes) const;
    // Number of profile documents the store holds, and their bytes in file name order.
    int ProfileCount() const { return static_cast<int>(ProfileFiles().size()); }
    std::vector<std::string> ProfileFiles() const;

    const std::wstring& Path() const { return path; }

    // Waits up to `timeoutMs` for the stand-in loaded in this process to have looked at the file
    // since its last write here: what the look had to tell has then been told (posted, broadcast).
    bool WaitForTheWatch(DWORD timeoutMs) const;

    // A modem of the maker the program looks for (Qualcomm), registered on its home network, ready
    // and disconnected, as section `section`; a test sets what else its case needs.
    void AddReadyModem(const wchar_t* section = L"Modem1") const;
    // The modem of the demo as section Modem1: a Qualcomm modem on its home network, disconnected,
    // PIN protection off, with its modem-provisioned profile.
    void AddHomeNetworkModem() const;
    // Empties the profile store.
    void RemoveProfiles() const;

private:
    std::wstring ReadAll() const;
    void WriteAll(const std::wstring& text) const;
    void WriteBytes(const void* data, size_t size) const;

    std::wstring stem;
    std::wstring path;
    std::wstring previousVariable;
    bool hadVariable = false;
    mutable ULONGLONG lastStamp = 0;
};

// The stand-in's counters in this process (the exports of mbnsim.dll): its live COM objects and
// the sinks advised with it; -1 while the stand-in is not loaded here.
LONG StandInLiveObjects();
LONG StandInAdvisedSinks();

// The service section that has the stand-in count the program's calls (read with Calls).
const wchar_t COUNTING_SERVICE[] = L"[Service]\r\nCountCalls=1\r\n";

// A modem section of a scenario, as INI text.
std::wstring ModemSection(const wchar_t* section, const wchar_t* interfaceId, const wchar_t* manufacturer,
                          const std::wstring& extra = L"");

// A profile document with just the parts the stand-in requires.
std::wstring MinimalProfile(const std::wstring& nameElement, const std::wstring& subscriber = L"001010123456789");

}  // namespace testsupport
