#include "app/StatusPage.h"

#include "app/AppMessages.h"
#include "app/DataLimit.h"
#include "app/PageContext.h"
#include "mbn/MbnApi.h"
#include "ui/BitmapSurface.h"
#include "ui/SolidBrush.h"

namespace {

const UINT STRING_CARRIER = 4;
const UINT STRING_STATUS = 5;
const UINT STRING_IMSI = 6;
const UINT STRING_SEARCHING = 7;
const UINT STRING_ROAMING = 8;
const UINT STRING_HOME_NETWORK = 9;
const UINT STRING_CONNECTED = 11;
const UINT STRING_CONNECTING = 12;
const UINT STRING_DISCONNECTED = 13;
const UINT STRING_DISCONNECTING = 14;
const UINT STRING_NO_DEVICE = 15;
const UINT STRING_DOWNLOAD = 16;
const UINT STRING_UPLOAD = 17;
const UINT STRING_LOCKED = 30;
const UINT STRING_RESET_COUNTERS = 41;
const UINT STRING_LIMIT_REACHED = 52;
const UINT STRING_LIMIT_NEARLY_REACHED = 53;
const UINT STRING_NO_SIM = 60;
const UINT STRING_SIM_BLOCKED = 61;
const UINT STRING_SIM_NOT_READY = 62;

// What the SIM lets the modem do, when that is not simply "ready": a locked SIM waits for its
// PIN; one that is missing, blocked or otherwise unusable keeps the modem off the network however
// often the user clicks.
UINT SimStateString(unsigned readyState)
{
    switch (readyState)
    {
    case MBN_READY_STATE_DEVICE_LOCKED:
        return STRING_LOCKED;
    case MBN_READY_STATE_SIM_NOT_INSERTED:
        return STRING_NO_SIM;
    case MBN_READY_STATE_DEVICE_BLOCKED:
        return STRING_SIM_BLOCKED;
    case MBN_READY_STATE_BAD_SIM:
    case MBN_READY_STATE_FAILURE:
    case MBN_READY_STATE_NOT_ACTIVATED:
    case MBN_READY_STATE_NO_ESIM_PROFILE:
        return STRING_SIM_NOT_READY;
    default:
        return 0;
    }
}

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

}  // namespace

StatusReading::StatusReading()
    : hasDevice(0),
      activationState(0),
      registerState(0),
      readyState(0),
      downloadBytes(0),
      uploadBytes(0),
      limitType(0),
      limit(0),
      limitUnit(1)
{
}

WString ComposeStatusLine(StringLoader& strings, unsigned activationState, unsigned registerState,
                          unsigned readyState, int* changing)
{
    UINT connection = STRING_DISCONNECTED;
    int isChanging = 0;
    if (activationState == MBN_ACTIVATION_STATE_ACTIVATED)
        connection = STRING_CONNECTED;
    else if (activationState == MBN_ACTIVATION_STATE_ACTIVATING)
    {
        connection = STRING_CONNECTING;
        isChanging = 1;
    }
    else if (activationState == MBN_ACTIVATION_STATE_DEACTIVATING)
    {
        connection = STRING_DISCONNECTING;
        isChanging = 1;
    }
    UINT registration = 0;
    if (registerState == MBN_REGISTER_STATE_SEARCHING)
        registration = STRING_SEARCHING;
    else if (registerState == MBN_REGISTER_STATE_HOME)
        registration = STRING_HOME_NETWORK;
    else if (registerState == MBN_REGISTER_STATE_ROAMING || registerState == MBN_REGISTER_STATE_PARTNER)
        registration = STRING_ROAMING;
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

WString FormatAmount(ULONGLONG bytes)
{
    WString text;
    if (bytes > 0 && bytes < MEBIBYTE)
        text = L"< 1 MB";
    else
        text.Format(L"%I64u MB", bytes >> 20);
    return text;
}

int FormatGaugePercent(ULONGLONG downloadBytes, DWORD limitType, DWORD limit, DWORD limitUnit, WString& text)
{
    text = L"";
    if (limitType == 0)
        return 0;
    ULONGLONG limitBytes = DataLimitBytes(limit, limitUnit);
    if (limitBytes == 0)
        text.Format(L"0%%");
    else
        text.Format(L"%u%%", static_cast<unsigned>(downloadBytes * 100 / limitBytes));
    return 1;
}

StatusPage::StatusPage(StatusPageHost& host, StringLoader& strings) : host(host), strings(strings), shownWarningItem(-1) {}

StatusPage::~StatusPage() {}

int StatusPage::OnInitDialog()
{
    SetItemText(1016, strings.Load(STRING_CARRIER));
    SetItemText(1018, strings.Load(STRING_STATUS));
    SetItemText(1020, strings.Load(STRING_IMSI));
    SetItemText(1022, strings.Load(STRING_DOWNLOAD));
    SetItemText(1024, strings.Load(STRING_UPLOAD));
    int width = static_cast<int>(16 * DpiScale(window, 1));
    int height = static_cast<int>(16 * DpiScale(window, 0));
    const int warningIcons[] = {IDI_WARNING_NEARLY, IDI_WARNING_REACHED};
    warningImages.Configure(instance, warningIcons, 2, width, height);
    shownWarningItem = -1;
    SetItemText(IDC_STATUS_WARNING, L"");
    // A click on the link reaches OnCommand as a command of control 1038.
    resetLink.Attach(GetItemWindow(IDC_STATUS_RESET_COUNTERS), strings.Load(STRING_RESET_COUNTERS), nullptr,
                     IDC_HAND_CURSOR, LINK_NOTIFY_PARENT | LINK_USE_CONTROL_FONT);
    gauge.Attach(GetItemWindow(IDC_STATUS_GAUGE));
    Refresh();
    return 1;
}

int StatusPage::OnClosing(INT_PTR)
{
    resetLink.Detach();
    gauge.Detach();
    ShowCachedIcon(GetItemWindow(IDC_STATUS_WARNING_ICON), warningImages, -1, &shownWarningItem);
    warningImages.Release();
    return 1;
}

int StatusPage::OnCommand(int id, WPARAM wParam, LPARAM lParam)
{
    if (id == IDC_STATUS_RESET_COUNTERS)
    {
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
    if (!reading.hasDevice)
    {
        SetItemText(IDC_STATUS_CARRIER, L"");
        SetItemText(IDC_STATUS_LINE, strings.Load(STRING_NO_DEVICE));
        SetItemText(IDC_STATUS_IMSI, L"");
        SetItemText(IDC_STATUS_DOWNLOAD, L"");
        SetItemText(IDC_STATUS_UPLOAD, L"");
        gauge.SetText(L"");
        ShowItem(IDC_STATUS_GAUGE, FALSE);
        EnableItem(IDC_STATUS_RESET_COUNTERS, FALSE);
        return 0;
    }
    SetItemText(IDC_STATUS_CARRIER, reading.providerName);
    SetItemText(IDC_STATUS_IMSI, reading.subscriberId);
    int changing = 0;
    WString line = ComposeStatusLine(strings, reading.activationState, reading.registerState, reading.readyState, &changing);
    SetItemText(IDC_STATUS_LINE, line);
    SetItemText(IDC_STATUS_DOWNLOAD, FormatAmount(reading.downloadBytes));
    SetItemText(IDC_STATUS_UPLOAD, FormatAmount(reading.uploadBytes));
    EnableItem(IDC_STATUS_RESET_COUNTERS, TRUE);
    WString percent;
    if (FormatGaugePercent(reading.downloadBytes, reading.limitType, reading.limit, reading.limitUnit, percent))
    {
        gauge.SetText(percent);
        ShowItem(IDC_STATUS_GAUGE, TRUE);
    }
    else
        ShowItem(IDC_STATUS_GAUGE, FALSE);
    return changing;
}

void StatusPage::ShowLimitLevel(WPARAM level)
{
    if (level == 0)
    {
        SetItemText(IDC_STATUS_WARNING, L"");
        ShowCachedIcon(GetItemWindow(IDC_STATUS_WARNING_ICON), warningImages, -1, &shownWarningItem);
    }
    else if (level == 1 || level == 2)
    {
        SetItemText(IDC_STATUS_WARNING, strings.Load(level == 1 ? STRING_LIMIT_NEARLY_REACHED : STRING_LIMIT_REACHED));
        ShowCachedIcon(GetItemWindow(IDC_STATUS_WARNING_ICON), warningImages, level == 1 ? 0 : 1, &shownWarningItem);
    }
}

INT_PTR StatusPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = 0;
    if (HandlePageBackground(window, message, wParam, host.ThemedPageBrush(), &result))
        return result;
    switch (message)
    {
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
