#include "app/MainDialog.h"

const wchar_t* const APPLICATION_NAME = L"Veromark 4G Utility";

MainDialog::MainDialog() : strings(GetModuleHandleW(nullptr), LANGUAGE_MODE_USER_DEFAULT) {}

MainDialog::~MainDialog() {}

int MainDialog::OnInitDialog()
{
    SetIcons(IDI_APPLICATION_ICON);
    SetWindowTitle(versionReader.FormatVersionTitle(APPLICATION_NAME, instance));
    return 1;
}
