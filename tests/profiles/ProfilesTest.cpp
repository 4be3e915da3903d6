// Profile documents and the profile list, against the Mobile Broadband stand-in.
#include <gtest/gtest.h>

#include "mbn/MbnProfiles.h"
#include "profiles/ScenarioFile.h"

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
    std::wstring expected = std::wstring(HEAD) +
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
    for (const wchar_t* type : types)
    {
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
    EXPECT_NE(std::wstring::npos, text.find(L"<Name>R&amp;D &lt;Lab&gt;</Name><Description>R&amp;D &lt;Lab&gt;</Description>"));
    EXPECT_NE(std::wstring::npos,
              text.find(L"<AccessString>a&lt;/AccessString&gt;&lt;AuthProtocol&gt;PAP&lt;/AuthProtocol&gt;&lt;x&gt;</AccessString>"));
    EXPECT_NE(std::wstring::npos, text.find(L"<UserName>u&lt;/UserName&gt;&lt;/UserLogonCred&gt;</UserName>"));
    EXPECT_NE(std::wstring::npos, text.find(L"<Password>p&amp;amp;\"'</Password>"));
    EXPECT_NE(std::wstring::npos, text.find(L"<SubscriberID>1&lt;2&gt;3</SubscriberID>"));
    // Exactly one element of each kind: nothing was injected.
    for (const wchar_t* tag : {L"<AccessString>", L"<AuthProtocol>", L"<UserName>", L"</UserLogonCred>", L"<Name>"})
    {
        size_t first = text.find(tag);
        ASSERT_NE(std::wstring::npos, first) << tag;
        EXPECT_EQ(std::wstring::npos, text.find(tag, first + 1)) << tag;
    }
    // The service parses it and reads the name back as typed.
    EXPECT_EQ(1, profiles.CreateProfile(xml));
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
    for (const auto& c : cases)
    {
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
