// The program's one window, run modally from template IDD_MAIN.
#pragma once

#include "app/DataLimit.h"
#include "app/DataLimitPage.h"
#include "app/HistoryPage.h"
#include "app/LimitWarnings.h"
#include "app/ModemController.h"
#include "app/OptionsPage.h"
#include "app/PageContext.h"
#include "app/PinDialog.h"
#include "app/ProfilePage.h"
#include "app/RefreshSchedule.h"
#include "app/StatusPage.h"
#include "app/UsageCounterWorker.h"
#include "core/DialogBase.h"
#include "core/SettingsStore.h"
#include "core/TabKeys.h"
#include "core/TabStrip.h"
#include "ui/AccessibleControl.h"
#include "ui/ConnectionButton.h"
#include "ui/IconCache.h"
#include "ui/LinkLabel.h"
#include "ui/SolidBrush.h"
#include "ui/StringLoader.h"
#include "ui/TrayIcon.h"
#include "ui/VersionResources.h"
#include "ui/VisualStyles.h"
#include "resource.h"

class MainDialog : public DialogBase,
                   public StatusPageHost,
                   public PageContext,
                   public PinPrompt,
                   public DataLimitPageHost,
                   public UsageMessageTargets,
                   public HistoryPageHost
{
public:
    MainDialog();
    ~MainDialog() override;

    // The program's one string loader: the program's module, the user's default language.
    StringLoader& Strings() override { return strings; }
    ModemController& Controller() override { return controller; }
    SettingsStore& Settings() override { return settings; }
    DataLimitValues& DataLimit() { return dataLimit; }

    // Reads the modem state again and re-arms the refresh timer for the connection's state.
    void Refresh();
    // Shows the signal and connection pictures for the selected modem and its connection.
    void UpdateIcons();
    // The pictures for a modem state given as values (no device: the no-device pictures; a SIM
    // that cannot connect: no connect offered).
    void ShowPictures(int hasDevice, ULONG signalStrength, ULONG activationState, int simCanConnect = 1);

    // Theme state and the background brush the pages paint with while themes are active.
    VisualStyles& Styles() { return visualStyles; }
    SolidBrush& PageBrush() { return pageBrush; }
    TabStrip& Tabs() { return tabStrip; }
    StatusPage& Status() { return statusPage; }
    DataLimitPage& DataLimitTab() { return dataLimitPage; }
    HistoryPage& HistoryTab() { return historyPage; }
    UsageCounterWorker& UsageWorker() { return usageWorker; }

    // The calendar of the data limit's period (the worker's and the Data limit page's); tests set
    // their own dates.
    void SetCalendar(CalendarClock clock);
    ProfilePage& Profile() { return profilePage; }
    OptionsPage& Options() { return optionsPage; }
    TrayIcon& Tray() { return tray; }

    // What the connection picture shows now: 0 without a device, else 1 and the activation state
    // it was drawn for. The button acts only on this state.
    int ShownDevice() const { return shownDevice; }
    ULONG ShownConnectionState() const { return shownConnectionState; }

    // The connection button's keyboard and focus behaviour.
    ConnectionButton& ConnectionControl() { return connectionControl; }
    // Selects the tab `step` tabs away (round at both ends) and gives the focus to the first
    // control of its page, as Ctrl+Tab and Ctrl+Shift+Tab do.
    void StepTab(int step);

    // The time source of the connection button's once-per-second guard; tests set their own.
    void SetClickClock(TickClock clock) { clickClock = clock ? clock : TickCount64; }
    // The time source of the data-limit balloons' throttles; tests set their own.
    void SetWarningClock(TickClock clock) { warningClock = clock ? clock : TickCount64; }
    // How the refresh timer is armed; tests watch the periods asked for.
    void SetRefreshTimer(RefreshTimerArm arm) { armRefreshTimer = arm ? arm : ArmRefreshTimer; }

    // What the Status page shows (StatusPageHost).
    void ReadStatus(StatusReading& reading) override;
    void ResetCounters() override;
    SolidBrush* ThemedPageBrush() override;
    // The PIN of a locked SIM, asked with the one PIN dialog over this window (PinPrompt).
    int AskPin(WString& pin) override;
    void SetPinLimits(ULONG attemptsLeft, ULONG minimumLength, ULONG maximumLength) override;
    // A blocked SIM: the elevated copy of the program unblocks it while this window waits.
    UnblockOutcome UnblockSim(const wchar_t* interfaceId) override;
    // While the SIM works on a request: the window repaints, shows the busy pointer and takes no
    // input; refreshes wait until it is over. Nests.
    void ShowBusy(int busy) override;
    int IsBusy() const { return busyDepth > 0; }
    // The SIM prompt the pages use (PageContext).
    PinPrompt& SimPrompt() override { return *this; }

    // What the Data limit page works with (DataLimitPageHost).
    DataLimitValues& Limits() override { return dataLimit; }
    CriticalSection& LimitLock() override { return controller.Lock(); }
    const SettingsStore& LimitSettings() override { return settings; }
    void LimitSaved() override;

    // Where the usage counter's messages go (UsageMessageTargets).
    HWND MainWindow() const override { return window; }
    HWND StatusWindow() const override { return statusPage.Window(); }
    HWND DataLimitWindow() const override { return dataLimitPage.Window(); }
    HWND HistoryWindow() const override { return historyPage.Window(); }

    // What the History page shows (HistoryPageHost).
    void ReadHistory(HistoryReading& reading) override;
    // The forecast's sentence for the counts and the history as they are now; empty without one.
    WString ForecastNow();

protected:
    int OnInitDialog() override;
    int OnClosing(INT_PTR result) override;
    int OnCommand(int id, WPARAM wParam, LPARAM lParam) override;
    INT_PTR WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // Makes the page of tab `index` on the tab strip's create request; no window otherwise.
    static HWND CreatePage(int request, int index, HWND tabControl, LPARAM data, void* context);
    // The signal and connection pictures at the window's resolution, none loaded yet.
    void PreparePictures();
    // The Status page's warning line for the counters and the limit as they are now.
    void ShowLimitLevelNow();
    // The connection button: acts on the state shown, or shows the state that changed since.
    void OnConnectionClick();
    static void OnTabKey(int step, void* self);
    // While this window is the active one, a focus that is nowhere (on the window itself, on a
    // hidden or disabled control) goes to the first control Tab reaches.
    void KeepFocus();
    // A click on the connection picture while it is disabled reaches the window: 1 when it was
    // there and was handled as a click on the control is.
    int OnDisabledButtonMouse(UINT message, LPARAM lParam);
    // A connect failed: the window shows the real state first, then one message says why.
    void ReportConnectFailure();
    // The balloon of a data-limit warning in the notification area, unless its throttle holds
    // it back.
    void ShowLimitWarning(const LimitWarning& warning, BalloonThrottle& throttle);

    TabStrip tabStrip;
    LinkLabel vendorLink;
    IconCache signalImages;
    IconCache connectionImages;
    int shownSignalItem;  // -1 while the control shows no picture
    int shownConnectionItem;
    TrayIcon tray;  // shown only while a warning balloon is up
    HWND connectionButton;
    ConnectionButton connectionControl;
    TabKeyWatch tabKeys;
    VersionReader versionReader;
    StringLoader strings;
    VisualStyles visualStyles;
    SolidBrush pageBrush;
    ModemController controller;
    StatusPage statusPage;
    DataLimitPage dataLimitPage;
    ProfilePage profilePage;
    OptionsPage optionsPage;
    HistoryPage historyPage;
    PinDialog pinDialog;
    SettingsStore settings;
    UsageCounterWorker usageWorker;
    int shownDevice;
    ULONG shownConnectionState;
    ULONGLONG lastClickTime;  // tick of the last accepted click on the connection button
    TickClock clickClock;
    BalloonThrottle nearlyReachedBalloons;
    BalloonThrottle reachedBalloons;
    TickClock warningClock;
    RefreshTimerArm armRefreshTimer;
    DataLimitValues dataLimit;
    CalendarClock calendar;  // the days of the history and its forecast
    int busyDepth;
    int refreshPending;  // a refresh asked for while busy
    HWND focusBeforeBusy;
    ULONG pinAttemptsLeft;  // for the next PIN prompt
    ULONG pinMinimumLength;
    ULONG pinMaximumLength;
    // What screen readers hear of the connection button, the signal picture and the vendor link.
    static void DescribePicture(HWND control, AccessibleFacts& facts, void* self);
    AccessibleControl connectionAccess;
    AccessibleControl signalAccess;
    AccessibleControl vendorAccess;
};
