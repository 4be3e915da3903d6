// The benchmark's reference: the main window as it first appears without a modem, built from the
// program's own templates, resources and window classes, but with no logic behind it (no modem
// controller, no settings, no worker). It shows what the window itself costs: the tab control,
// the Status page in its no-device state and the two pictures of the first screen.
#include <windows.h>

#include "app/MainDialog.h"
#include "app/PageContext.h"
#include "app/StatusPage.h"
#include "core/DialogBase.h"
#include "core/TabStrip.h"
#include "platform/SystemApiTable.h"
#include "ui/BitmapSurface.h"
#include "ui/IconCache.h"
#include "ui/SolidBrush.h"
#include "ui/StringLoader.h"
#include "ui/VersionResources.h"
#include "ui/VisualStyles.h"

namespace {

const UINT TAB_TITLES[] = {IDS_TAB_STATUS, IDS_TAB_DATA_LIMIT, IDS_TAB_PROFILE, IDS_TAB_OPTIONS};

class ReferenceWindow : public DialogBase, public StatusPageHost
{
public:
    ReferenceWindow()
        : strings(GetModuleHandleW(nullptr), LANGUAGE_MODE_USER_DEFAULT), statusPage(*this, strings), shownSignal(-1),
          shownConnection(-1)
    {
    }

    void ReadStatus(StatusReading& reading) override { reading.hasDevice = 0; }
    void ResetCounters() override {}
    SolidBrush* ThemedPageBrush() override { return visualStyles.IsActive() ? &pageBrush : nullptr; }

protected:
    int OnInitDialog() override
    {
        SetIcons(IDI_APPLICATION_ICON);
        SetWindowTitle(versionReader.FormatVersionTitle(L"Veromark 4G Utility", instance));
        visualStyles.Load(nullptr, nullptr);
        pageBrush.Create(visualStyles.ListViewFillColor());
        double scaleX = DpiScale(window, 1);
        double scaleY = DpiScale(window, 2);
        // The program's own picture loading, for the two pictures of the first screen.
        const int connectionIcons[] = {IDI_BUTTON_UNAVAILABLE};
        const int signalIcons[] = {IDI_NO_DEVICE};
        connectionImages.Configure(instance, connectionIcons, 1, static_cast<int>(200 * scaleX),
                                   static_cast<int>(46 * scaleY));
        signalImages.Configure(instance, signalIcons, 1, static_cast<int>(192 * scaleX),
                               static_cast<int>(192 * scaleY));
        ShowCachedIcon(GetItemWindow(IDC_CONNECTION_BUTTON), connectionImages, 0, &shownConnection);
        tabStrip.Attach(GetItemWindow(IDC_PAGE_TABS), TABS_KEEP_PAGES | TABS_NO_TEXTURE, &ReferenceWindow::CreatePage,
                        this);
        for (int tab = 0; tab < 4; ++tab)
            tabStrip.InsertTab(tab, strings.Load(TAB_TITLES[tab]), 0, 0, nullptr);
        tabStrip.ShowCurrentPage();
        ShowCachedIcon(GetItemWindow(IDC_SIGNAL_PICTURE), signalImages, 0, &shownSignal);
        return 1;
    }

    int OnClosing(INT_PTR) override
    {
        tabStrip.Detach();
        pageBrush.Delete();
        ShowCachedIcon(GetItemWindow(IDC_SIGNAL_PICTURE), signalImages, -1, &shownSignal);
        ShowCachedIcon(GetItemWindow(IDC_CONNECTION_BUTTON), connectionImages, -1, &shownConnection);
        signalImages.Release();
        connectionImages.Release();
        visualStyles.Unload();
        return 1;
    }

    INT_PTR WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_DRAWITEM)
            tabStrip.OnDrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        else if (message == WM_NOTIFY)
            tabStrip.OnNotify(reinterpret_cast<const NMHDR*>(lParam));
        return DialogBase::WindowProc(message, wParam, lParam);
    }

private:
    static HWND CreatePage(int request, int index, HWND, LPARAM, void* context)
    {
        ReferenceWindow* self = static_cast<ReferenceWindow*>(context);
        if (request != TAB_REQUEST_CREATE || index != 0)
            return nullptr;
        return self->statusPage.CreateModeless(self->instance, IDD_STATUS_PAGE, DLG_MODELESS, self->window);
    }

    TabStrip tabStrip;
    VersionReader versionReader;
    StringLoader strings;
    VisualStyles visualStyles;
    SolidBrush pageBrush;
    StatusPage statusPage;
    IconCache signalImages;
    IconCache connectionImages;
    int shownSignal;
    int shownConnection;
};

ReferenceWindow referenceWindow;

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    return static_cast<int>(referenceWindow.RunModal(instance, IDD_MAIN, 0, nullptr));
}
