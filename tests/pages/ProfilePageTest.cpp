// The Profile page driven as a user drives it: typing into the fields, ticking the box, choosing
// the sign-in type and pressing Save, with the message boxes answered by the test.
#include "PageFixture.h"

#include "app/ProfilePage.h"
#include "core/ProtectedText.h"
#include "support/DialogAnswerer.h"

#include <vector>

using testsupport::MessageBoxAnswers;

namespace pagetest {
namespace {

const wchar_t SAVED[] = L"i|Profile successfully saved.";
const wchar_t NOT_SAVED[] = L"!|Can't save profile.";
const wchar_t ENTER_USER[] = L"!|Please enter a User name.";
const wchar_t ENTER_APN[] = L"!|Please enter a APN name.";
const wchar_t ENTER_NAME[] = L"!|Please enter a profile name.";

// The form earlier versions stored the password "s3cr&t <Päss>" in, worked out apart from the
// program: RC4 keyed with the MD5 digest of "Quiet Marsh 77b" over the UTF-16LE text and its
// terminator, in Base64.
const wchar_t KNOWN_PASSWORD[] = L"s3cr&t <P\x00E4ss>";
const wchar_t KNOWN_PASSWORD_STORED[] = L"CbAaR+JiH/n/v5wsrzLhVO9dBhL67q8C6n9BTA==";

struct Fields
{
    const wchar_t* name;
    const wchar_t* apn;
    const wchar_t* user;
    const wchar_t* password;
    const wchar_t* type;  // selected by its text; empty: no selection
    bool ticked;
};

class ProfilePageTest : public PageTest
{
protected:
    void TearDown() override
    {
        if (page.Window())
            DestroyWindow(page.Window());
        PageTest::TearDown();
    }
    void Create() { ASSERT_NE(nullptr, page.CreateModeless(ProductModule(), IDD_PROFILE_PAGE, 0, parent)); }
    HWND Item(int id) { return GetDlgItem(page.Window(), id); }
    std::wstring Text(int id) { return testsupport::ControlText(page.Window(), id); }
    bool Enabled(int id) { return IsWindowEnabled(Item(id)) != FALSE; }
    bool Ticked() { return SendMessageW(Item(IDC_PROFILE_USE), BM_GETCHECK, 0, 0) == BST_CHECKED; }
    void Click(int id) { SendMessageW(Item(id), BM_CLICK, 0, 0); }
    void Fill(const Fields& fields)
    {
        SetWindowTextW(Item(IDC_PROFILE_NAME), fields.name);
        SetWindowTextW(Item(IDC_PROFILE_APN), fields.apn);
        SetWindowTextW(Item(IDC_PROFILE_USER), fields.user);
        SetWindowTextW(Item(IDC_PROFILE_PASSWORD), fields.password);
        if (*fields.type)
            SendMessageW(Item(IDC_PROFILE_TYPE), CB_SELECTSTRING, static_cast<WPARAM>(-1),
                         reinterpret_cast<LPARAM>(fields.type));
        else
            SendMessageW(Item(IDC_PROFILE_TYPE), CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        if (Ticked() != fields.ticked)
            Click(IDC_PROFILE_USE);
    }
    // Presses Save and gives back what the message box said.
    std::wstring Save()
    {
        MessageBoxAnswers boxes;
        Click(IDC_PROFILE_SAVE);
        std::vector<std::wstring> texts = boxes.Texts();
        EXPECT_EQ(1u, texts.size());
        return texts.empty() ? L"<no message>" : texts[0];
    }
    std::wstring StoredPassword()
    {
        WString password;
        context.settings.Read(SETTING_PASSWORD, password);
        return std::wstring(password);
    }

    ProfilePage page{context};
};

TEST_F(ProfilePageTest, ShowsTheTextsAndTheStoredValues)
{
    context.settings.Write(SETTING_USE_PROFILE, 1);
    context.settings.Write(SETTING_PROFILE, L"Work");
    context.settings.Write(SETTING_APN, L"corp.apn");
    context.settings.Write(SETTING_USER, L"alice");
    context.settings.Write(SETTING_PASSWORD, KNOWN_PASSWORD);
    context.settings.Write(SETTING_TYPE, L"MsCHAPv2");
    Select();
    Create();
    EXPECT_EQ(L"Use this profile", Text(IDC_PROFILE_USE));
    EXPECT_EQ(L"Profile Name", Text(IDC_PROFILE_NAME_LABEL));
    EXPECT_EQ(L"APN", Text(IDC_PROFILE_APN_LABEL));
    EXPECT_EQ(L"User Name", Text(IDC_PROFILE_USER_LABEL));
    EXPECT_EQ(L"Password", Text(IDC_PROFILE_PASSWORD_LABEL));
    EXPECT_EQ(L"Type of sign-in info", Text(IDC_PROFILE_TYPE_LABEL));
    EXPECT_EQ(L"Save", Text(IDC_PROFILE_SAVE));
    EXPECT_TRUE(Ticked());
    EXPECT_EQ(L"Work", Text(IDC_PROFILE_NAME));
    EXPECT_EQ(L"corp.apn", Text(IDC_PROFILE_APN));
    EXPECT_EQ(L"alice", Text(IDC_PROFILE_USER));
    EXPECT_EQ(KNOWN_PASSWORD, Text(IDC_PROFILE_PASSWORD));
    EXPECT_NE(0, GetWindowLongW(Item(IDC_PROFILE_PASSWORD), GWL_STYLE) & ES_PASSWORD);
    EXPECT_EQ(L"MsCHAPv2", Text(IDC_PROFILE_TYPE));
    EXPECT_EQ(4, SendMessageW(Item(IDC_PROFILE_TYPE), CB_GETCOUNT, 0, 0));
}

TEST_F(ProfilePageTest, DefaultsWithNothingStored)
{
    Select();
    Create();
    EXPECT_FALSE(Ticked());
    EXPECT_EQ(L"My Profile", Text(IDC_PROFILE_NAME));
    EXPECT_EQ(L"", Text(IDC_PROFILE_APN));
    EXPECT_EQ(L"", Text(IDC_PROFILE_PASSWORD));
    EXPECT_EQ(L"NONE", Text(IDC_PROFILE_TYPE));
}

TEST_F(ProfilePageTest, TheStoredTypeIsSelectedByItsBeginningIgnoringCase)
{
    const struct
    {
        const wchar_t* stored;
        const wchar_t* shown;
    } cases[] = {{L"chap", L"CHAP"}, {L"ms", L"MsCHAPv2"}, {L"pap", L"PAP"}, {L"Kerberos", L""}};
    Select();
    for (const auto& c : cases) {
        context.settings.Write(SETTING_TYPE, c.stored);
        Create();
        EXPECT_EQ(c.shown, Text(IDC_PROFILE_TYPE)) << testing::PrintToString(std::wstring(c.stored));
        DestroyWindow(page.Window());
    }
    // Saved as it is, the empty choice asks for a user name, and the refused save leaves the
    // stored type as it was.
    Create();
    Click(IDC_PROFILE_USE);
    SetWindowTextW(Item(IDC_PROFILE_APN), L"internet");
    EXPECT_EQ(ENTER_USER, Save());
    EXPECT_EQ(L"Kerberos", Registry(L"Type"));
    EXPECT_EQ(0, scenario.ProfileCount());
}

TEST_F(ProfilePageTest, FieldsAreUsableOnlyWithAModemAndWhileTheBoxIsTicked)
{
    const int fields[] = {IDC_PROFILE_NAME, IDC_PROFILE_APN, IDC_PROFILE_USER, IDC_PROFILE_PASSWORD, IDC_PROFILE_TYPE};
    Select();
    Create();
    EXPECT_TRUE(Enabled(IDC_PROFILE_USE));
    EXPECT_TRUE(Enabled(IDC_PROFILE_SAVE));
    for (int id : fields)
        EXPECT_FALSE(Enabled(id)) << id;
    Click(IDC_PROFILE_USE);  // ticking enables the fields at once
    for (int id : fields)
        EXPECT_TRUE(Enabled(id)) << id;
    Click(IDC_PROFILE_USE);
    for (int id : fields)
        EXPECT_FALSE(Enabled(id)) << id;

    // The modem goes away: the next refresh disables everything, and Save does nothing.
    Click(IDC_PROFILE_USE);
    scenario.Set(MODEM, L"Manufacturer", L"Another Vendor");
    Select(false);
    page.Refresh();
    for (int id : {IDC_PROFILE_USE, IDC_PROFILE_SAVE, IDC_PROFILE_NAME, IDC_PROFILE_APN, IDC_PROFILE_USER,
                   IDC_PROFILE_PASSWORD, IDC_PROFILE_TYPE})
        EXPECT_FALSE(Enabled(id)) << id;
    MessageBoxAnswers boxes;
    page.Save();
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_EQ(L"<missing>", Registry(L"Profile"));
}

// Saves as a user makes them, good and refused: the message, the six values the settings hold
// afterwards (after a refused save, those of the last save that went through), and what reached
// the service.
TEST_F(ProfilePageTest, SaveStoresTheSixValuesAndWritesOnlyValidProfiles)
{
    const std::wstring longApn(101, L'a');
    const std::wstring longName(256, L'n');
    const struct
    {
        Fields fields;
        const wchar_t* message;
        int profilesAfter;
        const char* inDocument;  // a part of the stored document (UTF-8), or null
    } cases[] = {
        {{L"Unticked", L"apn", L"", L"", L"PAP", false}, SAVED, 0, nullptr},
        {{L"Pap", L"apn", L"", L"pw", L"PAP", true}, ENTER_USER, 0, nullptr},
        {{L"None", L"apn.none", L"", L"", L"NONE", true},
         SAVED,
         1,
         "<AccessString>apn.none</AccessString>    <AuthProtocol>NONE"},
        {{L"", L"apn", L"", L"pw", L"NONE", true}, ENTER_NAME, 1, nullptr},
        {{L"Empty type", L"apn", L"", L"", L"", true}, ENTER_USER, 1, nullptr},
        {{L"Empty type", L"apn", L"bob", L"", L"", true},
         L"!|Please choose a type of sign-in info: NONE, PAP, CHAP or MsCHAPv2.",
         1,
         nullptr},
        {{L"No APN", L"", L"bob", L"", L"PAP", true}, ENTER_APN, 1, nullptr},
        {{L"Long APN", longApn.c_str(), L"", L"", L"NONE", true},
         L"!|The APN is too long. It can have at most 100 characters.",
         1,
         nullptr},
        {{longName.c_str(), L"apn", L"", L"", L"NONE", true},
         L"!|The profile name is too long. It can have at most 255 characters.",
         1,
         nullptr},
        {{L"Control", L"apn",
          L"bo\x0001"
          L"b",
          L"", L"CHAP", true},
         L"!|The user name contains control characters, tabs or line breaks. Please remove them.",
         1,
         nullptr},
        {{L"Tab\tname", L"apn", L"", L"", L"NONE", true},
         L"!|The profile name contains control characters, tabs or line breaks. Please remove them.",
         1,
         nullptr},
        {{L"Chap", L"corp", L"carol", KNOWN_PASSWORD, L"CHAP", true},
         SAVED,
         2,
         "<UserName>carol</UserName>      <Password>s3cr&amp;t &lt;P\xC3\xA4ss&gt;</Password>    </UserLogonCred>    "
         "<AuthProtocol>CHAP</AuthProtocol>"},
    };
    Select();
    Create();
    int index = 0;
    const Fields* lastGood = nullptr;
    for (const auto& c : cases) {
        SCOPED_TRACE(index++);
        Fill(c.fields);
        EXPECT_EQ(c.message, Save());
        if (wcscmp(c.message, SAVED) == 0)
            lastGood = &c.fields;
        ASSERT_NE(nullptr, lastGood);
        EXPECT_EQ(lastGood->name, Registry(L"Profile"));
        EXPECT_EQ(lastGood->apn, Registry(L"APN"));
        EXPECT_EQ(lastGood->user, Registry(L"User"));
        EXPECT_EQ(lastGood->password, StoredPassword());
        EXPECT_EQ(lastGood->type, Registry(L"Type"));
        EXPECT_EQ(lastGood->ticked ? 1u : 0u, RegistryInt(L"UseProfile"));
        EXPECT_NE(lastGood->password, Registry(L"Password"));  // never in plain text
        EXPECT_EQ(c.profilesAfter, scenario.ProfileCount());
        if (c.inDocument) {
            std::vector<std::string> stored = scenario.ProfileFiles();
            ASSERT_FALSE(stored.empty());
            EXPECT_NE(std::string::npos, stored.back().find(c.inDocument)) << stored.back();
            // Without credentials for NONE.
            EXPECT_EQ(wcscmp(c.fields.type, L"NONE") != 0, stored.back().find("UserLogonCred") != std::string::npos);
        }
    }
    // Protected for the user, not in the fixed form earlier versions gave every copy.
    EXPECT_EQ(1, IsCurrentProtectedForm(Registry(L"Password").c_str()));
    EXPECT_NE(KNOWN_PASSWORD_STORED, Registry(L"Password"));
}

TEST_F(ProfilePageTest, ARefusedSaveKeepsTheLastGoodProfileAndTheNextConnectUsesIt)
{
    Select();
    Create();
    Fill({L"Work", L"corp.apn", L"carol", L"first pw", L"CHAP", true});
    EXPECT_EQ(SAVED, Save());
    std::vector<std::string> documents = scenario.ProfileFiles();
    ASSERT_EQ(1u, documents.size());

    Fill({L"", L"corp.apn", L"carol", L"second pw", L"CHAP", true});
    EXPECT_EQ(ENTER_NAME, Save());
    EXPECT_EQ(L"Work", Registry(L"Profile"));
    EXPECT_EQ(1u, RegistryInt(L"UseProfile"));
    EXPECT_EQ(L"first pw", StoredPassword());
    EXPECT_EQ(documents, scenario.ProfileFiles()) << "the service's profile changed";

    EXPECT_EQ(TOGGLE_CONNECT_REQUESTED, context.controller.ToggleConnection(context.settings, nullptr))
        << context.controller.LastConnectFailure().profileName;
    EXPECT_EQ(L"Work", scenario.Get(MODEM, L"LastConnectProfile"));
}

TEST_F(ProfilePageTest, APasswordInTheFormOfEarlierVersionsIsShownAndTheNextSaveProtectsItForTheUser)
{
    key.PutText(L"Password", KNOWN_PASSWORD_STORED);
    Select();
    Create();
    EXPECT_EQ(KNOWN_PASSWORD, Text(IDC_PROFILE_PASSWORD));
    Fill({L"Work", L"corp.apn", L"carol", KNOWN_PASSWORD, L"CHAP", true});
    EXPECT_EQ(SAVED, Save());
    std::wstring stored = Registry(L"Password");
    EXPECT_EQ(1, IsCurrentProtectedForm(stored.c_str())) << testing::PrintToString(stored);
    EXPECT_EQ(KNOWN_PASSWORD, StoredPassword());
}

TEST_F(ProfilePageTest, ASecondSaveOfTheSameNameUpdatesAndMarkupAndLettersRoundTrip)
{
    const wchar_t name[] = L"Caf\x00E9 & <Bar> \"Stra\x00DF"
                           L"e\" 'x' \x0416";
    Select();
    Create();
    Fill({name, L"first.apn",
          L"\x00FC"
          L"ser&<>",
          L"pw\"'", L"PAP", true});
    EXPECT_EQ(SAVED, Save());
    Fill({name, L"second.apn",
          L"\x00FC"
          L"ser&<>",
          L"pw\"'", L"PAP", true});
    EXPECT_EQ(SAVED, Save());
    ASSERT_EQ(1, scenario.ProfileCount());
    // The stand-in's store gives the name and the values back as typed.
    MbnProfileList& profiles = context.controller.SelectedDevice()->profiles;
    ASSERT_EQ(1, profiles.ListProfiles());
    MbnProfileEntry* entry = profiles.FindProfile(name);
    ASSERT_NE(nullptr, entry);
    std::wstring xml(entry->xml);
    EXPECT_NE(std::wstring::npos, xml.find(L"<AccessString>second.apn</AccessString>"));
    EXPECT_NE(std::wstring::npos, xml.find(L"<UserName>\x00FC"
                                           L"ser&amp;&lt;&gt;</UserName>"));
    EXPECT_EQ(name, Registry(L"Profile"));
}

TEST_F(ProfilePageTest, AServiceThatRefusesGivesCantSaveProfile)
{
    scenario.Set(L"Fail", L"IMbnConnectionProfileManager.CreateConnectionProfile", L"E_FAIL");
    Select();
    Create();
    Fill({L"Refused", L"apn", L"", L"", L"NONE", true});
    EXPECT_EQ(NOT_SAVED, Save());
    EXPECT_EQ(0, scenario.ProfileCount());
    // The settings name no profile the service does not have.
    EXPECT_EQ(L"<missing>", Registry(L"Profile"));
    EXPECT_EQ(0xFFFFFFFFu, RegistryInt(L"UseProfile"));
}

// Every field problem has its text in the string table, spelled out here as the user reads it.
TEST(ProfileFieldProblems, EachHasItsTextInTheStringTable)
{
    StringLoader strings(ProductModule());
    struct
    {
        ProfileFieldProblem problem;
        const wchar_t* text;
    } const cases[] = {
        {PROFILE_NAME_EMPTY, L"Please enter a profile name."},
        {PROFILE_NAME_TOO_LONG, L"The profile name is too long. It can have at most 255 characters."},
        {PROFILE_NAME_CHARACTERS,
         L"The profile name contains control characters, tabs or line breaks. Please remove them."},
        {PROFILE_APN_BLANK, L"Please enter a APN name."},
        {PROFILE_APN_TOO_LONG, L"The APN is too long. It can have at most 100 characters."},
        {PROFILE_APN_CHARACTERS, L"The APN contains control characters, tabs or line breaks. Please remove them."},
        {PROFILE_USER_TOO_LONG, L"The user name is too long. It can have at most 255 characters."},
        {PROFILE_USER_CHARACTERS,
         L"The user name contains control characters, tabs or line breaks. Please remove them."},
        {PROFILE_PASSWORD_TOO_LONG, L"The password is too long. It can have at most 255 characters."},
        {PROFILE_PASSWORD_CHARACTERS,
         L"The password contains control characters, tabs or line breaks. Please remove them."},
        {PROFILE_TYPE_UNKNOWN, L"Please choose a type of sign-in info: NONE, PAP, CHAP or MsCHAPv2."},
        {PROFILE_SUBSCRIBER_INVALID,
         L"The modem reports a subscriber ID that a profile cannot hold, so the profile can't be saved."},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(c.text, strings.Load(ProfileFieldProblemString(c.problem))) << c.problem;
    EXPECT_EQ(0u, ProfileFieldProblemString(PROFILE_FIELDS_VALID));
}

}  // namespace
}  // namespace pagetest
