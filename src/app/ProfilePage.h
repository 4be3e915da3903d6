// The Profile tab (template IDD_PROFILE_PAGE): the user's own access profile (name, APN, user
// name, password and type of sign-in), kept in the settings and, when "Use this profile" is
// ticked, written to the modem's list of mobile broadband profiles.
#pragma once

#include <windows.h>

#include "app/PageContext.h"
#include "core/DialogBase.h"
#include "mbn/MbnProfiles.h"
#include "ui/ListControl.h"
#include "resource.h"

// The string that tells the user about a field problem; 0 for PROFILE_FIELDS_VALID.
UINT ProfileFieldProblemString(ProfileFieldProblem problem);

class ProfilePage : public DialogBase
{
public:
    explicit ProfilePage(PageContext& context);
    ~ProfilePage() override;

    // The controls are usable with a selected modem; the fields only while the box is ticked.
    void Refresh();
    // Without the box ticked, stores the fields in the settings. With it ticked, checks the
    // fields, writes the profile to the service and then stores the fields; a save refused on the
    // way stores nothing. Tells the user the outcome.
    void Save();

protected:
    int OnInitDialog() override;
    int OnCommand(int id, WPARAM wParam, LPARAM lParam) override;
    INT_PTR WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Tell(UINT icon, const wchar_t* text);
    // The six settings of the page; 1 when all were written.
    int StoreFields(const wchar_t* name, const wchar_t* accessString, const wchar_t* userName, const wchar_t* password,
                    const wchar_t* type, int ticked);

    PageContext& context;
    ListControl signInTypes;
};
