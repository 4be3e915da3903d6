// The Plug and Play setup and configuration manager functions, bound at run time. The port
// discovery code calls through these pointers; each is null when the system lacks it.
#pragma once

#include <windows.h>
#include <setupapi.h>
#include <cfgmgr32.h>

#include "platform/DynamicLibrary.h"

class DeviceSetupApi
{
public:
    typedef HDEVINFO(WINAPI* GetClassDevsFunction)(const GUID*, PCWSTR, HWND, DWORD);
    typedef BOOL(WINAPI* EnumDeviceInfoFunction)(HDEVINFO, DWORD, PSP_DEVINFO_DATA);
    typedef BOOL(WINAPI* GetDeviceRegistryPropertyFunction)(HDEVINFO, PSP_DEVINFO_DATA, DWORD, PDWORD, PBYTE,
                                                           DWORD, PDWORD);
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
    // Forgets every pointer and unloads both libraries.
    void Unload();
    // 1 when every setup function needed to list devices of a class is there.
    int HasSetupFunctions() const;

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

    DynamicLibrary setupLibrary;
    DynamicLibrary configLibrary;
};
