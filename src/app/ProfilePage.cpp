#include "app/ProfilePage.h"

#include "app/ModemController.h"
#include "core/SettingsStore.h"
#include "mbn/MbnProfiles.h"
#include "ui/StringLoader.h"

namespace {

const wchar_t* const SIGN_IN_TYPES[] = {L"NONE", L"PAP", L"CHAP", L"MsCHAPv2"};
const int FIELDS[] = {IDC_PROFILE_NAME, IDC_PROFILE_APN, IDC_PROFILE_USER, IDC_PROFILE_PASSWORD, IDC_PROFILE_TYPE};

}  // namespace

ProfilePage::ProfilePage(PageContext& context) : context(context) {}

ProfilePage::~ProfilePage() {}

int ProfilePage::OnInitDialog()
{
    signInTypes.Attach(GetItemWindow(IDC_PROFILE_TYPE), LIST_KIND_COMBO_BOX);
    for (const wchar_t* type : SIGN_IN_TYPES)
        signInTypes.AddItem(type, 0);

    StringLoader& strings = context.Strings();
    SetItemText(IDC_PROFILE_USE, strings.Load(IDS_USE_PROFILE));
    SetItemText(IDC_PROFILE_NAME_LABEL, strings.Load(IDS_PROFILE_NAME));
    SetItemText(IDC_PROFILE_APN_LABEL, strings.Load(IDS_APN));
    SetItemText(IDC_PROFILE_USER_LABEL, strings.Load(IDS_USER_NAME));
    SetItemText(IDC_PROFILE_PASSWORD_LABEL, strings.Load(IDS_PASSWORD));
    SetItemText(IDC_PROFILE_TYPE_LABEL, strings.Load(IDS_SIGN_IN_TYPE));
    SetItemText(IDC_PROFILE_SAVE, strings.Load(IDS_SAVE));

    SettingsStore& settings = context.Settings();
    CheckButton(IDC_PROFILE_USE, settings.Read(SETTING_USE_PROFILE) == 1 ? 1 : 0);
    WString text;
    settings.Read(SETTING_PROFILE, text);
    SetItemText(IDC_PROFILE_NAME, text);
    settings.Read(SETTING_APN, text);
    SetItemText(IDC_PROFILE_APN, text);
    settings.Read(SETTING_USER, text);
    SetItemText(IDC_PROFILE_USER, text);
    WString password;
    settings.Read(SETTING_PASSWORD, password);
    SetItemText(IDC_PROFILE_PASSWORD, password);
    WipeText(password);
    settings.Read(SETTING_TYPE, text);
    signInTypes.SelectString(text);
    Refresh();
    return 1;
}

int ProfilePage::OnCommand(int id, WPARAM wParam, LPARAM lParam)
{
    if (id == IDC_PROFILE_SAVE) {
        Save();
        return 1;
    }
    if (id == IDC_PROFILE_USE) {
        Refresh();
        return 1;
    }
    return DialogBase::OnCommand(id, wParam, lParam);
}

INT_PTR ProfilePage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = 0;
    if (HandlePageBackground(window, message, wParam, context.ThemedPageBrush(), &result))
        return result;
    return DialogBase::WindowProc(message, wParam, lParam);
}

void ProfilePage::Refresh()
{
    if (!window)
        return;
    BOOL hasDevice = context.Controller().SelectedDevice() ? TRUE : FALSE;
    BOOL editable = hasDevice && IsButtonTicked(IDC_PROFILE_USE) ? TRUE : FALSE;
    EnableItem(IDC_PROFILE_USE, hasDevice);
    EnableItem(IDC_PROFILE_SAVE, hasDevice);
    for (int id : FIELDS)
        EnableItem(id, editable);
}

UINT ProfileFieldProblemString(ProfileFieldProblem problem)
{
    switch (problem) {
    case PROFILE_NAME_EMPTY:
        return IDS_PROFILE_NAME_EMPTY;
    case PROFILE_NAME_TOO_LONG:
        return IDS_PROFILE_NAME_TOO_LONG;
    case PROFILE_NAME_CHARACTERS:
        return IDS_PROFILE_NAME_CHARACTERS;
    case PROFILE_APN_BLANK:
        return IDS_ENTER_APN;
    case PROFILE_APN_TOO_LONG:
        return IDS_PROFILE_APN_TOO_LONG;
    case PROFILE_APN_CHARACTERS:
        return IDS_PROFILE_APN_CHARACTERS;
    case PROFILE_USER_TOO_LONG:
        return IDS_PROFILE_USER_TOO_LONG;
    case PROFILE_USER_CHARACTERS:
        return IDS_PROFILE_USER_CHARACTERS;
    case PROFILE_PASSWORD_TOO_LONG:
        return IDS_PROFILE_PASSWORD_TOO_LONG;
    case PROFILE_PASSWORD_CHARACTERS:
        return IDS_PROFILE_PASSWORD_CHARACTERS;
    case PROFILE_TYPE_UNKNOWN:
        return IDS_PROFILE_TYPE_UNKNOWN;
    case PROFILE_SUBSCRIBER_INVALID:
        return IDS_PROFILE_SUBSCRIBER_INVALID;
    default:
        return 0;
    }
}

void ProfilePage::Tell(UINT icon, const wchar_t* text) { MessageBoxF(window, icon, APPLICATION_NAME, L"%s", text); }

// Password first: when its protected form cannot be made nothing else is written either.
int ProfilePage::StoreFields(const wchar_t* name, const wchar_t* accessString, const wchar_t* userName,
                             const wchar_t* password, const wchar_t* type, int ticked)
{
    SettingsStore& settings = context.Settings();
    return settings.Write(SETTING_PASSWORD, password) && settings.Write(SETTING_PROFILE, name) &&
                   settings.Write(SETTING_APN, accessString) && settings.Write(SETTING_USER, userName) &&
                   settings.Write(SETTING_TYPE, type) && settings.Write(SETTING_USE_PROFILE, ticked ? 1 : 0)
               ? 1
               : 0;
}

void ProfilePage::Save()
{
    ModemController& controller = context.Controller();
    if (!window || !controller.SelectedDevice())
        return;
    WString name;
    WString accessString;
    WString userName;
    WString password;
    WString type;
    GetItemText(IDC_PROFILE_NAME, name);
    GetItemText(IDC_PROFILE_APN, accessString);
    GetItemText(IDC_PROFILE_USER, userName);
    GetItemText(IDC_PROFILE_PASSWORD, password);
    signInTypes.GetText(type);
    int ticked = IsButtonTicked(IDC_PROFILE_USE);

    // With the box ticked, the settings are written only after the checks and the service's own
    // save, so that they always name a profile the service keeps: a refused save changes nothing.
    StringLoader& strings = context.Strings();
    if (ticked) {
        MbnDevice* device = controller.SelectedDevice();
        const wchar_t* refusal = nullptr;
        if (accessString.IsEmpty())
            refusal = strings.Load(IDS_ENTER_APN);
        else if (wcscmp(type, L"NONE") != 0 && userName.IsEmpty())
            refusal = strings.Load(IDS_ENTER_USER);
        else {
            // A document the service would refuse is not sent at all.
            ProfileFieldProblem problem = CheckProfileFields(name, accessString, userName, password, type,
                                                             device->subscriberId);
            if (problem != PROFILE_FIELDS_VALID)
                refusal = strings.Load(ProfileFieldProblemString(problem));
        }
        if (refusal) {
            WipeText(password);
            Tell(MB_ICONEXCLAMATION, refusal);
            return;
        }
        WString xml = BuildProfileXml(name, accessString, userName, password, type, device->subscriberId);
        int saved = controller.SaveProfile(name, xml);
        WipeText(xml);
        if (!saved) {
            WipeText(password);
            Tell(MB_ICONEXCLAMATION, strings.Load(IDS_PROFILE_NOT_SAVED));
            return;
        }
    }
    int stored = StoreFields(name, accessString, userName, password, type, ticked);
    WipeText(password);
    Tell(stored ? MB_ICONINFORMATION : MB_ICONEXCLAMATION,
         strings.Load(stored ? IDS_PROFILE_SAVED : IDS_PROFILE_NOT_SAVED));
}
