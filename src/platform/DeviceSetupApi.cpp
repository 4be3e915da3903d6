#include "platform/DeviceSetupApi.h"

#include <new>

#include "platform/Handles.h"

namespace {

// Makes the text that a property or value read left in `out` safe: terminated within the bytes
// the system reported and within the capacity, whatever the stored data held. Only text types
// count; anything else empties `out` and fails.
int TakeText(WString& out, DWORD type, DWORD byteCount, unsigned capacity)
{
    if (type != REG_SZ && type != REG_EXPAND_SZ && type != REG_MULTI_SZ) {
        out = L"";
        return 0;
    }
    unsigned units = byteCount / sizeof(wchar_t);
    out.Text()[units < capacity ? units : capacity] = 0;
    out.UpdateLength();
    return 1;
}

// Room for `capacity` code units and a terminator that the stored data may lack.
int PrepareBuffer(WString& out, unsigned capacity)
{
    out = L"";
    return out.Capacity() > capacity || out.Reserve(capacity + 1) ? 1 : 0;
}

}  // namespace

DeviceSetupApi::DeviceSetupApi() : devices(nullptr), classGuid() { ClearEntries(); }

void DeviceSetupApi::ClearEntries()
{
    getClassDevs = nullptr;
    enumDeviceInfo = nullptr;
    getDeviceRegistryProperty = nullptr;
    destroyDeviceInfoList = nullptr;
    openDevRegKey = nullptr;
    getDevNodeRegistryProperty = nullptr;
    openDevNodeKey = nullptr;
    getChild = nullptr;
    getDeviceId = nullptr;
}

void DeviceSetupApi::BindConfigManager(const DynamicLibrary& library)
{
    getDevNodeRegistryProperty = library.GetFunction<GetDevNodeRegistryPropertyFunction>(
        "CM_Get_DevNode_Registry_PropertyW");
    openDevNodeKey = library.GetFunction<OpenDevNodeKeyFunction>("CM_Open_DevNode_Key");
    getChild = library.GetFunction<GetChildFunction>("CM_Get_Child");
    getDeviceId = library.GetFunction<GetDeviceIdFunction>("CM_Get_Device_IDW");
}

int DeviceSetupApi::Load()
{
    Unload();
    setupLibrary.Load(L"setupapi.dll");
    getClassDevs = setupLibrary.GetFunction<GetClassDevsFunction>("SetupDiGetClassDevsW");
    enumDeviceInfo = setupLibrary.GetFunction<EnumDeviceInfoFunction>("SetupDiEnumDeviceInfo");
    getDeviceRegistryProperty = setupLibrary.GetFunction<GetDeviceRegistryPropertyFunction>(
        "SetupDiGetDeviceRegistryPropertyW");
    destroyDeviceInfoList = setupLibrary.GetFunction<DestroyDeviceInfoListFunction>("SetupDiDestroyDeviceInfoList");
    openDevRegKey = setupLibrary.GetFunction<OpenDevRegKeyFunction>("SetupDiOpenDevRegKey");
    BindConfigManager(setupLibrary);
    if (!getChild && configLibrary.Load(L"cfgmgr32.dll"))
        BindConfigManager(configLibrary);
    return 1;
}

void DeviceSetupApi::Unload()
{
    DeleteDevices();
    ClearEntries();
    configLibrary.Unload();
    setupLibrary.Unload();
}

int DeviceSetupApi::HasSetupFunctions() const
{
    return getClassDevs && enumDeviceInfo && getDeviceRegistryProperty && destroyDeviceInfoList ? 1 : 0;
}

void DeviceSetupApi::DeleteDevices()
{
    while (devices) {
        DeviceRecord* record = devices;
        devices = record->next;
        delete record;
    }
}

int DeviceSetupApi::ReadSetupProperty(HDEVINFO set, SP_DEVINFO_DATA* device, DWORD property, WString& out) const
{
    if (!getDeviceRegistryProperty || !PrepareBuffer(out, PROPERTY_CAPACITY))
        return 0;
    DWORD type = 0;
    DWORD size = 0;
    if (!getDeviceRegistryProperty(set, device, property, &type, reinterpret_cast<BYTE*>(out.Text()),
                                   PROPERTY_CAPACITY * sizeof(wchar_t), &size)) {
        out = L"";
        return 0;
    }
    return TakeText(out, type, size, PROPERTY_CAPACITY);
}

int DeviceSetupApi::ReadConfigManagerProperty(DEVINST instance, DWORD property, WString& out) const
{
    if (!getDevNodeRegistryProperty || !PrepareBuffer(out, PROPERTY_CAPACITY))
        return 0;
    ULONG type = 0;
    ULONG size = PROPERTY_CAPACITY * sizeof(wchar_t);
    // The configuration manager numbers its properties one above the setup codes.
    if (getDevNodeRegistryProperty(instance, property + 1, &type, out.Text(), &size, 0) != CR_SUCCESS) {
        out = L"";
        return 0;
    }
    return TakeText(out, type, size < PROPERTY_CAPACITY * sizeof(wchar_t) ? size : PROPERTY_CAPACITY * sizeof(wchar_t),
                    PROPERTY_CAPACITY);
}

const DeviceRecord* DeviceSetupApi::EnumerateClass(const GUID& setupClass)
{
    DeleteDevices();
    classGuid = setupClass;
    if (!HasSetupFunctions())
        return nullptr;
    HDEVINFO set = getClassDevs(&setupClass, nullptr, nullptr, DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE)
        return nullptr;
    DeviceRecord** tail = &devices;
    for (DWORD index = 0;; ++index) {
        SP_DEVINFO_DATA device = {};
        device.cbSize = sizeof(device);
        if (!enumDeviceInfo(set, index, &device))
            break;
        DeviceRecord* record = new (std::nothrow) DeviceRecord;
        if (!record)
            break;
        record->instance = device.DevInst;
        if (!ReadSetupProperty(set, &device, SPDRP_FRIENDLYNAME, record->displayName))
            ReadSetupProperty(set, &device, SPDRP_DEVICEDESC, record->displayName);
        *tail = record;
        tail = &record->next;
    }
    destroyDeviceInfoList(set);
    return devices;
}

// Calls `use` with the device of the last enumerated class whose instance is `instance`, in a
// fresh information set that is destroyed afterwards; 0 when it is not found.
template <class Use>
static int WithFreshDevice(const DeviceSetupApi& api, const GUID& setupClass, DEVINST instance, Use use)
{
    if (!api.HasSetupFunctions())
        return 0;
    HDEVINFO set = api.getClassDevs(&setupClass, nullptr, nullptr, DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE)
        return 0;
    int result = 0;
    for (DWORD index = 0;; ++index) {
        SP_DEVINFO_DATA device = {};
        device.cbSize = sizeof(device);
        if (!api.enumDeviceInfo(set, index, &device))
            break;
        if (device.DevInst == instance) {
            result = use(set, &device);
            break;
        }
    }
    api.destroyDeviceInfoList(set);
    return result;
}

int DeviceSetupApi::GetDeviceProperty(const DeviceRecord& record, DWORD property, WString& out)
{
    if (ReadConfigManagerProperty(record.instance, property, out))
        return 1;
    int read = WithFreshDevice(*this, classGuid, record.instance, [&](HDEVINFO set, SP_DEVINFO_DATA* device) {
        return ReadSetupProperty(set, device, property, out);
    });
    if (!read)
        out = L"";
    return read;
}

HKEY DeviceSetupApi::OpenHardwareKey(DEVINST instance) const
{
    // Some implementations report success without giving a key: only a key counts.
    HKEY key = nullptr;
    if (openDevNodeKey &&
        openDevNodeKey(instance, KEY_READ, 0, RegDisposition_OpenExisting, &key, CM_REGISTRY_HARDWARE) == CR_SUCCESS &&
        key)
        return key;
    // The setup functions open the same "Device Parameters" key.
    if (!openDevRegKey)
        return nullptr;
    key = nullptr;
    WithFreshDevice(*this, classGuid, instance, [&](HDEVINFO set, SP_DEVINFO_DATA* device) {
        HKEY opened = openDevRegKey(set, device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
        if (opened == INVALID_HANDLE_VALUE)
            return 0;
        key = opened;
        return 1;
    });
    return key;
}

int DeviceSetupApi::ReadHardwareKeyValue(const DeviceRecord& record, const wchar_t* valueName, WString& out)
{
    RegistryHandle key(OpenHardwareKey(record.instance));
    if (!key || !PrepareBuffer(out, VALUE_CAPACITY))
        return 0;
    DWORD type = 0;
    DWORD size = VALUE_CAPACITY * sizeof(wchar_t);
    if (RegQueryValueExW(key.Get(), valueName, nullptr, &type, reinterpret_cast<BYTE*>(out.Text()), &size) !=
        ERROR_SUCCESS) {
        out = L"";
        return 0;
    }
    return TakeText(out, type, size, VALUE_CAPACITY);
}
