// The serial ports of the machine and I/O on one of them. One object both lists the ports and,
// once the wanted one is found, opens it: the enumeration hands itself to the caller's callback
// together with each port, and the callback opens the port on that same object.
#pragma once

#include <windows.h>

#include "core/LockedList.h"
#include "platform/DeviceSetupApi.h"
#include "sysinfo/File.h"
#include "text/WString.h"

// One port found: the name the system shows for it and the device path to open (\\.\COM7).
class SerialPortInfo : public ListItem
{
public:
    WString friendlyName;
    WString path;
};

class SerialPort;

// Receives each port in discovery order; returns nonzero for the next port, 0 to stop.
typedef int (*SerialPortCallback)(const WString& friendlyName, const WString& path, void* context, SerialPort* port);

class SerialPort
{
public:
    // Default line and buffer settings until Configure.
    static constexpr DWORD DEFAULT_BAUD_RATE = 19200;
    static constexpr DWORD DEFAULT_QUEUE_SIZE = 2000;

    SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;
    ~SerialPort();

    // Reset, then loads the device setup functions and sets the default settings; always 1.
    int Initialize();
    // Empties the path and the port list and unloads the device setup functions. An open port
    // stays open.
    void Reset();

    // Rebuilds the port list for the running Windows, then offers each port to the callback until
    // it returns 0. Always 1; without a callback only the list is rebuilt.
    int EnumeratePorts(SerialPortCallback callback, void* context);
    // Rebuilds the port list as on the Windows release of `releaseBits` (low 32 bits of
    // SystemVersion::GetBaseVersionCode): the 9x registry walk, the NT 4.0 device map alone, or
    // the setup classes of ports and modems followed by the device map.
    void CollectPorts(DWORD releaseBits);
    // The first port whose path equals `path` ignoring case, or null.
    SerialPortInfo* FindPortByPath(const wchar_t* path) const;
    const LockedListOf<SerialPortInfo>& Ports() const { return ports; }

    void SetPath(const wchar_t* devicePath);
    const WString& Path() const { return path; }
    // Stores the settings for the next ApplySettings; note the read constant comes before the
    // read multiplier here, while COMMTIMEOUTS stores the multiplier first.
    void Configure(DWORD baudRate, DWORD inQueueSize, DWORD outQueueSize, DWORD readIntervalTimeout,
                   DWORD readTotalTimeoutConstant, DWORD readTotalTimeoutMultiplier, DWORD writeTotalTimeoutMultiplier,
                   DWORD writeTotalTimeoutConstant);
    // Opens the path for reading and writing and applies the settings; 1 only when both succeed.
    int Open();
    // Line (8N1, DTR and RTS off, the baud rate), buffers and time-outs on the open port.
    int ApplySettings();
    // 1 when a handle was open.
    int Close();
    int IsOpen() const { return file.IsOpen(); }
    // 1 when all `count` bytes were written. A closed port is opened for the one call.
    int Write(const void* data, DWORD count);
    // Up to `capacity` bytes, not terminated; 1 when the system read succeeded, also with no
    // bytes. A closed port is opened for the one call.
    int Read(void* buffer, DWORD capacity, DWORD* countOut);
    // Up to `capacity` bytes, not terminated, with a wait of its own instead of the configured
    // read time-outs: the bytes there or the first to arrive within `waitMs` (at least 1 ms)
    // return as soon as the modem pauses, none when the wait runs out. The configured time-outs
    // are in force again afterwards. 1 when the system read succeeded, also with no bytes. A
    // closed port is opened for the one call.
    int ReadAvailable(void* buffer, DWORD capacity, DWORD waitMs, DWORD* countOut);
    // Drops what the port received and nobody read yet; 1 on success, 0 for a closed port.
    int DiscardInput();

    // What ApplySettings puts on the line and the time-outs, from the stored settings.
    void FillLineSettings(DCB& dcb) const;
    COMMTIMEOUTS Timeouts() const;
    HANDLE Handle() const { return file.GetHandle(); }

private:
    void ScanSetupClass(const GUID& setupClass);
    void ScanDeviceMap();
    void WalkLegacyEnum();
    void AddPort(const wchar_t* friendlyName, const wchar_t* portName);

    // Discovery.
    LockedListOf<SerialPortInfo> ports;
    DeviceSetupApi deviceSetup;

    // I/O.
    File file;
    WString path;
    DWORD readIntervalTimeout;
    DWORD readTotalTimeoutConstant;
    DWORD readTotalTimeoutMultiplier;
    DWORD writeTotalTimeoutMultiplier;
    DWORD writeTotalTimeoutConstant;
    DWORD baudRate;
    DWORD inQueueSize;
    DWORD outQueueSize;
};
