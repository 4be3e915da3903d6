// The Plug and Play setup and configuration manager functions, bound at run time. The port
// discovery code calls through these pointers; each is null when the system lacks it.
#pragma once

#include <windows.h>
#include <setupapi.h>
#include <cfgmgr32.h>

#include "platform/DynamicLibrary.h"
#include "text/WString.h"

// One device of the last class enumeration: its device instance and the name the system shows
// for it. The records form a plain owned chain (the locked lists live above this library).
struct DeviceRecord
{
    DeviceRecord() : instance(0), next(nullptr) {}
    DeviceRecord(const DeviceRecord&) = delete;
    DeviceRecord& operator=(const DeviceRecord&) = delete;

    DEVINST instance;
    WString displayName;
    DeviceRecord* next;
};

class DeviceSetupApi
{
public:
    typedef HDEVINFO(WINAPI* GetClassDevsFunction)(const GUID*, PCWSTR, HWND, DWORD);
    typedef BOOL(WINAPI* EnumDeviceInfoFunction)(HDEVINFO, DWORD, PSP_DEVINFO_DATA);
    typedef BOOL(WINAPI* GetDeviceRegistryPropertyFunction)(HDEVINFO, PSP_DEVINFO_DATA, DWORD, PDWORD, PBYTE, DWORD,
                                                            PDWORD);
    typedef BOOL(WINAPI* DestroyDeviceInfoListFunction)(HDEVINFO);
    typedef HKEY(WINAPI* OpenDevRegKeyFunction)(HDEVINFO, PSP_DEVINFO_DATA, DWORD, DWORD, DWORD, REGSAM);
    typedef CONFIGRET(WINAPI* GetDevNodeRegistryPropertyFunction)(DEVINST, ULONG, PULONG, PVOID, PULONG, ULONG);
    typedef CONFIGRET(WINAPI* OpenDevNodeKeyFunction)(DEVINST, REGSAM, ULONG, REGDISPOSITION, PHKEY, ULONG);
    typedef CONFIGRET(WINAPI* GetChildFunction)(PDEVINST, DEVINST, ULONG);
    typedef CONFIGRET(WINAPI* GetDeviceIdFunction)(DEVINST, PWSTR, ULONG, ULONG);

    DeviceSetupApi();
    DeviceSetupApi(const DeviceSetupApi&) = delete;
    DeviceSetupApi& operator=(const DeviceSetupApi&) = delete;
    ~DeviceSetupApi() { Unload(); }

    // Loads "setupapi.dll" and looks its functions up; the configuration manager functions come
    // from it too, or from "cfgmgr32.dll" when it lacks CM_Get_Child. Missing libraries or entry
    // points leave null pointers; always 1.
    int Load();
    // Deletes the device records, forgets every pointer and unloads both libraries.
    void Unload();
    // 1 when every setup function needed to list devices of a class is there.
    int HasSetupFunctions() const;

    // Lists the present devices of a setup class, each with its friendly name (or, without one,
    // its description); the previous records are deleted first. The first record, or null when
    // the class has none, cannot be listed or an entry point is missing.
    const DeviceRecord* EnumerateClass(const GUID& setupClass);
    const DeviceRecord* FirstDevice() const { return devices; }
    // A text property of the device (an SPDRP_ code), at most PROPERTY_CAPACITY code units, read
    // through the configuration manager or, when that fails, through the setup functions. On
    // failure `out` is empty.
    int GetDeviceProperty(const DeviceRecord& record, DWORD property, WString& out);
    // A text value of the device's hardware key ("Device Parameters"), at most VALUE_CAPACITY
    // code units. On failure `out` is empty.
    int ReadHardwareKeyValue(const DeviceRecord& record, const wchar_t* valueName, WString& out);

    static constexpr unsigned PROPERTY_CAPACITY = 4096;
    static constexpr unsigned VALUE_CAPACITY = 260;

    GetClassDevsFunction getClassDevs;
    EnumDeviceInfoFunction enumDeviceInfo;
    GetDeviceRegistryPropertyFunction getDeviceRegistryProperty;
    DestroyDeviceInfoListFunction destroyDeviceInfoList;
    OpenDevRegKeyFunction openDevRegKey;
    GetDevNodeRegistryPropertyFunction getDevNodeRegistryProperty;
    OpenDevNodeKeyFunction openDevNodeKey;
    GetChildFunction getChild;
    GetDeviceIdFunction getDeviceId;

private:
    void ClearEntries();
    void BindConfigManager(const DynamicLibrary& library);
    void DeleteDevices();
    int ReadSetupProperty(HDEVINFO set, SP_DEVINFO_DATA* device, DWORD property, WString& out) const;
    int ReadConfigManagerProperty(DEVINST instance, DWORD property, WString& out) const;
    HKEY OpenHardwareKey(DEVINST instance) const;

    DynamicLibrary setupLibrary;
    DynamicLibrary configLibrary;
    DeviceRecord* devices;
    GUID classGuid;
};
