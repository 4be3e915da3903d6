// The stand-in's state: an INI file that tests and the demo write and that the stand-in reads on
// every call and writes back when its state changes (see sim/README.md for the format).
#pragma once

#include <windows.h>
#include <string>
#include <vector>

namespace scenario {

std::wstring Path();  // VEROMARK_MBN_SCENARIO, else scenario.ini beside the stand-in's DLL
std::wstring FolderOf(const std::wstring& path);
// Called on the calling thread when Path() gives another name than the time before (the watch of
// outside changes then moves to the new scenario at once).
void SetPathChangeCallback(void (*callback)());

// The file's path, size and last-write time as one text (and the last-write time alone in
// `lastWrite`, 0 for a missing file); false while the file is missing or was written too recently
// for an unchanged stamp to mean unchanged contents.
bool SettledStamp(std::wstring& stamp, ULONGLONG* lastWrite = nullptr);

std::wstring Read(const std::wstring& section, const wchar_t* key, const wchar_t* fallback);
long ReadInt(const std::wstring& section, const wchar_t* key, long fallback);
// A delay in milliseconds; "never" (or a negative number) gives -1.
long ReadDelay(const std::wstring& section, const wchar_t* key, long fallback);
void Write(const std::wstring& section, const wchar_t* key, const std::wstring& value);
void WriteInt(const std::wstring& section, const wchar_t* key, long value);

// Modem sections ("Modem..." in file order) and lookups by identifier.
std::vector<std::wstring> Modems();
std::wstring InterfaceIdOf(const std::wstring& modem);
std::wstring ConnectionIdOf(const std::wstring& modem);
bool FindModem(const std::wstring& interfaceId, std::wstring& modem);
bool FindModemByConnection(const std::wstring& connectionId, std::wstring& modem);

// Failure injection: [Fail] <call>=<hresult> or, in a modem section, Fail.<call>=<hresult>.
// `*` as the call fails every call not named on its own. Every call passes here; with [Service] CountCalls=1 it is also
// counted as [Calls] <call>=<n>.
bool Injected(const std::wstring& modem, const wchar_t* call, HRESULT& result);
// "Missing" list of a modem section, and [Service] Unavailable list of class names.
bool Missing(const std::wstring& modem, const wchar_t* name);
bool ClassUnavailable(const wchar_t* name);
// S_OK, or how activating the class fails while the service is stopped ([Service] Stopped= lists
// it; StoppedStatus=, by default HRESULT_FROM_WIN32(ERROR_SERVICE_DISABLED)).
HRESULT ClassStoppedStatus(const wchar_t* name);
HRESULT ParseResult(const std::wstring& text, HRESULT fallback);

// Milliseconds of the system clock, comparable between processes.
LONGLONG NowMs();

// The profile store: one file per profile in a folder, listed in file-name order.
struct StoredProfile
{
    std::wstring file;
    std::wstring xml;
};
std::wstring ProfileFolder();
std::vector<StoredProfile> Profiles();
bool WriteProfile(const std::wstring& file, const std::wstring& xml);
std::wstring NewProfileFile();

}  // namespace scenario
