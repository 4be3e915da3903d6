// The program's one window, run modally from template 102.
#pragma once

#include "app/ModemController.h"
#include "core/DialogBase.h"
#include "ui/StringLoader.h"
#include "ui/VersionResources.h"

// Resources of the main window.
const int IDD_MAIN = 102;
const int IDI_APPLICATION_ICON = 101;
const int IDC_VENDOR_LINK = 1015;
const int IDC_PAGE_TABS = 1004;
const int IDC_SIGNAL_PICTURE = 1023;
const int IDC_CONNECTION_BUTTON = 1022;

extern const wchar_t* const APPLICATION_NAME;

class MainDialog : public DialogBase
{
public:
    MainDialog();
    ~MainDialog() override;

    // The program's one string loader: the program's module, the user's default language.
    StringLoader& Strings() { return strings; }
    ModemController& Controller() { return controller; }

    // Reads the modem state again and re-arms the refresh timer for the connection's state.
    void Refresh();

protected:
    int OnInitDialog() override;
    int OnClosing(INT_PTR result) override;
    int WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    VersionReader versionReader;
    StringLoader strings;
    ModemController controller;
};
