#include "sysinfo/MachineIdentifier.h"

#include <new>

#include "core/RegistryKey.h"
#include "core/SyncEvent.h"
#include "sysinfo/WmiQuery.h"

namespace {

const wchar_t NT_CURRENT_VERSION[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
const wchar_t WIN9X_CURRENT_VERSION[] = L"Software\\Microsoft\\Windows\\CurrentVersion";
const wchar_t GENUINE_ADVANTAGE[] = L"SOFTWARE\\Microsoft\\Windows Genuine Advantage";
const wchar_t RPC_UUID_DATA[] = L"SOFTWARE\\Description\\Microsoft\\Rpc\\UuidTemporaryData";
const wchar_t DHCP_INFO[] = L"System\\CurrentControlSet\\Services\\VxD\\DHCP\\DhcpInfo00";
const wchar_t DISK_ENUM[] = L"SYSTEM\\CurrentControlSet\\Services\\Disk\\Enum";
const unsigned ADDRESS_BYTES = 6;
const unsigned SCSI_RANGE = 10;

// Sum of the low bytes of the code units, modulo 256.
BYTE LowByteSum(const wchar_t* text)
{
    BYTE sum = 0;
    for (; text && *text; ++text)
        sum = static_cast<BYTE>(sum + (*text & 0xFF));
    return sum;
}

BYTE LowByteXor(const wchar_t* text)
{
    BYTE folded = 0;
    for (; text && *text; ++text)
        folded = static_cast<BYTE>(folded ^ (*text & 0xFF));
    return folded;
}

// A string value of at most 260 code units; 1 when it is there and not empty.
int ReadText(HKEY root, const wchar_t* path, const wchar_t* name, REGSAM view, WString& text)
{
    RegistryKey key;
    if (!key.OpenRead(root, path, view) || !key.QueryString(name, text)) {
        text.Assign(L"", 0);
        return 0;
    }
    if (text.Length() > WString::DEFAULT_CAPACITY - 1)
        text.Truncate(WString::DEFAULT_CAPACITY - 1);
    return text.IsEmpty() ? 0 : 1;
}

// A six-byte REG_BINARY address; 1 when exactly such a value was read.
int ReadAddress(HKEY root, const wchar_t* path, const wchar_t* name, BYTE address[ADDRESS_BYTES])
{
    RegistryKey key;
    if (!key.OpenRead(root, path))
        return 0;
    BYTE data[ADDRESS_BYTES] = {};
    DWORD type = 0, size = sizeof(data);
    if (RegQueryValueExW(key.Handle(), name, nullptr, &type, data, &size) != ERROR_SUCCESS || type != REG_BINARY ||
        size != ADDRESS_BYTES)
        return 0;
    CopyMemory(address, data, ADDRESS_BYTES);
    return 1;
}

// One run of an adapter source on its own thread, shared by that thread and the waiting one:
// whichever lets go last deletes it, so a source that never returns harms nobody.
struct AdapterLookup
{
    volatile LONG references;
    MachineIdentifier::AdapterAddressSource source;
    void* context;
    WString address;
    int found;
    SyncEvent done;

    void Release()
    {
        if (InterlockedDecrement(&references) == 0)
            delete this;
    }
    static DWORD WINAPI Run(void* self)
    {
        AdapterLookup* lookup = static_cast<AdapterLookup*>(self);
        lookup->found = lookup->source(lookup->address, lookup->context);
        lookup->done.Set();
        lookup->Release();
        return 0;
    }
};

}  // namespace

MachineIdentifier::MachineIdentifier()
    : versionCode(VERSION_FAMILY_NT), registryRoot(HKEY_LOCAL_MACHINE), adapterSource(&AdapterAddressFromWmi),
      adapterContext(nullptr), adapterTimeLimit(ADAPTER_TIME_LIMIT_MS),
      versionSource(&SystemVersion::GetBaseVersionCode)
{
}

BYTE MachineIdentifier::Compute(BYTE bytes[BYTE_COUNT], BYTE programByte)
{
    versionCode = versionSource ? versionSource() : 0;
    bytes[0] = MACHINE_ID_FORMAT;
    bytes[2] = SystemVersion::GetVersionByte();
    bytes[3] = VolumeSerialByte();
    bytes[1] = ProductIdByte();
    bytes[4] = NetworkAddressByte();
    bytes[5] = DiskByte();
    bytes[6] = programByte;
    bytes[7] = CheckByte(bytes);
    return bytes[7];
}

void MachineIdentifier::GetText(WString& text, BYTE programByte)
{
    BYTE bytes[BYTE_COUNT];
    Compute(bytes, programByte);
    FormatText(bytes, text);
}

BYTE MachineIdentifier::CheckByte(const BYTE bytes[BYTE_COUNT])
{
    BYTE check = 0;
    for (unsigned i = 0; i < BYTE_COUNT - 1; ++i)
        check = static_cast<BYTE>(check ^ static_cast<BYTE>(~bytes[i]));
    return check;
}

void MachineIdentifier::FormatText(const BYTE bytes[BYTE_COUNT], WString& text)
{
    text.Format(L"%04X-%04X-%04X-%04X", bytes[0] | (bytes[1] << 8), bytes[2] | (bytes[3] << 8),
                bytes[4] | (bytes[5] << 8), bytes[6] | (bytes[7] << 8));
}

BYTE MachineIdentifier::VolumeSerialByte()
{
    // A drive without a medium must not ask the user to insert one.
    UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    BYTE folded = 0;
    wchar_t windowsFolder[520] = {};
    UINT length = GetWindowsDirectoryW(windowsFolder, 520);
    if (length >= 3 && length < 520) {
        windowsFolder[3] = 0;
        DWORD serial = 0;
        if (GetVolumeInformationW(windowsFolder, nullptr, 0, &serial, nullptr, nullptr, nullptr, 0))
            folded = static_cast<BYTE>((serial & 0xFF) ^ ((serial >> 8) & 0xFF) ^ ((serial >> 16) & 0xFF) ^
                                       ((serial >> 24) & 0xFF));
    }
    SetErrorMode(previousMode);
    return folded;
}

BYTE MachineIdentifier::ProductIdByte()
{
    WString productId;
    if (IsNt())
        ReadText(registryRoot, NT_CURRENT_VERSION, L"ProductId", RegistryKey::VIEW_64, productId);
    else
        ReadText(registryRoot, WIN9X_CURRENT_VERSION, L"ProductId", 0, productId);
    return LowByteSum(productId);
}

BYTE MachineIdentifier::NetworkAddressByte()
{
    WString text;
    BYTE address[ADDRESS_BYTES] = {};
    if (IsNt()) {
        if (!ReadText(registryRoot, GENUINE_ADVANTAGE, L"MAC", 0, text) &&
            !ReadAddress(registryRoot, RPC_UUID_DATA, L"NetworkAddress", address) && !AdapterAddressInTime(text))
            ReadText(registryRoot, NT_CURRENT_VERSION, L"ProductId", RegistryKey::VIEW_64, text);
    } else {
        if (!ReadAddress(registryRoot, DHCP_INFO, L"HardwareAddress", address))
            ReadText(registryRoot, WIN9X_CURRENT_VERSION, L"ProductId", 0, text);
    }
    if (!text.IsEmpty())
        return LowByteXor(text);
    BYTE folded = 0;
    for (unsigned i = 0; i < ADDRESS_BYTES; ++i)
        folded = static_cast<BYTE>(folded ^ address[i]);
    return folded;
}

BYTE MachineIdentifier::DiskByte()
{
    if (!IsNt())
        return 0;
    BYTE sum = 0;
    int found = 0;
    RegistryKey diskEnum;
    DWORD count = 0;
    if (diskEnum.OpenRead(registryRoot, DISK_ENUM) && diskEnum.QueryInt(L"Count", &count)) {
        for (DWORD index = 0; index < count; ++index) {
            wchar_t name[16];
            wsprintfW(name, L"%u", index);
            WString value;
            if (!diskEnum.QueryString(name, value))
                continue;
            if (value.Length() > WString::DEFAULT_CAPACITY - 1)
                value.Truncate(WString::DEFAULT_CAPACITY - 1);
            sum = static_cast<BYTE>(sum + LowByteSum(value));
            found = 1;
        }
    }
    if (found)
        return sum;

    for (unsigned port = 0; port < SCSI_RANGE; ++port) {
        for (unsigned bus = 0; bus < SCSI_RANGE; ++bus) {
            for (unsigned target = 0; target < SCSI_RANGE; ++target) {
                wchar_t path[160];
                wsprintfW(path,
                          L"HARDWARE\\DEVICEMAP\\Scsi\\Scsi Port %u\\Scsi Bus %u\\Target Id %u\\Logical Unit Id 0",
                          port, bus, target);
                RegistryKey unit;
                // A missing target ends this bus.
                if (!unit.OpenRead(registryRoot, path))
                    break;
                found = 1;
                WString identifier;
                if (unit.QueryString(L"Identifier", identifier)) {
                    if (identifier.Length() > WString::DEFAULT_CAPACITY - 1)
                        identifier.Truncate(WString::DEFAULT_CAPACITY - 1);
                    sum = static_cast<BYTE>(sum + LowByteSum(identifier));
                }
            }
        }
    }
    return found ? sum : 0;
}

int MachineIdentifier::AdapterAddressInTime(WString& address)
{
    if (!adapterSource)
        return 0;
    AdapterLookup* lookup = new (std::nothrow) AdapterLookup();
    if (!lookup)
        return 0;
    lookup->references = 2;
    lookup->source = adapterSource;
    lookup->context = adapterContext;
    lookup->found = 0;
    DWORD id = 0;
    HANDLE thread = lookup->done.Create(1, 0) ? CreateThread(nullptr, 0, &AdapterLookup::Run, lookup, 0, &id) : nullptr;
    if (!thread) {
        // Without a thread there is no bound on the source: it is not asked.
        delete lookup;
        return 0;
    }
    CloseHandle(thread);
    int found = 0;
    if (lookup->done.Wait(adapterTimeLimit) && lookup->found) {
        address.Assign(lookup->address);
        found = 1;
    }
    lookup->Release();
    return found;
}

int MachineIdentifier::AdapterAddressFromWmi(WString& address, void*)
{
    WmiQuery query;
    if (!query.Connect(L"ROOT\\CIMV2"))
        return 0;
    int found = 0;
    if (query.ExecQuery(L"SELECT * FROM Win32_NetworkAdapterConfiguration WHERE IPEnabled=true",
                        ADAPTER_TIME_LIMIT_MS)) {
        const WmiResult* first = query.FirstResult();
        found = first && first->GetProperty(L"MACAddress", address, nullptr, 0) ? 1 : 0;
    }
    query.Disconnect();
    return found;
}
