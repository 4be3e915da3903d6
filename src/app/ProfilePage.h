// The Profile tab (template IDD_PROFILE_PAGE): the user's own access profile (name, APN, user
// name, password and type of sign-in), kept in the settings and, when "Use this profile" is
// ticked, written to the modem's list of mobile broadband profiles.
#pragma once

#include <windows.h>

#include "app/PageContext.h"
#include "core/DialogBase.h"
#include "ui/ListControl.h"
#include "resource.h"

class ProfilePage : public DialogBase
{
public:
    explicit ProfilePage(PageContext& context);
    ~ProfilePage() override;

    // The controls are usable with a selected modem; the fields only while the box is ticked.
    void Refresh();
    // Stores the fields in the settings, then, with the box ticked and valid fields, writes the
    // profile to the service; tells the user the outcome.
    void Save();

protected:
    int OnInitDialog() override;
    int OnCommand(int id, WPARAM wParam, LPARAM lParam) override;
    INT_PTR WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Tell(UINT icon, const wchar_t* text);

    PageContext& context;
    ListControl signInTypes;
};
