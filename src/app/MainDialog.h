// The program's one window, run modally from template 102.
#pragma once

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

protected:
    int OnInitDialog() override;

private:
    VersionReader versionReader;
    StringLoader strings;
};
