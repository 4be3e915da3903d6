#include "app/MainDialog.h"

#include "app/AccessibleNames.h"
#include "app/AppMessages.h"
#include "app/ConnectFailureMessage.h"
#include "app/MainPictures.h"
#include "app/RefreshSchedule.h"
#include "app/SimUnblock.h"
#include "app/SingleInstance.h"
#include "app/Vendor.h"
#include "core/SettingsStore.h"
#include "core/WindowFit.h"
#include "crash/CrashHandler.h"
#include "crash/ProblemReportDialog.h"
#include "platform/PhaseMarks.h"
#include "ui/BitmapSurface.h"

const wchar_t* const APPLICATION_NAME = L"Veromark 4G Utility";

namespace {

// Pages are made once and kept; they draw their own background instead of the tab texture.
const unsigned MAIN_TAB_FLAGS = TABS_KEEP_PAGES | TABS_NO_TEXTURE;

// Logical sizes of the pictures, scaled to the window's resolution.
const int CONNECTION_PICTURE_WIDTH = 200;
const int CONNECTION_PICTURE_HEIGHT = 46;
const int SIGNAL_PICTURE_SIZE = 192;

// Icon groups in image list order.
const int CONNECTION_ICONS[] = {IDI_BUTTON_CONNECT, IDI_BUTTON_DISCONNECT, IDI_BUTTON_UNAVAILABLE,
                                IDI_BUTTON_DISCONNECTING};
const int SIGNAL_ICONS[] = {IDI_SIGNAL_0, IDI_SIGNAL_1, IDI_SIGNAL_2, IDI_SIGNAL_3,
                            IDI_SIGNAL_4, IDI_SIGNAL_5, IDI_NO_DEVICE};

// Posted when the window is activated: the focus it gets back may be on a control that can no
// longer take it.
const UINT MSG_KEEP_FOCUS = WM_APP + 0x3A1;

// The tabs: string table entries of their titles.
const UINT TAB_TITLES[] = {IDS_TAB_STATUS, IDS_TAB_DATA_LIMIT, IDS_TAB_PROFILE, IDS_TAB_OPTIONS, IDS_TAB_HISTORY};

// The tip of the tray icon holds this many code units with its terminator (NOTIFYICONDATAW).
const unsigned TRAY_TIP_CAPACITY = 128;

}  // namespace

MainDialog::MainDialog()
    : shownSignalItem(-1), shownConnectionItem(-1), connectionButton(nullptr),
      strings(GetModuleHandleW(nullptr), LANGUAGE_MODE_USER_DEFAULT), statusPage(*this, strings),
      dataLimitPage(*this, strings), profilePage(*this), optionsPage(*this, pinDialog), historyPage(*this),
      pinDialog(strings), usageWorker(controller, dataLimit, settings, *this), shownDevice(0), shownConnectionState(0),
      lastClickTime(0), clickClock(TickCount64), nearlyReachedBalloons(LIMIT_NEARLY_REACHED_INTERVAL_MS),
      reachedBalloons(LIMIT_REACHED_INTERVAL_MS), warningClock(TickCount64),
      armRefreshTimer(ArmRefreshTimer), dataLimit{SETTING_DATA_LIMIT_TYPE.defaultValue,
                                                  SETTING_DATA_LIMIT_RESET_DATE.defaultValue,
                                                  SETTING_DATA_LIMIT_DAYS_UNTIL.defaultValue,
                                                  SETTING_DATA_LIMIT.defaultValue,
                                                  SETTING_DATA_LIMIT_UNIT.defaultValue},
      calendar(LocalCalendarTime), busyDepth(0), refreshPending(0), focusBeforeBusy(nullptr),
      pinAttemptsLeft(MBN_ATTEMPTS_REMAINING_UNKNOWN), pinMinimumLength(MBN_PIN_LENGTH_UNKNOWN),
      pinMaximumLength(MBN_PIN_LENGTH_UNKNOWN)
{
    controller.SetWorkerRoutine(&UsageCounterWorker::Routine, &usageWorker);
}

MainDialog::~MainDialog() {}

void MainDialog::SetCalendar(CalendarClock clock)
{
    usageWorker.SetClock(clock);
    dataLimitPage.SetClock(clock);
    calendar = clock ? clock : LocalCalendarTime;
}

int MainDialog::OnInitDialog()
{
    MarkPhase("dialog-creation");
    // A second start of the program finds this window by its mark and brings it to the front.
    SingleInstance::MarkMainWindow(window);
    // The texts come from the module the window's template came from: the program itself, or the
    // program's file loaded as data where a test builds the window in its own process.
    strings = StringLoader(instance, strings.LanguageMode());
    SetIcons(IDI_APPLICATION_ICON);
    SetWindowTitle(versionReader.FormatVersionTitle(APPLICATION_NAME, instance));
    nearlyReachedBalloons.Clear();
    reachedBalloons.Clear();
    visualStyles.Load(nullptr, nullptr);
    pageBrush.Create(visualStyles.ListViewFillColor());
    vendorLink.Attach(GetItemWindow(IDC_VENDOR_LINK), VENDOR_HOST_NAME, VENDOR_HOME_PAGE, IDC_HAND_CURSOR,
                      LINK_USE_CONTROL_FONT);
    settings.OpenApplicationKey();
    if (CrashHandler* crashHandler = CrashHandler::Current()) {
        // A crash's problem report goes to the server of the settings.
        WString reportServer;
        settings.Read(SETTING_REPORT_SERVER, reportServer);
        crashHandler->Register(IDI_APPLICATION_ICON, reportServer, REPORT_SERVICE_PATH, nullptr, nullptr);
        crashHandler->SetProblemReport(&SendCrashProblemReport);
    }
    dataLimit = ReadDataLimitValues(settings);
    MarkPhase("icons-title-settings");
    // Connection events become refresh requests to this window.
    controller.Manager().SetConnectionEventTarget(
        ConnectionEventTarget{window, MSG_CONNECTION_CHANGED, MSG_CONNECT_COMPLETED});
    // Selects the modem before the pictures and the pages read it.
    controller.Start();
    MarkPhase("controller-start");

    PreparePictures();
    connectionButton = GetItemWindow(IDC_CONNECTION_BUTTON);
    connectionAccess.Attach(connectionButton, &MainDialog::DescribePicture, this);
    signalAccess.Attach(GetItemWindow(IDC_SIGNAL_PICTURE), &MainDialog::DescribePicture, this);
    vendorAccess.Attach(GetItemWindow(IDC_VENDOR_LINK), &DescribeLink, nullptr);
    connectionControl.Attach(connectionButton);

    tabStrip.Attach(GetItemWindow(IDC_PAGE_TABS), MAIN_TAB_FLAGS, &MainDialog::CreatePage, this);
    for (int tab = 0; tab < static_cast<int>(sizeof(TAB_TITLES) / sizeof(TAB_TITLES[0])); ++tab)
        tabStrip.InsertTab(tab, strings.Load(TAB_TITLES[tab]), 0, 0, nullptr);
    tabStrip.ShowCurrentPage();
    MarkPhase("tabs-and-status-page");

    UpdateIcons();
    armRefreshTimer(window, REFRESH_PERIOD_MS);
    // Ctrl+Tab and its companions switch the tabs from anywhere in the window.
    tabKeys.Start(window, &MainDialog::OnTabKey, this);
    // Centred at a high resolution it may stand out of the screen: its title bar and close box stay on it.
    FitWindowToWorkArea(window);
    MarkPhase("pictures");
    return 1;
}

int MainDialog::OnClosing(INT_PTR)
{
    SingleInstance::UnmarkMainWindow(window);
    KillTimer(window, REFRESH_TIMER_ID);
    tabKeys.Stop();
    controller.Stop();
    tabStrip.Detach();
    vendorLink.Detach();
    connectionAccess.Detach();
    signalAccess.Detach();
    vendorAccess.Detach();
    // No warning icon stays behind in the notification area.
    tray.Remove();
    pageBrush.Delete();
    // The controls must not keep pictures that are about to be destroyed.
    ShowCachedIcon(GetItemWindow(IDC_SIGNAL_PICTURE), signalImages, -1, &shownSignalItem);
    ShowCachedIcon(GetItemWindow(IDC_CONNECTION_BUTTON), connectionImages, -1, &shownConnectionItem);
    signalImages.Release();
    connectionImages.Release();
    connectionControl.Detach();
    connectionButton = nullptr;
    settings.Close();
    visualStyles.Unload();
    return 1;
}

HWND MainDialog::CreatePage(int request, int index, HWND tabControl, LPARAM data, void* context)
{
    if (request != TAB_REQUEST_CREATE)
        return nullptr;
    MainDialog* self = static_cast<MainDialog*>(context);
    // The pages join here as they are built; a tab without its page stays empty.
    if (index == 0)
        return self->statusPage.CreateModeless(self->instance, IDD_STATUS_PAGE, DLG_MODELESS, self->window);
    if (index == 1)
        return self->dataLimitPage.CreateModeless(self->instance, IDD_DATA_LIMIT_PAGE, DLG_MODELESS, self->window);
    if (index == 2)
        return self->profilePage.CreateModeless(self->instance, IDD_PROFILE_PAGE, DLG_MODELESS, self->window);
    if (index == 3)
        return self->optionsPage.CreateModeless(self->instance, IDD_OPTIONS_PAGE, DLG_MODELESS, self->window);
    if (index == 4)
        return self->historyPage.CreateModeless(self->instance, IDD_HISTORY_PAGE, DLG_MODELESS, self->window);
    return nullptr;
}

void MainDialog::UpdateIcons()
{
    MbnDevice* device = controller.SelectedDevice();
    if (!device)
        ShowPictures(0, 0, 0);
    else
        ShowPictures(1, device->signalStrength, controller.GetConnectionState(), SimCanConnect(device->readyState));
}

void MainDialog::PreparePictures()
{
    // Each picture is loaded when it is first shown and kept: the first screen needs two of the
    // eleven, and a refresh that shows the same state again changes nothing.
    double scaleX = DpiScale(window, 1);
    double scaleY = DpiScale(window, 2);
    shownSignalItem = -1;
    shownConnectionItem = -1;
    connectionImages.Configure(instance, CONNECTION_ICONS, static_cast<int>(sizeof(CONNECTION_ICONS) / sizeof(int)),
                               static_cast<int>(CONNECTION_PICTURE_WIDTH * scaleX),
                               static_cast<int>(CONNECTION_PICTURE_HEIGHT * scaleY));
    signalImages.Configure(instance, SIGNAL_ICONS, static_cast<int>(sizeof(SIGNAL_ICONS) / sizeof(int)),
                           static_cast<int>(SIGNAL_PICTURE_SIZE * scaleX),
                           static_cast<int>(SIGNAL_PICTURE_SIZE * scaleY));
}

void MainDialog::ShowPictures(int hasDevice, ULONG signalStrength, ULONG activationState, int simCanConnect)
{
    shownDevice = hasDevice ? 1 : 0;
    shownConnectionState = hasDevice ? activationState : 0;
    // A SIM that cannot connect is not offered a connect; a click still says why.
    if (!simCanConnect && activationState == MBN_ACTIVATION_STATE_DEACTIVATED)
        activationState = MBN_ACTIVATION_STATE_NONE;
    ShowCachedIcon(GetItemWindow(IDC_SIGNAL_PICTURE), signalImages, SignalPictureItem(hasDevice, signalStrength),
                   &shownSignalItem);
    int connectionItem = ConnectionPictureItem(hasDevice, activationState);
    ShowCachedIcon(GetItemWindow(IDC_CONNECTION_BUTTON), connectionImages, connectionItem, &shownConnectionItem);
    // Unavailable, the button is disabled: Tab passes it over, as it passes a disabled button.
    connectionControl.SetAvailable(connectionItem != CONNECTION_ITEM_UNAVAILABLE);
    // Screen readers follow the pictures.
    connectionAccess.Changed();
    signalAccess.Changed();
}

void MainDialog::DescribePicture(HWND control, AccessibleFacts& facts, void* self)
{
    MainDialog* dialog = static_cast<MainDialog*>(self);
    if (control == dialog->connectionAccess.Window())
        DescribeConnectionButton(dialog->strings, dialog->shownDevice, dialog->shownConnectionState,
                                 dialog->shownConnectionItem, facts);
    else
        DescribeSignalPicture(dialog->strings, dialog->shownSignalItem, facts);
}

void MainDialog::OnTabKey(int step, void* self) { static_cast<MainDialog*>(self)->StepTab(step); }

void MainDialog::StepTab(int step)
{
    int current = static_cast<int>(SendMessageW(tabStrip.TabControl(), TCM_GETCURSEL, 0, 0));
    int next = SteppedTabIndex(current, tabStrip.Count(), step);
    if (next < 0 || !tabStrip.Select(next))
        return;
    // Keys were used: the focus is shown from now on, as Tab would show it.
    SendMessageW(window, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
    HWND page = tabStrip.CurrentPage();
    HWND first = page ? GetNextDlgTabItem(page, nullptr, FALSE) : nullptr;
    if (!first || !IsChild(page, first))
        first = tabStrip.TabControl();
    SendMessageW(window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(first), TRUE);
}

void MainDialog::KeepFocus()
{
    if (!window || busyDepth > 0 || GetActiveWindow() != window)
        return;
    HWND focus = GetFocus();
    if (focus && focus != window && IsChild(window, focus) && IsWindowVisible(focus) && IsWindowEnabled(focus))
        return;
    HWND first = GetNextDlgTabItem(window, nullptr, FALSE);
    if (first)
        SendMessageW(window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(first), TRUE);
}

int MainDialog::OnDisabledButtonMouse(UINT message, LPARAM lParam)
{
    if (!connectionButton || connectionControl.IsAvailable())
        return 0;
    POINT point;
    if (message == WM_SETCURSOR) {
        if (LOWORD(lParam) != HTCLIENT || !GetCursorPos(&point) || !connectionControl.IsUnder(point))
            return 0;
        SetCursor(LoadCursorW(instance, MAKEINTRESOURCEW(IDC_HAND_CURSOR)));
        SetWindowLongPtrW(window, DWLP_MSGRESULT, TRUE);
        return 1;
    }
    point.x = static_cast<short>(LOWORD(lParam));
    point.y = static_cast<short>(HIWORD(lParam));
    ClientToScreen(window, &point);
    if (!connectionControl.IsUnder(point))
        return 0;
    // The picture still says why on a click, as it did before it was disabled.
    OnCommand(IDC_CONNECTION_BUTTON, MAKEWPARAM(IDC_CONNECTION_BUTTON, STN_CLICKED),
              reinterpret_cast<LPARAM>(connectionButton));
    return 1;
}

void MainDialog::Refresh()
{
    // A SIM request waits on this thread with the device records in use: they are read again
    // once it is over.
    if (busyDepth > 0) {
        refreshPending = 1;
        return;
    }
    controller.SelectDevice();
    // The Status page's refresh tells whether the connection is changing once the page exists;
    // until then the controller's state does.
    int changing = statusPage.Window() ? statusPage.Refresh() : IsConnectionChanging(controller.GetConnectionState());
    profilePage.Refresh();
    optionsPage.Refresh();
    // A new day begins in the chart without a reading.
    historyPage.Refresh();
    UpdateIcons();
    armRefreshTimer(window, RefreshPeriod(changing));
}

INT_PTR MainDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SETCURSOR && busyDepth > 0) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        SetWindowLongPtrW(window, DWLP_MSGRESULT, TRUE);
        return 1;
    }
    if (message == WM_SETCURSOR && connectionButton && reinterpret_cast<HWND>(wParam) == connectionButton) {
        SetCursor(LoadCursorW(instance, MAKEINTRESOURCEW(IDC_HAND_CURSOR)));
        SetWindowLongPtrW(window, DWLP_MSGRESULT, TRUE);
        return 1;
    }
    if ((message == WM_SETCURSOR && reinterpret_cast<HWND>(wParam) == window) || message == WM_LBUTTONDOWN) {
        if (OnDisabledButtonMouse(message, lParam))
            return 1;
    }
    if (message == WM_DRAWITEM)
        tabStrip.OnDrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    else if (message == WM_NOTIFY) {
        tabStrip.OnNotify(reinterpret_cast<const NMHDR*>(lParam));
        // A page that went away with the focus in it leaves the focus nowhere.
        KeepFocus();
    } else if (message == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE)
        PostMessageW(window, MSG_KEEP_FOCUS, 0, 0);
    else if (message == MSG_KEEP_FOCUS) {
        KeepFocus();
        return 1;
    } else if (message == WM_TIMER)
        Refresh();
    else if (message == MSG_LIMIT_REACHED) {
        ShowLimitWarning(LIMIT_REACHED_WARNING, reachedBalloons);
        return 1;
    } else if (message == MSG_LIMIT_NEARLY_REACHED) {
        ShowLimitWarning(LIMIT_NEARLY_REACHED_WARNING, nearlyReachedBalloons);
        return 1;
    } else if (message == MSG_TRAY_NOTIFY) {
        // The classic callback: the whole lParam is the notification.
        if (lParam == NIN_BALLOONHIDE || lParam == NIN_BALLOONTIMEOUT || lParam == NIN_BALLOONUSERCLICK)
            tray.Remove();
        return 1;
    } else if (message == MSG_CONNECTION_CHANGED) {
        // Another program or the network changed the connection: show it now, read afresh.
        controller.ForgetConnectionState();
        Refresh();
        return 1;
    } else if (message == MSG_CONNECT_COMPLETED) {
        int failed = controller.TakeConnectCompletion(static_cast<ULONG>(wParam), static_cast<HRESULT>(lParam));
        controller.ForgetConnectionState();
        Refresh();
        if (failed)
            ReportConnectFailure();
        return 1;
    } else if (message == WM_DEVICECHANGE) {
        DeviceChangeAction action = ActionForDeviceChange(wParam, lParam);
        if (action == DEVICE_CHANGE_REFRESH_SOON)
            armRefreshTimer(window, REFRESH_AFTER_PORT_ARRIVAL_MS);
        else if (action == DEVICE_CHANGE_REFRESH_NOW)
            Refresh();
    }
    return DialogBase::WindowProc(message, wParam, lParam);
}

int MainDialog::OnCommand(int id, WPARAM wParam, LPARAM lParam)
{
    if (id != IDC_CONNECTION_BUTTON)
        return DialogBase::OnCommand(id, wParam, lParam);
    // The static also tells when it is enabled or disabled: only clicks press it.
    if (HIWORD(wParam) != STN_CLICKED && HIWORD(wParam) != STN_DBLCLK)
        return 1;
    if (AcceptConnectionClick(clickClock(), &lastClickTime))
        OnConnectionClick();
    return 1;
}

void MainDialog::OnConnectionClick()
{
    // The user clicked on what the window shows: when the modem or its state has changed since,
    // the click only brings the window up to date.
    controller.SelectDevice();
    controller.ForgetConnectionState();
    int hasDevice = controller.SelectedDevice() ? 1 : 0;
    ULONG state = hasDevice ? controller.GetConnectionState() : 0;
    if (hasDevice != shownDevice || state != shownConnectionState) {
        Refresh();
        return;
    }
    ToggleOutcome outcome = controller.ToggleConnection(settings, this);
    Refresh();
    if (outcome == TOGGLE_PIN_REJECTED)
        MessageBoxF(window, MB_ICONEXCLAMATION, APPLICATION_NAME, L"%s", strings.Load(IDS_PIN_NOT_CORRECT));
    else if (outcome == TOGGLE_PIN_NO_ANSWER)
        MessageBoxF(window, MB_ICONEXCLAMATION, APPLICATION_NAME, L"%s", strings.Load(IDS_PIN_NO_ANSWER));
    else if (outcome == TOGGLE_SIM_UNUSABLE) {
        MbnDevice* device = controller.SelectedDevice();
        UINT stateText = device ? SimStateString(device->readyState) : 0;
        // Each Load reuses the loader's buffer: the format is copied first.
        WString format;
        format = strings.Load(IDS_CONNECT_SIM_UNUSABLE);
        WString state;
        state = stateText ? strings.Load(stateText) : L"";
        MessageBoxF(window, MB_ICONEXCLAMATION, APPLICATION_NAME, format, static_cast<const wchar_t*>(state));
    } else if (outcome == TOGGLE_CONNECT_FAILED)
        ReportConnectFailure();
    // A message box hands the focus back to where it was, which may since have been disabled.
    KeepFocus();
}

void MainDialog::ReportConnectFailure()
{
    WString text;
    FormatConnectFailure(controller.LastConnectFailure(), strings, text);
    MessageBoxF(window, MB_ICONEXCLAMATION, APPLICATION_NAME, L"%s", static_cast<const wchar_t*>(text));
    KeepFocus();
}

void MainDialog::ShowLimitWarning(const LimitWarning& warning, BalloonThrottle& throttle)
{
    if (!throttle.Accept(warningClock()))
        return;
    // While the 80 % warning stands, the tip's second line says when the limit will be reached at
    // this pace.
    WString tip;
    if (&warning == &LIMIT_NEARLY_REACHED_WARNING) {
        WString forecast = ForecastNow();
        tip = ComposeTip(APPLICATION_NAME, forecast, TRAY_TIP_CAPACITY);
    } else
        tip = APPLICATION_NAME;
    // While a balloon is up the icon is there already, and the new balloon replaces the old.
    if (!tray.AddFromResource(window, IDI_APPLICATION_ICON, MSG_TRAY_NOTIFY, tip, instance))
        tray.SetTip(tip);
    tray.ShowBalloon(APPLICATION_NAME, strings.Load(warning.textId), LIMIT_BALLOON_TIMEOUT_MS, warning.infoFlags,
                     IDI_APPLICATION_ICON, nullptr);
}

void MainDialog::ReadStatus(StatusReading& reading)
{
    // The counts come from the modem's AT port, which may answer while the Mobile Broadband
    // service lists no modem: the page then still shows what the warnings are about.
    controller.GetCounters(&reading.uploadBytes, &reading.downloadBytes, &reading.uploadKnown, &reading.downloadKnown);
    // The page shows the share of the limit once one is in force.
    reading.limitType = dataLimit.type;
    reading.limit = dataLimit.limit;
    reading.limitUnit = dataLimit.unit;
    MbnDevice* device = controller.SelectedDevice();
    reading.hasDevice = device ? 1 : 0;
    reading.serviceState = ClassifyServiceStatus(controller.Manager().LastRefreshStatus());
    if (!device)
        return;
    reading.providerName = device->providerName;
    reading.subscriberId = device->subscriberId;
    reading.activationState = controller.GetConnectionState();
    reading.registerState = device->registerState;
    reading.readyState = device->readyState;
}

void MainDialog::ReadHistory(HistoryReading& reading)
{
    SYSTEMTIME now = {};
    reading.today = calendar(&now) ? DayNumber(now) : NO_DAY;
    ModemController::Shared shared(controller);
    reading.history = shared.History();
    reading.downloadBytes = shared.DownloadBytes();
    reading.uploadBytes = shared.UploadBytes();
    reading.countsKnown = shared.Download().IsKnown();
    // One consistent set: the Data limit page writes them under the same lock.
    reading.limits = dataLimit;
}

WString MainDialog::ForecastNow()
{
    HistoryReading reading;
    ReadHistory(reading);
    UsageForecast forecast = ForecastLimit(reading.limits, reading.history, reading.downloadBytes, reading.today);
    return ForecastSentence(strings, forecast);
}

void MainDialog::ResetCounters()
{
    controller.ResetCounters();
    // Stored at once: the zeroed count holds even when the program ends before the worker's pass.
    usageWorker.StoreCounts();
    ShowLimitLevelNow();
}

void MainDialog::LimitSaved()
{
    // A new limit warns afresh when it is reached, however recent the last balloon was.
    nearlyReachedBalloons.Clear();
    reachedBalloons.Clear();
    if (HWND status = statusPage.Window())
        PostMessageW(status, MSG_USAGE_CHANGED, 0, 0);
    // The chart's period, its limit line and the forecast follow the new limit.
    if (HWND history = historyPage.Window())
        PostMessageW(history, MSG_USAGE_CHANGED, 0, 0);
    ShowLimitLevelNow();
    controller.WakeWorker();
}

void MainDialog::ShowLimitLevelNow()
{
    // The warning line changes only with a level; without a reading from the modem (none plugged
    // in) it would otherwise keep warning about a limit the user just changed or counters just
    // zeroed.
    HWND status = statusPage.Window();
    if (!status)
        return;
    ULONGLONG download = 0;
    int known = 0;
    DataLimitValues values;
    {
        ModemController::Shared shared(controller);
        download = shared.DownloadBytes();
        known = shared.Download().IsKnown();
        values = dataLimit;
    }
    // A count never read warns about nothing.
    int level = known ? EvaluateLimit(download, values) : LIMIT_LEVEL_BELOW;
    PostMessageW(status, MSG_LIMIT_LEVEL, static_cast<WPARAM>(level), 0);
}

void MainDialog::SetPinLimits(ULONG attemptsLeft, ULONG minimumLength, ULONG maximumLength)
{
    pinAttemptsLeft = attemptsLeft;
    pinMinimumLength = minimumLength;
    pinMaximumLength = maximumLength;
}

UnblockOutcome MainDialog::UnblockSim(const wchar_t* interfaceId)
{
    UnblockOutcome outcome = UnblockInElevatedCopy(window, interfaceId, this, strings);
    // The SIM's state changed in the other copy: show it now.
    controller.ForgetConnectionState();
    Refresh();
    return outcome;
}

void MainDialog::ShowBusy(int busy)
{
    if (busy) {
        if (busyDepth++ > 0)
            return;
        focusBeforeBusy = GetFocus();
        EnableWindow(window, FALSE);
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        return;
    }
    if (busyDepth == 0 || --busyDepth > 0)
        return;
    EnableWindow(window, TRUE);
    // The focus goes back where it was, or to the window when that control is gone.
    if (focusBeforeBusy && IsWindow(focusBeforeBusy) && IsChild(window, focusBeforeBusy))
        SetFocus(focusBeforeBusy);
    else
        SetFocus(window);
    focusBeforeBusy = nullptr;
    KeepFocus();
    POINT cursor;
    if (GetCursorPos(&cursor))
        SetCursorPos(cursor.x, cursor.y);  // the pointer shows what it points at again
    if (refreshPending) {
        refreshPending = 0;
        Refresh();
    }
}

int MainDialog::AskPin(WString& pin)
{
    pinDialog.SetAttemptsLeft(pinAttemptsLeft);
    pinDialog.SetLengthRange(pinMinimumLength, pinMaximumLength);
    // The limits are for this one prompt.
    SetPinLimits(MBN_ATTEMPTS_REMAINING_UNKNOWN, MBN_PIN_LENGTH_UNKNOWN, MBN_PIN_LENGTH_UNKNOWN);
    int confirmed = pinDialog.Ask(instance, window) == 1 ? 1 : 0;
    if (confirmed)
        pin = pinDialog.Pin();
    // The controller's copy is the one the request uses; this one goes at once.
    pinDialog.WipePin();
    return confirmed;
}

SolidBrush* MainDialog::ThemedPageBrush() { return visualStyles.IsActive() ? &pageBrush : nullptr; }
