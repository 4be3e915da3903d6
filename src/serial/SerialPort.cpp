#include "serial/SerialPort.h"

#include <new>

#include "core/RegistryKey.h"
#include "sysinfo/SystemVersion.h"

namespace {

// The setup classes of serial ports (parallel ports share it) and of modems.
const GUID PORTS_CLASS = {0x4D36E978, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};
const GUID MODEM_CLASS = {0x4D36E96D, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};

const wchar_t DEVICE_MAP_KEY[] = L"HARDWARE\\DEVICEMAP\\SERIALCOMM";
const wchar_t LEGACY_ENUM_KEY[] = L"Enum";
const DWORD DEVICE_MAP_DATA_CAPACITY = 520;

// The device map's data is a port name such as COM7; it may lack its terminator.
struct DeviceMapScan
{
    SerialPort* port;
    LockedListOf<SerialPortInfo>* ports;
};

struct LegacyScan
{
    LockedListOf<SerialPortInfo>* ports;
    const wchar_t* parent;  // key path of the level being walked
    int wholeBus;           // every device of the bus, not only the serial port identifiers
};

int AppendPort(LockedListOf<SerialPortInfo>& ports, const wchar_t* friendlyName, const wchar_t* pathPrefix,
               const wchar_t* portName)
{
    SerialPortInfo* info = new (std::nothrow) SerialPortInfo;
    if (!info)
        return 0;
    info->friendlyName = friendlyName;
    info->path.Format(L"%s%s", pathPrefix, portName);
    ports.Append(info);
    return 1;
}

int AddLegacyInstance(const wchar_t* name, DWORD, DWORD, const BYTE*, void* context)
{
    LegacyScan* scan = static_cast<LegacyScan*>(context);
    WString instancePath;
    instancePath.Format(L"%s\\%s", scan->parent, name);
    RegistryKey key;
    if (!key.OpenRead(HKEY_LOCAL_MACHINE, instancePath))
        return 1;
    WString friendlyName;
    WString portName;
    key.QueryString(L"FRIENDLYNAME", friendlyName);
    if (!key.QueryString(L"PORTNAME", portName) || portName.IsEmpty())
        return 1;
    AppendPort(*scan->ports, friendlyName, L"\\\\.\\", portName);
    return 1;
}

int AddLegacyDevice(const wchar_t* name, DWORD, DWORD, const BYTE*, void* context)
{
    LegacyScan* scan = static_cast<LegacyScan*>(context);
    if (!scan->wholeBus && CompareNoCaseAscii(name, L"*PNP0500") != 0 && CompareNoCaseAscii(name, L"*PNP0501") != 0)
        return 1;
    WString devicePath;
    devicePath.Format(L"%s\\%s", scan->parent, name);
    LegacyScan instances = {scan->ports, devicePath, 0};
    RegistryKey::EnumSubkeys(HKEY_LOCAL_MACHINE, devicePath, AddLegacyInstance, &instances);
    return 1;
}

int AddLegacyBus(const wchar_t* name, DWORD, DWORD, const BYTE*, void* context)
{
    LegacyScan* scan = static_cast<LegacyScan*>(context);
    WString busPath;
    busPath.Format(L"%s\\%s", LEGACY_ENUM_KEY, name);
    LegacyScan devices = {scan->ports, busPath, CompareNoCaseAscii(name, L"USBPORTS") == 0 ? 1 : 0};
    RegistryKey::EnumSubkeys(HKEY_LOCAL_MACHINE, busPath, AddLegacyDevice, &devices);
    return 1;
}

int AddDeviceMapValue(const wchar_t*, DWORD type, DWORD dataSize, const BYTE* data, void* context)
{
    DeviceMapScan* scan = static_cast<DeviceMapScan*>(context);
    if (type != REG_SZ || !data)
        return 1;
    wchar_t portName[DEVICE_MAP_DATA_CAPACITY / sizeof(wchar_t) + 1];
    DWORD units = dataSize / sizeof(wchar_t);
    memcpy(portName, data, units * sizeof(wchar_t));
    portName[units] = 0;
    if (!portName[0])
        return 1;
    WString path;
    path.Format(L"\\\\.\\%s", portName);
    if (scan->port->FindPortByPath(path))
        return 1;
    AppendPort(*scan->ports, portName, L"\\\\.\\", portName);
    return 1;
}

// A pause this long in what the modem sends ends a read that has bytes: at 115,200 bit/s a byte
// follows the one before within 0.1 ms while the modem sends.
const DWORD READ_GAP_MS = 1;

// A closed port opened for one read or write and closed again after it; an open port is left as
// it is.
class OpenForOneCall
{
public:
    explicit OpenForOneCall(SerialPort& port) : port(port), openedHere(0)
    {
        if (!port.IsOpen())
            openedHere = port.Open();
    }
    OpenForOneCall(const OpenForOneCall&) = delete;
    OpenForOneCall& operator=(const OpenForOneCall&) = delete;
    ~OpenForOneCall()
    {
        if (openedHere)
            port.Close();
    }

private:
    SerialPort& port;
    int openedHere;
};

}  // namespace

SerialPort::SerialPort()
    : readIntervalTimeout(0), readTotalTimeoutConstant(0), readTotalTimeoutMultiplier(0),
      writeTotalTimeoutMultiplier(0), writeTotalTimeoutConstant(0), baudRate(DEFAULT_BAUD_RATE),
      inQueueSize(DEFAULT_QUEUE_SIZE), outQueueSize(DEFAULT_QUEUE_SIZE)
{
}

SerialPort::~SerialPort()
{
    Reset();
    Close();
}

int SerialPort::Initialize()
{
    Reset();
    deviceSetup.Load();
    Configure(DEFAULT_BAUD_RATE, DEFAULT_QUEUE_SIZE, DEFAULT_QUEUE_SIZE, 0, 0, 0, 0, 0);
    return 1;
}

void SerialPort::Reset()
{
    path = L"";
    ports.Clear();
    deviceSetup.Unload();
}

int SerialPort::EnumeratePorts(SerialPortCallback callback, void* context)
{
    CollectPorts(ReleaseBits(SystemVersion::GetBaseVersionCode()));
    if (!callback)
        return 1;
    for (SerialPortInfo* info = ports.First(); info; info = ports.Next(info)) {
        if (!callback(info->friendlyName, info->path, context, this))
            break;
    }
    return 1;
}

void SerialPort::CollectPorts(DWORD releaseBits)
{
    ports.Clear();
    if (releaseBits & VERSION_FAMILY_9X) {
        WalkLegacyEnum();
    } else if (releaseBits & VERSION_NT4) {
        ScanDeviceMap();
    } else {
        ScanSetupClass(PORTS_CLASS);
        ScanSetupClass(MODEM_CLASS);
        ScanDeviceMap();
    }
}

void SerialPort::ScanSetupClass(const GUID& setupClass)
{
    WString service;
    WString portName;
    for (const DeviceRecord* device = deviceSetup.EnumerateClass(setupClass); device; device = device->next) {
        if (!deviceSetup.GetDeviceProperty(*device, SPDRP_SERVICE, service))
            continue;
        // Parallel ports sit in the same setup class.
        if (CompareNoCaseAscii(service, L"Parport") == 0)
            continue;
        if (!deviceSetup.ReadHardwareKeyValue(*device, L"PortName", portName) || portName.IsEmpty())
            continue;
        AppendPort(ports, device->displayName, L"\\\\.\\", portName);
    }
}

void SerialPort::ScanDeviceMap()
{
    DeviceMapScan scan = {this, &ports};
    BYTE data[DEVICE_MAP_DATA_CAPACITY];
    RegistryKey::EnumValues(HKEY_LOCAL_MACHINE, DEVICE_MAP_KEY, AddDeviceMapValue, &scan, data, sizeof(data));
}

void SerialPort::WalkLegacyEnum()
{
    LegacyScan scan = {&ports, LEGACY_ENUM_KEY, 0};
    RegistryKey::EnumSubkeys(HKEY_LOCAL_MACHINE, LEGACY_ENUM_KEY, AddLegacyBus, &scan);
}

SerialPortInfo* SerialPort::FindPortByPath(const wchar_t* wanted) const
{
    if (!wanted)
        return nullptr;
    for (SerialPortInfo* info = ports.First(); info; info = ports.Next(info)) {
        if (info->path.CompareNoCase(wanted) == 0)
            return info;
    }
    return nullptr;
}

void SerialPort::SetPath(const wchar_t* devicePath) { path = devicePath ? devicePath : L""; }

void SerialPort::Configure(DWORD newBaudRate, DWORD newInQueueSize, DWORD newOutQueueSize, DWORD newReadIntervalTimeout,
                           DWORD newReadTotalTimeoutConstant, DWORD newReadTotalTimeoutMultiplier,
                           DWORD newWriteTotalTimeoutMultiplier, DWORD newWriteTotalTimeoutConstant)
{
    baudRate = newBaudRate;
    inQueueSize = newInQueueSize;
    outQueueSize = newOutQueueSize;
    readIntervalTimeout = newReadIntervalTimeout;
    readTotalTimeoutConstant = newReadTotalTimeoutConstant;
    readTotalTimeoutMultiplier = newReadTotalTimeoutMultiplier;
    writeTotalTimeoutMultiplier = newWriteTotalTimeoutMultiplier;
    writeTotalTimeoutConstant = newWriteTotalTimeoutConstant;
}

int SerialPort::Open()
{
    if (path.IsEmpty())
        return 0;
    // A serial port admits one opener at a time; the sharing flags do not change that.
    if (!file.Open(path, FILE_MODE_READ_WRITE_EXISTING, 0, FILE_SHARE_READ | FILE_SHARE_WRITE))
        return 0;
    if (!ApplySettings()) {
        file.Close();
        return 0;
    }
    return 1;
}

void SerialPort::FillLineSettings(DCB& dcb) const
{
    dcb.BaudRate = baudRate;
    dcb.fDtrControl = DTR_CONTROL_DISABLE;
    dcb.fRtsControl = RTS_CONTROL_DISABLE;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
}

COMMTIMEOUTS SerialPort::Timeouts() const
{
    COMMTIMEOUTS timeouts;
    timeouts.ReadIntervalTimeout = readIntervalTimeout;
    timeouts.ReadTotalTimeoutMultiplier = readTotalTimeoutMultiplier;
    timeouts.ReadTotalTimeoutConstant = readTotalTimeoutConstant;
    timeouts.WriteTotalTimeoutMultiplier = writeTotalTimeoutMultiplier;
    timeouts.WriteTotalTimeoutConstant = writeTotalTimeoutConstant;
    return timeouts;
}

int SerialPort::ApplySettings()
{
    HANDLE handle = file.GetHandle();
    DCB dcb = {};
    dcb.DCBlength = sizeof(dcb);
    if (!handle || !GetCommState(handle, &dcb))
        return 0;
    FillLineSettings(dcb);
    if (!SetCommState(handle, &dcb) || !SetupComm(handle, inQueueSize, outQueueSize))
        return 0;
    COMMTIMEOUTS timeouts = Timeouts();
    return SetCommTimeouts(handle, &timeouts) ? 1 : 0;
}

int SerialPort::Close() { return file.Close(); }

int SerialPort::Write(const void* data, DWORD count)
{
    OpenForOneCall call(*this);
    if (!file.IsOpen())
        return 0;
    DWORD written = 0;
    return file.Write(count, &written, data) && written == count ? 1 : 0;
}

int SerialPort::Read(void* buffer, DWORD capacity, DWORD* countOut)
{
    if (countOut)
        *countOut = 0;
    OpenForOneCall call(*this);
    if (!file.IsOpen())
        return 0;
    DWORD count = 0;
    int result = file.Read(capacity, &count, buffer);
    if (countOut)
        *countOut = count;
    return result;
}

int SerialPort::ReadAvailable(void* buffer, DWORD capacity, DWORD waitMs, DWORD* countOut)
{
    if (countOut)
        *countOut = 0;
    OpenForOneCall call(*this);
    if (!file.IsOpen())
        return 0;
    // The total time-out waits for the first byte, the interval time-out ends the read once the
    // bytes stop coming. Not interval and multiplier MAXDWORD with the wait as constant, which
    // on Windows returns with the first bytes too: Wine ignores that form and waits out the
    // constant. A constant of 0 would mean no total time-out.
    COMMTIMEOUTS waiting = Timeouts();
    waiting.ReadIntervalTimeout = READ_GAP_MS;
    waiting.ReadTotalTimeoutMultiplier = 0;
    waiting.ReadTotalTimeoutConstant = waitMs < 1 ? 1 : waitMs;
    HANDLE handle = file.GetHandle();
    if (!SetCommTimeouts(handle, &waiting))
        return 0;
    DWORD count = 0;
    int result = file.Read(capacity, &count, buffer);
    // Other callers' reads keep the time-outs they configured.
    COMMTIMEOUTS configured = Timeouts();
    if (!SetCommTimeouts(handle, &configured))
        result = 0;
    if (countOut)
        *countOut = count;
    return result;
}

int SerialPort::DiscardInput()
{
    if (!file.IsOpen())
        return 0;
    return PurgeComm(file.GetHandle(), PURGE_RXCLEAR) ? 1 : 0;
}
