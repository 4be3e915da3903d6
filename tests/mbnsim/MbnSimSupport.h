// Test helpers for the Mobile Broadband stand-in: a private scenario per test, event sinks that
// record what the service calls, and the stand-in's live-reference counters.
#pragma once

#include "mbn/MbnApi.h"

#include <windows.h>
#include <string>
#include <vector>

// Writes a scenario (INI text) and profile documents into a fresh folder and points the stand-in
// at it through VEROMARK_MBN_SCENARIO; the variable is cleared again when the object goes.
class TestScenario
{
public:
    TestScenario();
    ~TestScenario();
    void Write(const std::string& ini);  // replaced in one step, as a running program may read it
    void AddProfile(const std::string& fileName, const std::string& xml);
    std::wstring Value(const wchar_t* section, const wchar_t* key) const;
    std::vector<std::string> ProfileFiles() const;  // contents of the store, in file order
    const std::wstring& Path() const { return path; }

private:
    std::wstring folder;
    std::wstring path;
};

// The counters the stand-in exports (null when the DLL is not loaded in this process).
LONG StandInLiveObjects();
LONG StandInAdvisedSinks();

// A sink for both event interfaces that records the last completion and the calling thread.
class RecordingSink final : public IMbnPinEvents, public IMbnConnectionEvents
{
public:
    RecordingSink();
    ~RecordingSink();
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE OnEnableComplete(IMbnPin*, MBN_PIN_INFO*, ULONG, HRESULT) override;
    HRESULT STDMETHODCALLTYPE OnDisableComplete(IMbnPin*, MBN_PIN_INFO*, ULONG, HRESULT) override;
    HRESULT STDMETHODCALLTYPE OnEnterComplete(IMbnPin*, MBN_PIN_INFO*, ULONG, HRESULT) override;
    HRESULT STDMETHODCALLTYPE OnChangeComplete(IMbnPin*, MBN_PIN_INFO*, ULONG, HRESULT) override;
    HRESULT STDMETHODCALLTYPE OnUnblockComplete(IMbnPin*, MBN_PIN_INFO*, ULONG, HRESULT) override;
    HRESULT STDMETHODCALLTYPE OnConnectComplete(IMbnConnection*, ULONG, HRESULT) override;
    HRESULT STDMETHODCALLTYPE OnDisconnectComplete(IMbnConnection*, ULONG, HRESULT) override;
    HRESULT STDMETHODCALLTYPE OnConnectStateChange(IMbnConnection*) override;
    HRESULT STDMETHODCALLTYPE OnVoiceCallStateChange(IMbnConnection*) override;

    // Waits (bounded) for the next completion; false on timeout.
    bool WaitForCompletion(DWORD timeoutMs);

    const wchar_t* lastKind;  // "Enable", "Disable", "Enter", "Connect", "Disconnect"
    ULONG lastRequest;
    HRESULT lastStatus;
    DWORD lastThread;
    MBN_PIN_INFO lastPinInfo;
    MBN_ACTIVATION_STATE stateAtCompletion;
    LONG completions;

private:
    void Complete(const wchar_t* kind, ULONG request, HRESULT status);
    LONG refs;
    HANDLE completed;
};
