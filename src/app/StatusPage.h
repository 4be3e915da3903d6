// The Status tab (template IDD_STATUS_PAGE): carrier, connection and registration state, IMSI,
// the data counters, the share of the data limit as a ring gauge, and the data-limit warning line.
#pragma once

#include <windows.h>

#include "core/DialogBase.h"
#include "text/WString.h"
#include "ui/AccessibleControl.h"
#include "ui/IconCache.h"
#include "ui/LinkLabel.h"
#include "ui/StringLoader.h"
#include "ui/UsageGauge.h"
#include "resource.h"

class SolidBrush;

// What the page shows, read from the controller and the main window at one refresh.
struct StatusReading
{
    StatusReading();

    int hasDevice;
    WString providerName;
    WString subscriberId;
    unsigned activationState;  // MBN_ACTIVATION_STATE, as the controller reads it
    unsigned registerState;    // MBN_REGISTER_STATE
    unsigned readyState;       // MBN_READY_STATE
    ULONGLONG downloadBytes;
    ULONGLONG uploadBytes;
    int downloadKnown;  // 0: not read (nor zeroed) since the program started
    int uploadKnown;
    DWORD limitType;  // 0 unlimited, 1 monthly, 2 one time
    DWORD limit;
    DWORD limitUnit;        // 1 GB, 0 MB
    unsigned serviceState;  // MbnServiceState of the service's last refresh
};

// Where the page gets its values; the main window provides them.
class StatusPageHost
{
public:
    virtual ~StatusPageHost() {}
    virtual void ReadStatus(StatusReading& reading) = 0;
    // Zeroes the counters and asks the worker to reset the modem's own counters.
    virtual void ResetCounters() = 0;
    // The page background brush while visual styles are active; null otherwise.
    virtual SolidBrush* ThemedPageBrush() = 0;
};

// The string of the SIM's state when it is not simply ready (locked, missing, blocked, not
// ready); 0 for a ready SIM.
UINT SimStateString(unsigned readyState);
// The state line without a modem: what the service's state says (stopped, missing), else the
// plain "No device detected...".
UINT NoDeviceString(unsigned serviceState);
// The state line: the connection text, then the registration and lock texts, each non-empty
// one after ", ". `changing` (when given) becomes 1 while activating or deactivating.
WString ComposeStatusLine(StringLoader& strings, unsigned activationState, unsigned registerState, unsigned readyState,
                          int* changing);
// "0 MB", "< 1 MB" below one mebibyte, else whole mebibytes ("4768 MB").
WString FormatAmount(StringLoader& strings, ULONGLONG bytes);
// The largest share the gauge text shows: a longer number would spill past the ring.
const unsigned GAUGE_PERCENT_SHOWN_MAX = 999;

// floor(part x 100 / whole) in whole percent, exact wherever that fits in 64 bits (no product
// that could overflow is formed), else the largest 64-bit value; 0 for a whole of 0.
ULONGLONG SharePercent(ULONGLONG part, ULONGLONG whole);
// The gauge text for the downloaded bytes against the limit; 0 (gauge hidden, text empty) for
// the unlimited type, else 1 with "<percent>%", at most GAUGE_PERCENT_SHOWN_MAX ("0%" for a zero
// limit).
int FormatGaugePercent(ULONGLONG downloadBytes, DWORD limitType, DWORD limit, DWORD limitUnit, WString& text);

class StatusPage : public DialogBase
{
public:
    explicit StatusPage(StatusPageHost& host, StringLoader& strings);
    ~StatusPage() override;

    // Shows the current values; 1 while the connection is activating or deactivating.
    int Refresh();

protected:
    int OnInitDialog() override;
    int OnClosing(INT_PTR result) override;
    int OnCommand(int id, WPARAM wParam, LPARAM lParam) override;
    INT_PTR WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void ShowLimitLevel(WPARAM level);

    StatusPageHost& host;
    StringLoader& strings;
    LinkLabel resetLink;
    IconCache warningImages;  // loaded when a warning first appears
    int shownWarningItem;     // -1 while no warning icon is shown
    UsageGauge gauge;
    // What screen readers hear of the gauge and the "Reset Counters" link.
    static void DescribeGaugeControl(HWND control, AccessibleFacts& facts, void* self);
    AccessibleControl gaugeAccess;
    AccessibleControl resetAccess;
};
