#include "app/MainDialog.h"

#include "app/RefreshSchedule.h"

const wchar_t* const APPLICATION_NAME = L"Veromark 4G Utility";

MainDialog::MainDialog() : strings(GetModuleHandleW(nullptr), LANGUAGE_MODE_USER_DEFAULT) {}

MainDialog::~MainDialog() {}

int MainDialog::OnInitDialog()
{
    SetIcons(IDI_APPLICATION_ICON);
    SetWindowTitle(versionReader.FormatVersionTitle(APPLICATION_NAME, instance));
    // Selects the modem before the pictures and the pages read it.
    controller.Start();
    SetTimer(window, REFRESH_TIMER_ID, REFRESH_PERIOD_MS, nullptr);
    return 1;
}

int MainDialog::OnClosing(INT_PTR)
{
    KillTimer(window, REFRESH_TIMER_ID);
    controller.Stop();
    return 1;
}

void MainDialog::Refresh()
{
    controller.SelectDevice();
    // The Status page's refresh tells whether the connection is changing once the page exists;
    // until then the controller's state does.
    int changing = IsConnectionChanging(controller.GetConnectionState());
    // The signal and connection pictures follow here (UpdateIcons).
    SetTimer(window, REFRESH_TIMER_ID, RefreshPeriod(changing), nullptr);
}

int MainDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER)
        Refresh();
    else if (message == WM_DEVICECHANGE)
    {
        DeviceChangeAction action = ActionForDeviceChange(wParam, lParam);
        if (action == DEVICE_CHANGE_REFRESH_SOON)
            SetTimer(window, REFRESH_TIMER_ID, REFRESH_AFTER_PORT_ARRIVAL_MS, nullptr);
        else if (action == DEVICE_CHANGE_REFRESH_NOW)
            Refresh();
    }
    return DialogBase::WindowProc(message, wParam, lParam);
}
