// The words of a failed connect: the reason from the program's string table, then the system's
// own text for the service's answer when the system has one.
#include <gtest/gtest.h>

#include "app/ConnectFailureMessage.h"
#include "support/WineApp.h"
#include "ui/StringLoader.h"

#include <string>

namespace {

class ConnectFailureMessage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        module = LoadLibraryExW(testsupport::ProductExePath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(nullptr, module);
    }
    void TearDown() override { FreeLibrary(module); }
    std::wstring Text(ConnectFailureReason reason, HRESULT status, const wchar_t* profile = L"")
    {
        StringLoader strings(module);
        ConnectFailure failure{reason, status, WString()};
        failure.profileName = profile;
        WString text;
        FormatConnectFailure(failure, strings, text);
        return std::wstring(text);
    }
    HMODULE module = nullptr;
};

TEST_F(ConnectFailureMessage, EachReasonInItsOwnWords)
{
    struct Case
    {
        ConnectFailureReason reason;
        const wchar_t* text;
    };
    const Case cases[] = {
        {CONNECT_FAILURE_NO_SERVICE, L"Can't connect. The Mobile Broadband service is not available..."},
        {CONNECT_FAILURE_NO_PROFILES, L"Can't connect. The connection profiles can't be read..."},
        {CONNECT_FAILURE_MODEM_PROFILE_MISSING, L"Can't connect. The modem's own profile was not found..."},
        {CONNECT_FAILURE_REFUSED, L"Can't connect. The modem did not accept the request..."},
        {CONNECT_FAILURE_NOT_CONNECTED, L"Can't connect. The network refused the connection..."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, Text(c.reason, S_OK)) << c.reason;
    // The user's own profile by its name, which is text, never a format.
    EXPECT_EQ(L"Can't connect. The profile \"50% %s off\" was not found...",
              Text(CONNECT_FAILURE_OWN_PROFILE_MISSING, S_OK, L"50% %s off"));
}

TEST_F(ConnectFailureMessage, TheSystemsTextFollowsWhereItHasOne)
{
    WString access;
    ASSERT_EQ(1, SystemErrorText(E_ACCESSDENIED, access));
    EXPECT_FALSE(access.IsEmpty());
    EXPECT_NE(L'\n', access.CharAt(static_cast<int>(access.Length()) - 1));
    EXPECT_EQ(L"Can't connect. The modem did not accept the request...\r\n\r\n" + std::wstring(access),
              Text(CONNECT_FAILURE_REFUSED, E_ACCESSDENIED));
    // A Win32 error wrapped in an HRESULT is told by its own text.
    WString refused;
    WString wrapped;
    ASSERT_EQ(1, SystemErrorText(HRESULT_FROM_WIN32(ERROR_CONNECTION_REFUSED), wrapped));
    ASSERT_EQ(1, SystemErrorText(static_cast<HRESULT>(ERROR_CONNECTION_REFUSED), refused));
    EXPECT_STREQ(refused, wrapped);

    // An answer the system has no words for leaves the reason alone.
    WString none;
    EXPECT_EQ(0, SystemErrorText(static_cast<HRESULT>(0x80AB1234), none));
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_EQ(L"Can't connect. The network refused the connection...",
              Text(CONNECT_FAILURE_NOT_CONNECTED, static_cast<HRESULT>(0x80AB1234)));
}

}  // namespace
