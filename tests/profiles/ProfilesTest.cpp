// Profile documents and the profile list, against the Mobile Broadband stand-in.
#include <gtest/gtest.h>

#include "mbn/MbnProfiles.h"
#include "support/ScenarioFile.h"

#include <objbase.h>
#include <string>

using testsupport::MinimalProfile;
using testsupport::ScenarioFile;

namespace {

const wchar_t IMSI[] = L"001010123456789";

class ProfilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        scenario.Set(L"Modem1", L"Imsi", IMSI);
    }
    void TearDown() override
    {
        profiles.Clear();
        CoUninitialize();
    }

    ScenarioFile scenario{L"profiles"};
    MbnProfileList profiles;
};

const wchar_t HEAD[] =
    L"<?xml version=\"1.0\"?><MBNProfile xmlns=\"http://www.microsoft.com/networking/WWAN/profile/v1\">";

TEST_F(ProfilesTest, DocumentWithoutCredentialsHasTheFixedLayoutAndIsAccepted)
{
    WString xml = BuildProfileXml(L"My Profile", L"internet.example", L"someone", L"secret", L"NONE", IMSI);
    std::wstring expected =
        std::wstring(HEAD) +
        L"<Name>My Profile</Name><Description>My Profile</Description><IsDefault>true</IsDefault>"
        L"<ProfileCreationType>UserProvisioned</ProfileCreationType>"
        L"<SubscriberID>001010123456789</SubscriberID>"
        L"<AutoConnectOnInternet>true</AutoConnectOnInternet><ConnectionMode>auto-home</ConnectionMode>"
        L"  <Context>    <AccessString>internet.example</AccessString>"
        L"    <AuthProtocol>NONE</AuthProtocol>  </Context></MBNProfile>";
    EXPECT_EQ(expected, std::wstring(xml));

    EXPECT_EQ(1, profiles.CreateProfile(xml));
    ASSERT_EQ(1u, profiles.Count());
    EXPECT_STREQ(L"My Profile", profiles.First()->name);
    EXPECT_EQ(expected, std::wstring(profiles.First()->xml));
}

TEST_F(ProfilesTest, DocumentWithCredentialsForEachSignInType)
{
    const wchar_t* const types[] = {L"PAP", L"CHAP", L"MsCHAPv2"};
    for (const wchar_t* type : types) {
        SCOPED_TRACE(type);
        std::wstring name = std::wstring(L"Work ") + type;
        WString xml = BuildProfileXml(name.c_str(), L"apn.corp", L"user1", L"pw", type, IMSI);
        std::wstring expected = std::wstring(HEAD) + L"<Name>" + name + L"</Name><Description>" + name +
                                L"</Description><IsDefault>true</IsDefault>"
                                L"<ProfileCreationType>UserProvisioned</ProfileCreationType>"
                                L"<SubscriberID>001010123456789</SubscriberID>"
                                L"<AutoConnectOnInternet>true</AutoConnectOnInternet>"
                                L"<ConnectionMode>auto-home</ConnectionMode>"
                                L"  <Context>    <AccessString>apn.corp</AccessString>    <UserLogonCred>"
                                L"      <UserName>user1</UserName>      <Password>pw</Password>    </UserLogonCred>"
                                L"    <AuthProtocol>" +
                                type + L"</AuthProtocol>  </Context></MBNProfile>";
        EXPECT_EQ(expected, std::wstring(xml));
        EXPECT_EQ(1, profiles.CreateProfile(xml));
        MbnProfileEntry* entry = profiles.FindProfile(name.c_str());
        ASSERT_NE(nullptr, entry);
        EXPECT_EQ(expected, std::wstring(entry->xml));
    }
    EXPECT_EQ(3, scenario.ProfileCount());
}

TEST_F(ProfilesTest, EmptySubscriberAndEmptyPasswordStayEmptyElements)
{
    WString xml = BuildProfileXml(L"P", L"A", L"U", L"", L"PAP", L"");
    std::wstring text(xml);
    EXPECT_NE(std::wstring::npos, text.find(L"<SubscriberID></SubscriberID>"));
    EXPECT_NE(std::wstring::npos, text.find(L"      <Password></Password>    </UserLogonCred>"));
}

TEST_F(ProfilesTest, InsertedMarkupIsEscapedAndCannotChangeTheDocument)
{
    // Each field tries to close its element and open another one.
    WString xml = BuildProfileXml(L"R&D <Lab>", L"a</AccessString><AuthProtocol>PAP</AuthProtocol><x>",
                                  L"u</UserName></UserLogonCred>", L"p&amp;\"'", L"CHAP", L"1<2>3");
    std::wstring text(xml);
    EXPECT_NE(std::wstring::npos,
              text.find(L"<Name>R&amp;D &lt;Lab&gt;</Name><Description>R&amp;D &lt;Lab&gt;</Description>"));
    EXPECT_NE(
        std::wstring::npos,
        text.find(
            L"<AccessString>a&lt;/AccessString&gt;&lt;AuthProtocol&gt;PAP&lt;/AuthProtocol&gt;&lt;x&gt;</AccessString>"));
    EXPECT_NE(std::wstring::npos, text.find(L"<UserName>u&lt;/UserName&gt;&lt;/UserLogonCred&gt;</UserName>"));
    EXPECT_NE(std::wstring::npos, text.find(L"<Password>p&amp;amp;\"'</Password>"));
    EXPECT_NE(std::wstring::npos, text.find(L"<SubscriberID>1&lt;2&gt;3</SubscriberID>"));
    // Exactly one element of each kind: nothing was injected.
    for (const wchar_t* tag : {L"<AccessString>", L"<AuthProtocol>", L"<UserName>", L"</UserLogonCred>", L"<Name>"}) {
        size_t first = text.find(tag);
        ASSERT_NE(std::wstring::npos, first) << tag;
        EXPECT_EQ(std::wstring::npos, text.find(tag, first + 1)) << tag;
    }
    // The service refuses it only for the subscriber ID, which must be digits; with a proper one
    // it parses the document and reads the name back as typed.
    EXPECT_EQ(0, profiles.CreateProfile(xml));
    WString valid = BuildProfileXml(L"R&D <Lab>", L"a</AccessString><AuthProtocol>PAP</AuthProtocol><x>",
                                    L"u</UserName></UserLogonCred>", L"p&amp;\"'", L"CHAP", IMSI);
    EXPECT_EQ(1, profiles.CreateProfile(valid));
    ASSERT_NE(nullptr, profiles.FindProfile(L"R&D <Lab>"));
}

TEST_F(ProfilesTest, NameWithAmpersandAndLessThanIsFoundAgainAndUpdatedNotCreatedTwice)
{
    const wchar_t name[] = L"Home & <Away>";
    WString first = BuildProfileXml(name, L"first.apn", L"", L"", L"NONE", IMSI);
    ASSERT_EQ(1, profiles.ListProfiles());
    ASSERT_EQ(nullptr, profiles.FindProfile(name));
    ASSERT_EQ(1, profiles.CreateProfile(first));

    // The next save: listed again, found by the name as typed, updated in place.
    ASSERT_EQ(1, profiles.ListProfiles());
    MbnProfileEntry* entry = profiles.FindProfile(name);
    ASSERT_NE(nullptr, entry);
    EXPECT_STREQ(name, entry->name);
    WString second = BuildProfileXml(name, L"second.apn", L"", L"", L"NONE", IMSI);
    EXPECT_EQ(1, entry->Update(second));

    ASSERT_EQ(1, profiles.ListProfiles());
    EXPECT_EQ(1u, profiles.Count());
    EXPECT_EQ(1, scenario.ProfileCount());
    EXPECT_EQ(std::wstring(second), std::wstring(profiles.First()->xml));
    // Creating it a second time is what the update avoids: the service refuses it.
    EXPECT_EQ(0, profiles.CreateProfile(second));
    EXPECT_EQ(1, scenario.ProfileCount());
}

TEST_F(ProfilesTest, NamesAreReadWithMarkersInAnyCaseAndComparedExactly)
{
    scenario.AddProfile(L"001.xml", MinimalProfile(L"<NAME>My Profile</NAME>"));
    scenario.AddProfile(L"002.xml", MinimalProfile(L"<Name>my profile</Name>"));
    scenario.AddProfile(L"003.xml", MinimalProfile(L""));
    scenario.AddProfile(L"004.xml", MinimalProfile(L"<Name>A&#38;B &#x3C;&quot;&apos;</Name>"));
    scenario.AddProfile(L"005.xml", MinimalProfile(L"<Name>my profile</Name>", L"999"));

    ASSERT_EQ(1, profiles.ListProfiles());
    ASSERT_EQ(5u, profiles.Count());
    const wchar_t* const names[] = {L"My Profile", L"my profile", L"", L"A&B <\"'", L"my profile"};
    int i = 0;
    for (MbnProfileEntry* entry = profiles.First(); entry; entry = profiles.Next(entry), ++i)
        EXPECT_STREQ(names[i], entry->name) << i;

    MbnProfileEntry* upper = profiles.FindProfile(L"My Profile");
    MbnProfileEntry* lower = profiles.FindProfile(L"my profile");
    ASSERT_NE(nullptr, upper);
    ASSERT_NE(nullptr, lower);
    EXPECT_NE(upper, lower);
    // Two of the same name: the first in the service's order.
    EXPECT_EQ(profiles.Next(upper), lower);
    // A profile without a name is never found, not even by the empty name.
    EXPECT_EQ(nullptr, profiles.FindProfile(L""));
    EXPECT_EQ(nullptr, profiles.FindProfile(L"MY PROFILE"));
}

TEST_F(ProfilesTest, RejectedDocumentsAndAMissingServiceGiveZero)
{
    // A document of another namespace does not validate.
    WString wrong;
    wrong = L"<?xml version=\"1.0\"?><MBNProfile xmlns=\"urn:other\"><Name>X</Name><IsDefault>true</IsDefault>"
            L"<SubscriberID></SubscriberID></MBNProfile>";
    EXPECT_EQ(0, profiles.CreateProfile(wrong));
    EXPECT_EQ(0, scenario.ProfileCount());

    ASSERT_EQ(1, profiles.CreateProfile(BuildProfileXml(L"Kept", L"a", L"", L"", L"NONE", IMSI)));
    ASSERT_EQ(1, profiles.ListProfiles());
    MbnProfileEntry* entry = profiles.FindProfile(L"Kept");
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ(0, entry->Update(wrong));

    scenario.Set(L"Fail", L"IMbnConnectionProfileManager.GetConnectionProfiles", L"E_FAIL");
    EXPECT_EQ(0, profiles.ListProfiles());
    EXPECT_EQ(0u, profiles.Count());
    EXPECT_EQ(nullptr, profiles.FindProfile(L"Kept"));
}

// The fields the page may hand over: what the program's check says, and what the service says
// about the document built from them. Where the check passes the service accepts; where it
// names a problem the service refuses the document too (or the document would not keep the
// value as typed), so the page tells the user instead of sending it.
TEST_F(ProfilesTest, FieldCheckAgreesWithTheServicesSchema)
{
    const std::wstring n255(255, L'n'), n256(256, L'n');
    const std::wstring a100(100, L'a'), a101(101, L'a');
    const std::wstring emoji255 = std::wstring(254, L'e') + L"\xD83D\xDE00";  // 255 characters, 256 units
    struct Case
    {
        std::wstring name, apn, user, password, type, subscriber;
        ProfileFieldProblem problem;
        int serviceAccepts;  // -1: the service cannot tell (the value would change on the way)
    } const cases[] = {
        {L"My Profile", L"internet", L"", L"", L"NONE", IMSI, PROFILE_FIELDS_VALID, 1},
        {n255, a100, n255, n255, L"PAP", IMSI, PROFILE_FIELDS_VALID, 1},
        {emoji255, L"  spaced   apn  ", L"u", L"", L"MsCHAPv2", L"", PROFILE_FIELDS_VALID, 1},
        {L"\x00C4rger & <Co> \"quoted\" 'x'", L"a&b",
         L"\x00FC"
         L"ser",
         L"p\x00E4ss<>&", L"CHAP", IMSI, PROFILE_FIELDS_VALID, 1},
        {L"", L"internet", L"", L"", L"NONE", IMSI, PROFILE_NAME_EMPTY, 0},
        {n256, L"internet", L"", L"", L"NONE", IMSI, PROFILE_NAME_TOO_LONG, 0},
        {L"a\x0001"
         L"b",
         L"internet", L"", L"", L"NONE", IMSI, PROFILE_NAME_CHARACTERS, 0},
        {L"tab\tname", L"internet", L"", L"", L"NONE", IMSI, PROFILE_NAME_CHARACTERS, -1},
        {L"lone \xD800 half", L"internet", L"", L"", L"NONE", IMSI, PROFILE_NAME_CHARACTERS, -1},
        {L"P", a101, L"", L"", L"NONE", IMSI, PROFILE_APN_TOO_LONG, 0},
        {L"P", L"   ", L"", L"", L"NONE", IMSI, PROFILE_APN_BLANK, 0},
        {L"P", L"line\nbreak", L"", L"", L"NONE", IMSI, PROFILE_APN_CHARACTERS, -1},
        {L"P", L"esc\x001B", L"", L"", L"NONE", IMSI, PROFILE_APN_CHARACTERS, 0},
        {L"P", L"internet", n256, L"", L"PAP", IMSI, PROFILE_USER_TOO_LONG, 0},
        {L"P", L"internet", L"u\x0007", L"", L"PAP", IMSI, PROFILE_USER_CHARACTERS, 0},
        {L"P", L"internet", L"u", n256, L"CHAP", IMSI, PROFILE_PASSWORD_TOO_LONG, 0},
        {L"P", L"internet", L"u", L"p\x0008", L"CHAP", IMSI, PROFILE_PASSWORD_CHARACTERS, 0},
        // NONE leaves the credentials out, so they are not checked.
        {L"P", L"internet", n256, L"\x0001", L"NONE", IMSI, PROFILE_FIELDS_VALID, 1},
        {L"P", L"internet", L"u", L"", L"", IMSI, PROFILE_TYPE_UNKNOWN, 0},
        {L"P", L"internet", L"u", L"", L"chap", IMSI, PROFILE_TYPE_UNKNOWN, 0},
        {L"P", L"internet", L"", L"", L"NONE", L"0010101234567890", PROFILE_SUBSCRIBER_INVALID, 0},
        {L"P", L"internet", L"", L"", L"NONE", L"26201x", PROFILE_SUBSCRIBER_INVALID, 0},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(index++);
        EXPECT_EQ(c.problem, CheckProfileFields(c.name.c_str(), c.apn.c_str(), c.user.c_str(), c.password.c_str(),
                                                c.type.c_str(), c.subscriber.c_str()));
        if (c.serviceAccepts < 0)
            continue;
        int before = scenario.ProfileCount();
        WString xml = BuildProfileXml(c.name.c_str(), c.apn.c_str(), c.user.c_str(), c.password.c_str(), c.type.c_str(),
                                      c.subscriber.c_str());
        EXPECT_EQ(c.serviceAccepts, profiles.CreateProfile(xml));
        EXPECT_EQ(before + c.serviceAccepts, scenario.ProfileCount());
        if (c.serviceAccepts == 1) {
            EXPECT_NE(nullptr, profiles.FindProfile(c.name.c_str()));
        }
    }
}

TEST_F(ProfilesTest, AProfileWhoseDocumentCannotBeReadIsListedWithoutName)
{
    scenario.AddProfile(L"001.xml", MinimalProfile(L"<Name>One</Name>"));
    scenario.Set(L"Fail", L"IMbnConnectionProfile.GetProfileXmlData", L"E_FAIL");
    ASSERT_EQ(1, profiles.ListProfiles());
    ASSERT_EQ(1u, profiles.Count());
    EXPECT_TRUE(profiles.First()->xml.IsEmpty());
    EXPECT_TRUE(profiles.First()->name.IsEmpty());
    EXPECT_EQ(nullptr, profiles.FindProfile(L"One"));
}

TEST(ProfileNames, ReferencesAreResolvedAndBrokenOnesKept)
{
    struct
    {
        const wchar_t* raw;
        const wchar_t* name;
    } const cases[] = {
        {L"plain", L"plain"},
        {L"a&amp;b", L"a&b"},
        {L"&lt;&gt;&quot;&apos;", L"<>\"'"},
        {L"&#65;&#x42;&#X43;", L"ABC"},
        {L"&#x1F600;", L"\xD83D\xDE00"},
        {L"& alone", L"& alone"},
        {L"&unknown;", L"&unknown;"},
        {L"&#;&#xZ;", L"&#;&#xZ;"},
        {L"&amp", L"&amp"},
    };
    for (const auto& c : cases) {
        WString xml;
        xml.Format(L"<MBNProfile><Name>%s</Name></MBNProfile>", c.raw);
        WString name;
        EXPECT_EQ(1, ProfileNameOf(xml, name)) << c.raw;
        EXPECT_STREQ(c.name, name) << c.raw;
    }
    WString name;
    WString open;
    open = L"<Name>open";
    EXPECT_EQ(0, ProfileNameOf(open, name));
    EXPECT_TRUE(name.IsEmpty());
}

}  // namespace
