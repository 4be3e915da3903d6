#include "MbnSimSupport.h"
#include "support/WineApp.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace {

using testsupport::ReadWholeFile;

std::string Narrow(const std::wstring& text)
{
    int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n - 1 : 0, '\0');
    if (n > 1)
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0], n, nullptr, nullptr);
    return out;
}

void WriteFileReplacing(const std::wstring& path, const std::string& bytes)
{
    std::wstring temporary = path + L".new";
    {
        std::ofstream out(Narrow(temporary).c_str(), std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

}  // namespace

TestScenario::TestScenario()
{
    static LONG counter = 0;
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    folder = std::wstring(temp) + L"mbnsim-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
             std::to_wstring(InterlockedIncrement(&counter));
    CreateDirectoryW(folder.c_str(), nullptr);
    CreateDirectoryW((folder + L"\\scenario.profiles").c_str(), nullptr);
    path = folder + L"\\scenario.ini";
    Write("");
    SetEnvironmentVariableW(L"VEROMARK_MBN_SCENARIO", path.c_str());
}

TestScenario::~TestScenario()
{
    SetEnvironmentVariableW(L"VEROMARK_MBN_SCENARIO", nullptr);
    WIN32_FIND_DATAW found;
    std::wstring profiles = folder + L"\\scenario.profiles";
    HANDLE search = FindFirstFileW((profiles + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE)
    {
        do
            DeleteFileW((profiles + L"\\" + found.cFileName).c_str());
        while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(profiles.c_str());
    DeleteFileW(path.c_str());
    RemoveDirectoryW(folder.c_str());
}

void TestScenario::Write(const std::string& ini) { WriteFileReplacing(path, ini); }

void TestScenario::AddProfile(const std::string& fileName, const std::string& xml)
{
    std::wstring name(fileName.begin(), fileName.end());
    WriteFileReplacing(folder + L"\\scenario.profiles\\" + name, xml);
}

std::wstring TestScenario::Value(const wchar_t* section, const wchar_t* key) const
{
    wchar_t buffer[1024];
    GetPrivateProfileStringW(section, key, L"", buffer, 1024, path.c_str());
    return buffer;
}

std::vector<std::string> TestScenario::ProfileFiles() const
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    std::wstring profiles = folder + L"\\scenario.profiles";
    HANDLE search = FindFirstFileW((profiles + L"\\*.xml").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE)
    {
        do
            names.push_back(found.cFileName);
        while (FindNextFileW(search, &found));
        FindClose(search);
    }
    std::sort(names.begin(), names.end());
    std::vector<std::string> contents;
    for (const auto& name : names)
        contents.push_back(ReadWholeFile(profiles + L"\\" + name));
    return contents;
}

static LONG CallCounter(const char* name)
{
    HMODULE module = GetModuleHandleW(L"mbnsim.dll");
    if (!module)
        return -1;
    typedef LONG(WINAPI * Counter)();
    Counter counter = reinterpret_cast<Counter>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return counter ? counter() : -1;
}

LONG StandInLiveObjects() { return CallCounter("SimMbnLiveObjects"); }
LONG StandInAdvisedSinks() { return CallCounter("SimMbnAdvisedSinks"); }

RecordingSink::RecordingSink()
    : lastKind(L""), lastRequest(0), lastStatus(E_FAIL), lastThread(0), stateAtCompletion(MBN_ACTIVATION_STATE_NONE),
      completions(0), refs(1), completed(CreateEventW(nullptr, FALSE, FALSE, nullptr))
{
    ZeroMemory(&lastPinInfo, sizeof(lastPinInfo));
}

RecordingSink::~RecordingSink() { CloseHandle(completed); }

HRESULT RecordingSink::QueryInterface(REFIID iid, void** out)
{
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IMbnPinEvents)
        *out = static_cast<IMbnPinEvents*>(this);
    else if (iid == IID_IMbnConnectionEvents)
        *out = static_cast<IMbnConnectionEvents*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG RecordingSink::AddRef() { return InterlockedIncrement(&refs); }

ULONG RecordingSink::Release()
{
    LONG n = InterlockedDecrement(&refs);
    if (n == 0)
        delete this;
    return n;
}

void RecordingSink::Complete(const wchar_t* kind, ULONG request, HRESULT status)
{
    lastKind = kind;
    lastRequest = request;
    lastStatus = status;
    lastThread = GetCurrentThreadId();
    InterlockedIncrement(&completions);
    SetEvent(completed);
}

HRESULT RecordingSink::OnEnableComplete(IMbnPin*, MBN_PIN_INFO* info, ULONG request, HRESULT status)
{
    if (info)
        lastPinInfo = *info;
    Complete(L"Enable", request, status);
    return S_OK;
}
HRESULT RecordingSink::OnDisableComplete(IMbnPin*, MBN_PIN_INFO* info, ULONG request, HRESULT status)
{
    if (info)
        lastPinInfo = *info;
    Complete(L"Disable", request, status);
    return S_OK;
}
HRESULT RecordingSink::OnEnterComplete(IMbnPin*, MBN_PIN_INFO* info, ULONG request, HRESULT status)
{
    if (info)
        lastPinInfo = *info;
    Complete(L"Enter", request, status);
    return S_OK;
}
HRESULT RecordingSink::OnChangeComplete(IMbnPin*, MBN_PIN_INFO*, ULONG, HRESULT) { return S_OK; }
HRESULT RecordingSink::OnUnblockComplete(IMbnPin*, MBN_PIN_INFO*, ULONG, HRESULT) { return S_OK; }

HRESULT RecordingSink::OnConnectComplete(IMbnConnection* connection, ULONG request, HRESULT status)
{
    BSTR profile = nullptr;
    if (connection)
        connection->GetConnectionState(&stateAtCompletion, &profile);
    SysFreeString(profile);
    Complete(L"Connect", request, status);
    return S_OK;
}
HRESULT RecordingSink::OnDisconnectComplete(IMbnConnection* connection, ULONG request, HRESULT status)
{
    BSTR profile = nullptr;
    if (connection)
        connection->GetConnectionState(&stateAtCompletion, &profile);
    SysFreeString(profile);
    Complete(L"Disconnect", request, status);
    return S_OK;
}
HRESULT RecordingSink::OnConnectStateChange(IMbnConnection*) { return S_OK; }
HRESULT RecordingSink::OnVoiceCallStateChange(IMbnConnection*) { return S_OK; }

bool RecordingSink::WaitForCompletion(DWORD timeoutMs) { return WaitForSingleObject(completed, timeoutMs) == WAIT_OBJECT_0; }
