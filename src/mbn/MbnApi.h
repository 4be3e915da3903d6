// The program's own declarations of the Windows Mobile Broadband API (mbnapi), written from
// Microsoft's public documentation of that API, because the cross toolchain ships no mbnapi.h.
// Every interface lists all of its methods in the documented vtable order, including those the
// program never calls, so that each slot sits where Windows has it.
#pragma once

#include <windows.h>
#include <unknwn.h>
#include <oleauto.h>
#include <ocidl.h>

// Class ids of the service's creatable objects.
extern const CLSID CLSID_MbnInterfaceManager;
extern const CLSID CLSID_MbnConnectionManager;
extern const CLSID CLSID_MbnConnectionProfileManager;

// Interface ids.
extern const IID IID_IMbnInterfaceManager;
extern const IID IID_IMbnInterface;
extern const IID IID_IMbnInterfaceEvents;
extern const IID IID_IMbnSubscriberInformation;
extern const IID IID_IMbnSignal;
extern const IID IID_IMbnRegistration;
extern const IID IID_IMbnConnectionManager;
extern const IID IID_IMbnConnection;
extern const IID IID_IMbnConnectionEvents;
extern const IID IID_IMbnConnectionProfileManager;
extern const IID IID_IMbnConnectionProfile;
extern const IID IID_IMbnPinManager;
extern const IID IID_IMbnPin;
extern const IID IID_IMbnPinEvents;
extern const IID IID_IMbnPinManagerEvents;

enum MBN_READY_STATE
{
    MBN_READY_STATE_OFF = 0,
    MBN_READY_STATE_INITIALIZED = 1,
    MBN_READY_STATE_SIM_NOT_INSERTED = 2,
    MBN_READY_STATE_BAD_SIM = 3,
    MBN_READY_STATE_FAILURE = 4,
    MBN_READY_STATE_NOT_ACTIVATED = 5,
    MBN_READY_STATE_DEVICE_LOCKED = 6,
    MBN_READY_STATE_DEVICE_BLOCKED = 7,
    MBN_READY_STATE_NO_ESIM_PROFILE = 8
};

enum MBN_REGISTER_STATE
{
    MBN_REGISTER_STATE_NONE = 0,
    MBN_REGISTER_STATE_DEREGISTERED = 1,
    MBN_REGISTER_STATE_SEARCHING = 2,
    MBN_REGISTER_STATE_HOME = 3,
    MBN_REGISTER_STATE_ROAMING = 4,
    MBN_REGISTER_STATE_PARTNER = 5,
    MBN_REGISTER_STATE_DENIED = 6
};

enum MBN_REGISTER_MODE
{
    MBN_REGISTER_MODE_NONE = 0,
    MBN_REGISTER_MODE_AUTOMATIC = 1,
    MBN_REGISTER_MODE_MANUAL = 2
};

enum MBN_ACTIVATION_STATE
{
    MBN_ACTIVATION_STATE_NONE = 0,
    MBN_ACTIVATION_STATE_ACTIVATED = 1,
    MBN_ACTIVATION_STATE_ACTIVATING = 2,
    MBN_ACTIVATION_STATE_DEACTIVATED = 3,
    MBN_ACTIVATION_STATE_DEACTIVATING = 4
};

enum MBN_CONNECTION_MODE
{
    MBN_CONNECTION_MODE_PROFILE = 0,
    MBN_CONNECTION_MODE_TMP_PROFILE = 1
};

enum MBN_VOICE_CALL_STATE
{
    MBN_VOICE_CALL_STATE_NONE = 0,
    MBN_VOICE_CALL_STATE_IN_PROGRESS = 1,
    MBN_VOICE_CALL_STATE_HANGUP = 2
};

enum MBN_PIN_TYPE
{
    MBN_PIN_TYPE_NONE = 0,
    MBN_PIN_TYPE_CUSTOM = 1,
    MBN_PIN_TYPE_PIN1 = 2,
    MBN_PIN_TYPE_PIN2 = 3,
    MBN_PIN_TYPE_DEVICE_SIM_PIN = 4,
    MBN_PIN_TYPE_DEVICE_FIRST_SIM_PIN = 5,
    MBN_PIN_TYPE_NETWORK_PIN = 6,
    MBN_PIN_TYPE_NETWORK_SUBSET_PIN = 7,
    MBN_PIN_TYPE_SVC_PROVIDER_PIN = 8,
    MBN_PIN_TYPE_CORPORATE_PIN = 9,
    MBN_PIN_TYPE_SUBSIDY_LOCK = 10
};

enum MBN_PIN_MODE
{
    MBN_PIN_MODE_ENABLED = 1,
    MBN_PIN_MODE_DISABLED = 2
};

enum MBN_PIN_STATE
{
    MBN_PIN_STATE_NONE = 0,
    MBN_PIN_STATE_ENTER = 1,
    MBN_PIN_STATE_UNBLOCK = 2
};

enum MBN_PIN_FORMAT
{
    MBN_PIN_FORMAT_NONE = 0,
    MBN_PIN_FORMAT_NUMERIC = 1,
    MBN_PIN_FORMAT_ALPHANUMERIC = 2
};

enum MBN_CELLULAR_CLASS
{
    MBN_CELLULAR_CLASS_NONE = 0,
    MBN_CELLULAR_CLASS_GSM = 1,
    MBN_CELLULAR_CLASS_CDMA = 2
};

enum MBN_VOICE_CLASS
{
    MBN_VOICE_CLASS_NONE = 0,
    MBN_VOICE_CLASS_NO_VOICE = 1,
    MBN_VOICE_CLASS_SEPARATE_VOICE_DATA = 2,
    MBN_VOICE_CLASS_SIMULTANEOUS_VOICE_DATA = 3
};

// Special signal readings (the documented MBN_SIGNAL_CONSTANTS values).
const ULONG MBN_RSSI_DEFAULT = 0xffffffff;
const ULONG MBN_RSSI_DISABLE = 0;
const ULONG MBN_RSSI_UNKNOWN = 99;
const ULONG MBN_ERROR_RATE_UNKNOWN = 99;

struct MBN_INTERFACE_CAPS
{
    MBN_CELLULAR_CLASS cellularClass;
    MBN_VOICE_CLASS voiceClass;
    ULONG dataClass;
    BSTR customDataClass;
    ULONG gsmBandClass;
    ULONG cdmaBandClass;
    BSTR customBandClass;
    ULONG smsCaps;
    ULONG controlCaps;
    BSTR deviceID;
    BSTR manufacturer;
    BSTR model;
    BSTR firmwareInfo;
};

struct MBN_PROVIDER
{
    BSTR providerID;
    ULONG providerState;
    BSTR providerName;
    ULONG dataClass;
};

// MBN_PIN_CONSTANTS: the PIN information's values for "not known".
const ULONG MBN_ATTEMPTS_REMAINING_UNKNOWN = 0xffffffff;
const ULONG MBN_PIN_LENGTH_UNKNOWN = 0xffffffff;

struct MBN_PIN_INFO
{
    MBN_PIN_STATE pinState;
    MBN_PIN_TYPE pinType;
    ULONG attemptsRemaining;
};

struct IMbnInterface;
struct IMbnConnection;
struct IMbnPinManager;

struct IMbnInterfaceManager : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE GetInterface(LPCWSTR interfaceID, IMbnInterface** mbnInterface) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInterfaces(SAFEARRAY** mbnInterfaces) = 0;
};

struct IMbnSubscriberInformation : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE get_SubscriberID(BSTR* subscriberID) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_SimIccID(BSTR* simIccID) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_TelephoneNumbers(SAFEARRAY** telephoneNumbers) = 0;
};

struct IMbnInterface : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE get_InterfaceID(BSTR* interfaceID) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInterfaceCapability(MBN_INTERFACE_CAPS* interfaceCaps) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSubscriberInformation(IMbnSubscriberInformation** subscriberInformation) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetReadyState(MBN_READY_STATE* readyState) = 0;
    virtual HRESULT STDMETHODCALLTYPE InEmergencyMode(VARIANT_BOOL* emergencyMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetHomeProvider(MBN_PROVIDER* homeProvider) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPreferredProviders(SAFEARRAY** preferredProviders) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPreferredProviders(SAFEARRAY* preferredProviders, ULONG* requestID) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetVisibleProviders(ULONG* age, SAFEARRAY** visibleProviders) = 0;
    virtual HRESULT STDMETHODCALLTYPE ScanNetwork(ULONG* requestID) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetConnection(IMbnConnection** mbnConnection) = 0;
};

struct IMbnSignal : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE GetSignalStrength(ULONG* signalStrength) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSignalError(ULONG* signalError) = 0;
};

struct IMbnRegistration : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE GetRegisterState(MBN_REGISTER_STATE* registerState) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRegisterMode(MBN_REGISTER_MODE* registerMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetProviderID(BSTR* providerID) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetProviderName(BSTR* providerName) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRoamingText(BSTR* roamingText) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAvailableDataClasses(ULONG* availableDataClasses) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentDataClass(ULONG* currentDataClass) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRegistrationNetworkError(ULONG* registrationNetworkError) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPacketAttachNetworkError(ULONG* packetAttachNetworkError) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRegisterMode(MBN_REGISTER_MODE registerMode, LPCWSTR providerID,
                                                      ULONG dataClass, ULONG* requestID) = 0;
};

struct IMbnConnection : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE get_ConnectionID(BSTR* connectionID) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_InterfaceID(BSTR* interfaceID) = 0;
    virtual HRESULT STDMETHODCALLTYPE Connect(MBN_CONNECTION_MODE connectionMode, LPCWSTR strProfile,
                                              ULONG* requestID) = 0;
    virtual HRESULT STDMETHODCALLTYPE Disconnect(ULONG* requestID) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetConnectionState(MBN_ACTIVATION_STATE* connectionState, BSTR* profileName) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetVoiceCallState(MBN_VOICE_CALL_STATE* voiceCallState) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetActivationNetworkError(ULONG* networkError) = 0;
};

struct IMbnConnectionManager : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE GetConnection(LPCWSTR connectionID, IMbnConnection** mbnConnection) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetConnections(SAFEARRAY** mbnConnections) = 0;
};

// Sink the program implements; the connection manager's connection point calls it.
struct IMbnConnectionEvents : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE OnConnectComplete(IMbnConnection* newConnection, ULONG requestID,
                                                        HRESULT status) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnDisconnectComplete(IMbnConnection* newConnection, ULONG requestID,
                                                           HRESULT status) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnConnectStateChange(IMbnConnection* newConnection) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnVoiceCallStateChange(IMbnConnection* newConnection) = 0;
};

// Sink the program implements; the interface manager's connection point calls it when a modem's
// state changes (the SIM inserted or removed shows as a change of its ready state).
struct IMbnInterfaceEvents : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE OnInterfaceCapabilityAvailable(IMbnInterface* newInterface) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnSubscriberInformationChange(IMbnInterface* newInterface) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnReadyStateChange(IMbnInterface* newInterface) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnEmergencyModeChange(IMbnInterface* newInterface) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnHomeProviderAvailable(IMbnInterface* newInterface) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnPreferredProvidersChange(IMbnInterface* newInterface) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnSetPreferredProvidersComplete(IMbnInterface* newInterface, ULONG requestID,
                                                                      HRESULT status) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnScanNetworkComplete(IMbnInterface* newInterface, ULONG requestID,
                                                            HRESULT status) = 0;
};

struct IMbnConnectionProfile : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE GetProfileXmlData(BSTR* profileData) = 0;
    virtual HRESULT STDMETHODCALLTYPE UpdateProfile(LPCWSTR strProfile) = 0;
    virtual HRESULT STDMETHODCALLTYPE Delete() = 0;
};

struct IMbnConnectionProfileManager : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE GetConnectionProfiles(IMbnInterface* mbnInterface,
                                                            SAFEARRAY** connectionProfiles) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetConnectionProfile(IMbnInterface* mbnInterface, LPCWSTR profileName,
                                                           IMbnConnectionProfile** connectionProfile) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateConnectionProfile(LPCWSTR xmlProfile) = 0;
};

struct IMbnPin : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE get_PinType(MBN_PIN_TYPE* pinType) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_PinFormat(MBN_PIN_FORMAT* pinFormat) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_PinLengthMin(ULONG* pinLengthMin) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_PinLengthMax(ULONG* pinLengthMax) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_PinMode(MBN_PIN_MODE* pinMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE Enable(LPCWSTR pin, ULONG* requestID) = 0;
    virtual HRESULT STDMETHODCALLTYPE Disable(LPCWSTR pin, ULONG* requestID) = 0;
    virtual HRESULT STDMETHODCALLTYPE Enter(LPCWSTR pin, ULONG* requestID) = 0;
    virtual HRESULT STDMETHODCALLTYPE Change(LPCWSTR pin, LPCWSTR newPin, ULONG* requestID) = 0;
    virtual HRESULT STDMETHODCALLTYPE Unblock(LPCWSTR puk, LPCWSTR newPin, ULONG* requestID) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPinManager(IMbnPinManager** pinManager) = 0;
};

struct IMbnPinManager : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE GetPinList(SAFEARRAY** pinList) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPin(MBN_PIN_TYPE pinType, IMbnPin** pin) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPinState(ULONG* requestID) = 0;
};

// Sink the program implements; the interface manager's connection point calls it.
struct IMbnPinEvents : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE OnEnableComplete(IMbnPin* pin, MBN_PIN_INFO* pinInfo, ULONG requestID,
                                                       HRESULT status) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnDisableComplete(IMbnPin* pin, MBN_PIN_INFO* pinInfo, ULONG requestID,
                                                        HRESULT status) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnEnterComplete(IMbnPin* pin, MBN_PIN_INFO* pinInfo, ULONG requestID,
                                                      HRESULT status) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnChangeComplete(IMbnPin* pin, MBN_PIN_INFO* pinInfo, ULONG requestID,
                                                       HRESULT status) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnUnblockComplete(IMbnPin* pin, MBN_PIN_INFO* pinInfo, ULONG requestID,
                                                        HRESULT status) = 0;
};

// Sink the program implements for the PIN manager's answers; the interface manager's connection
// point calls it. The PIN information comes by value.
struct IMbnPinManagerEvents : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE OnPinListAvailable(IMbnPinManager* pinManager) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnGetPinStateComplete(IMbnPinManager* pinManager, MBN_PIN_INFO pinInfo,
                                                            ULONG requestID, HRESULT status) = 0;
};
