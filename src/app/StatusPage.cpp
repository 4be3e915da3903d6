#include "app/StatusPage.h"

#include "app/AccessibleNames.h"
#include "app/AppMessages.h"
#include "app/DataLimit.h"
#include "app/PageContext.h"
#include "mbn/MbnApi.h"
#include "mbn/MbnManager.h"
#include "ui/BitmapSurface.h"
#include "ui/SolidBrush.h"

namespace {

const ULONGLONG MEBIBYTE = 1048576;

void AppendPart(WString& line, StringLoader& strings, UINT id)
{
    if (!id)
        return;
    const wchar_t* text = strings.Load(id);
    if (!text || !*text)
        return;
    if (!line.IsEmpty())
        line.Append(L", ");
    line.Append(text);
}

// The next decimal digit of remainder / divisor (remainder < divisor), leaving the remainder
// after it: ten times the remainder is taken as ten additions modulo the divisor, so that no sum
// ever needs more than 64 bits, whatever the divisor.
ULONGLONG NextDecimalDigit(ULONGLONG& remainder, ULONGLONG divisor)
{
    ULONGLONG digit = 0;
    ULONGLONG sum = 0;
    for (int i = 0; i < 10; ++i) {
        // sum + remainder >= divisor, asked without forming the sum.
        if (sum >= divisor - remainder) {
            sum -= divisor - remainder;
            ++digit;
        } else
            sum += remainder;
    }
    remainder = sum;
    return digit;
}

}  // namespace

StatusReading::StatusReading()
    : hasDevice(0), activationState(0), registerState(0), readyState(0), downloadBytes(0), uploadBytes(0),
      downloadKnown(0), uploadKnown(0), limitType(0), limit(0), limitUnit(1), serviceState(MBN_SERVICE_ANSWERS)
{
}

// What the SIM lets the modem do, when that is not simply "ready": a locked SIM waits for its
// PIN; one that is missing, blocked or otherwise unusable keeps the modem off the network however
// often the user clicks.
UINT SimStateString(unsigned readyState)
{
    switch (readyState) {
    case MBN_READY_STATE_DEVICE_LOCKED:
        return IDS_LOCKED;
    case MBN_READY_STATE_SIM_NOT_INSERTED:
        return IDS_NO_SIM;
    case MBN_READY_STATE_DEVICE_BLOCKED:
        return IDS_SIM_BLOCKED;
    case MBN_READY_STATE_BAD_SIM:
    case MBN_READY_STATE_FAILURE:
    case MBN_READY_STATE_NOT_ACTIVATED:
    case MBN_READY_STATE_NO_ESIM_PROFILE:
        return IDS_SIM_NOT_READY;
    default:
        return 0;
    }
}

UINT NoDeviceString(unsigned serviceState)
{
    // A user cannot tell a stopped service from an unplugged modem by the window alone.
    if (serviceState == MBN_SERVICE_NOT_RUNNING)
        return IDS_SERVICE_NOT_RUNNING;
    if (serviceState == MBN_SERVICE_MISSING)
        return IDS_SERVICE_MISSING;
    return IDS_NO_DEVICE;
}

WString ComposeStatusLine(StringLoader& strings, unsigned activationState, unsigned registerState, unsigned readyState,
                          int* changing)
{
    UINT connection = IDS_DISCONNECTED;
    int isChanging = 0;
    if (activationState == MBN_ACTIVATION_STATE_ACTIVATED)
        connection = IDS_CONNECTED;
    else if (activationState == MBN_ACTIVATION_STATE_ACTIVATING) {
        connection = IDS_CONNECTING;
        isChanging = 1;
    } else if (activationState == MBN_ACTIVATION_STATE_DEACTIVATING) {
        connection = IDS_DISCONNECTING;
        isChanging = 1;
    }
    UINT registration = 0;
    if (registerState == MBN_REGISTER_STATE_SEARCHING)
        registration = IDS_SEARCHING;
    else if (registerState == MBN_REGISTER_STATE_HOME)
        registration = IDS_HOME_NETWORK;
    else if (registerState == MBN_REGISTER_STATE_ROAMING || registerState == MBN_REGISTER_STATE_PARTNER)
        registration = IDS_ROAMING;
    UINT lock = SimStateString(readyState);

    WString line;
    line = L"";
    AppendPart(line, strings, connection);
    AppendPart(line, strings, registration);
    AppendPart(line, strings, lock);
    if (changing)
        *changing = isChanging;
    return line;
}

WString FormatAmount(StringLoader& strings, ULONGLONG bytes)
{
    WString text;
    if (bytes > 0 && bytes < MEBIBYTE)
        text = strings.Load(IDS_AMOUNT_BELOW_ONE_MB);
    else {
        // The loader's buffer is reused by the next load: the format is copied first.
        WString format;
        format = strings.Load(IDS_AMOUNT_MB);
        text.Format(format, bytes >> 20);
    }
    return text;
}

ULONGLONG SharePercent(ULONGLONG part, ULONGLONG whole)
{
    const ULONGLONG LARGEST = 0xFFFFFFFFFFFFFFFFULL;
    if (whole == 0)
        return 0;
    ULONGLONG quotient = part / whole;
    if (quotient > LARGEST / 100)
        return LARGEST;
    // part x 100 / whole = quotient x 100 + remainder x 100 / whole, the last term as two decimal
    // digits of remainder / whole.
    ULONGLONG remainder = part % whole;
    ULONGLONG tens = NextDecimalDigit(remainder, whole);
    ULONGLONG fraction = tens * 10 + NextDecimalDigit(remainder, whole);
    ULONGLONG hundreds = quotient * 100;
    return fraction > LARGEST - hundreds ? LARGEST : hundreds + fraction;
}

int FormatGaugePercent(ULONGLONG downloadBytes, DWORD limitType, DWORD limit, DWORD limitUnit, WString& text)
{
    text = L"";
    if (limitType == 0)
        return 0;
    ULONGLONG percent = SharePercent(downloadBytes, DataLimitBytes(limit, limitUnit));
    if (percent > GAUGE_PERCENT_SHOWN_MAX)
        percent = GAUGE_PERCENT_SHOWN_MAX;
    text.Format(L"%u%%", static_cast<unsigned>(percent));
    return 1;
}

StatusPage::StatusPage(StatusPageHost& host, StringLoader& strings) : host(host), strings(strings), shownWarningItem(-1)
{
}

StatusPage::~StatusPage() {}

int StatusPage::OnInitDialog()
{
    SetItemText(IDC_STATUS_CARRIER_LABEL, strings.Load(IDS_CARRIER));
    SetItemText(IDC_STATUS_LINE_LABEL, strings.Load(IDS_STATUS));
    SetItemText(IDC_STATUS_IMSI_LABEL, strings.Load(IDS_IMSI));
    SetItemText(IDC_STATUS_DOWNLOAD_LABEL, strings.Load(IDS_DOWNLOAD));
    SetItemText(IDC_STATUS_UPLOAD_LABEL, strings.Load(IDS_UPLOAD));
    int width = static_cast<int>(16 * DpiScale(window, 1));
    int height = static_cast<int>(16 * DpiScale(window, 0));
    const int warningIcons[] = {IDI_WARNING_NEARLY, IDI_WARNING_REACHED};
    warningImages.Configure(instance, warningIcons, 2, width, height);
    shownWarningItem = -1;
    SetItemText(IDC_STATUS_WARNING, L"");
    // A click on the link reaches OnCommand as a command of its control.
    resetLink.Attach(GetItemWindow(IDC_STATUS_RESET_COUNTERS), strings.Load(IDS_RESET_COUNTERS), nullptr,
                     IDC_HAND_CURSOR, LINK_NOTIFY_PARENT | LINK_USE_CONTROL_FONT);
    gauge.Attach(GetItemWindow(IDC_STATUS_GAUGE));
    gaugeAccess.Attach(GetItemWindow(IDC_STATUS_GAUGE), &StatusPage::DescribeGaugeControl, this);
    resetAccess.Attach(GetItemWindow(IDC_STATUS_RESET_COUNTERS), &DescribeLink, nullptr);
    Refresh();
    return 1;
}

int StatusPage::OnClosing(INT_PTR)
{
    resetLink.Detach();
    gauge.Detach();
    gaugeAccess.Detach();
    resetAccess.Detach();
    ShowCachedIcon(GetItemWindow(IDC_STATUS_WARNING_ICON), warningImages, -1, &shownWarningItem);
    warningImages.Release();
    return 1;
}

int StatusPage::OnCommand(int id, WPARAM wParam, LPARAM lParam)
{
    if (id == IDC_STATUS_RESET_COUNTERS) {
        host.ResetCounters();
        Refresh();
        return 1;
    }
    return DialogBase::OnCommand(id, wParam, lParam);
}

int StatusPage::Refresh()
{
    if (!window)
        return 0;
    StatusReading reading;
    host.ReadStatus(reading);
    int changing = 0;
    if (reading.hasDevice) {
        SetItemText(IDC_STATUS_CARRIER, reading.providerName);
        SetItemText(IDC_STATUS_IMSI, reading.subscriberId);
        WString line = ComposeStatusLine(strings, reading.activationState, reading.registerState, reading.readyState,
                                         &changing);
        SetItemText(IDC_STATUS_LINE, line);
    } else {
        SetItemText(IDC_STATUS_CARRIER, L"");
        SetItemText(IDC_STATUS_LINE, strings.Load(NoDeviceString(reading.serviceState)));
        SetItemText(IDC_STATUS_IMSI, L"");
    }
    // Without a modem in the service's list the counts still show once the AT port gave them, so
    // that a warning always stands beside the figures it is about.
    if (!reading.hasDevice && !reading.downloadKnown && !reading.uploadKnown) {
        SetItemText(IDC_STATUS_DOWNLOAD, L"");
        SetItemText(IDC_STATUS_UPLOAD, L"");
        gauge.SetText(L"");
        ShowItem(IDC_STATUS_GAUGE, FALSE);
        EnableItem(IDC_STATUS_RESET_COUNTERS, FALSE);
        gaugeAccess.Changed();
        resetAccess.Changed();
        return 0;
    }
    // A count not read yet is no count of 0.
    WString download = FormatAmount(strings, reading.downloadBytes);
    WString upload = FormatAmount(strings, reading.uploadBytes);
    // Loaded last: each load reuses the loader's buffer.
    const wchar_t* unknown = strings.Load(IDS_AMOUNT_UNKNOWN);
    SetItemText(IDC_STATUS_DOWNLOAD, reading.downloadKnown ? static_cast<const wchar_t*>(download) : unknown);
    SetItemText(IDC_STATUS_UPLOAD, reading.uploadKnown ? static_cast<const wchar_t*>(upload) : unknown);
    EnableItem(IDC_STATUS_RESET_COUNTERS, TRUE);
    WString percent;
    if (FormatGaugePercent(reading.downloadBytes, reading.limitType, reading.limit, reading.limitUnit, percent)) {
        gauge.SetText(reading.downloadKnown ? static_cast<const wchar_t*>(percent) : unknown);
        ShowItem(IDC_STATUS_GAUGE, TRUE);
    } else
        ShowItem(IDC_STATUS_GAUGE, FALSE);
    gaugeAccess.Changed();
    resetAccess.Changed();
    return changing;
}

void StatusPage::DescribeGaugeControl(HWND control, AccessibleFacts& facts, void* self)
{
    // A hidden gauge (no limit) keeps its last text, which is no share of anything now.
    WString text;
    if (GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE)
        ReadWindowText(control, text);
    DescribeGauge(static_cast<StatusPage*>(self)->strings, text, facts);
}

void StatusPage::ShowLimitLevel(WPARAM level)
{
    if (level == 0) {
        SetItemText(IDC_STATUS_WARNING, L"");
        ShowCachedIcon(GetItemWindow(IDC_STATUS_WARNING_ICON), warningImages, -1, &shownWarningItem);
    } else if (level == 1 || level == 2) {
        SetItemText(IDC_STATUS_WARNING, strings.Load(level == 1 ? IDS_LIMIT_NEARLY_REACHED : IDS_LIMIT_REACHED));
        ShowCachedIcon(GetItemWindow(IDC_STATUS_WARNING_ICON), warningImages, level == 1 ? 0 : 1, &shownWarningItem);
    }
}

INT_PTR StatusPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = 0;
    if (HandlePageBackground(window, message, wParam, host.ThemedPageBrush(), &result))
        return result;
    switch (message) {
    case MSG_USAGE_CHANGED:
        Refresh();
        return 1;
    case MSG_LIMIT_LEVEL:
        ShowLimitLevel(wParam);
        return 1;
    default:
        break;
    }
    return DialogBase::WindowProc(message, wParam, lParam);
}
