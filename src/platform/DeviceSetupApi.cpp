#include "platform/DeviceSetupApi.h"

DeviceSetupApi::DeviceSetupApi()
{
    ClearEntries();
}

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
    getDevNodeRegistryProperty =
        library.GetFunction<GetDevNodeRegistryPropertyFunction>("CM_Get_DevNode_Registry_PropertyW");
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
    getDeviceRegistryProperty =
        setupLibrary.GetFunction<GetDeviceRegistryPropertyFunction>("SetupDiGetDeviceRegistryPropertyW");
    destroyDeviceInfoList = setupLibrary.GetFunction<DestroyDeviceInfoListFunction>("SetupDiDestroyDeviceInfoList");
    openDevRegKey = setupLibrary.GetFunction<OpenDevRegKeyFunction>("SetupDiOpenDevRegKey");
    BindConfigManager(setupLibrary);
    if (!getChild && configLibrary.Load(L"cfgmgr32.dll"))
        BindConfigManager(configLibrary);
    return 1;
}

void DeviceSetupApi::Unload()
{
    ClearEntries();
    configLibrary.Unload();
    setupLibrary.Unload();
}

int DeviceSetupApi::HasSetupFunctions() const
{
    return getClassDevs && enumDeviceInfo && getDeviceRegistryProperty && destroyDeviceInfoList ? 1 : 0;
}
