// The program's string table and version as the windows read them.
#include "resource.h"
#include "support/CompiledResources.h"
#include "support/WineApp.h"
#include "ui/StringLoader.h"
#include "ui/VersionResources.h"

#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <set>
#include <string>

namespace {

// Checks the string table, the language its blocks are stored under and the file version of the
// built program. The fixture maps the executable as a data file for each of its tests, so the
// resources can be read without running the program. What testsupport reads from the raw table is
// the reference; the list of names and the texts StringLoader returns are compared with it. The
// version test stands outside the fixture and loads the module itself.
class ProductResources : public testing::Test
{
protected:
    void SetUp() override
    {
        image = LoadLibraryExW(testsupport::ProductExePath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(nullptr, image);
    }
    void TearDown() override
    {
        // GoogleTest still calls TearDown when the assertion in SetUp fails, and then there is no
        // module to free.
        if (image)
            FreeLibrary(image);
    }
    HMODULE image = nullptr;
};

// Every text the windows use, by its name in resource.h.
const UINT NAMED_STRINGS[] = {
    IDS_TAB_STATUS,
    IDS_TAB_PROFILE,
    IDS_TAB_OPTIONS,
    IDS_CARRIER,
    IDS_STATUS,
    IDS_IMSI,
    IDS_SEARCHING,
    IDS_ROAMING,
    IDS_HOME_NETWORK,
    IDS_CONNECTED,
    IDS_CONNECTING,
    IDS_DISCONNECTED,
    IDS_DISCONNECTING,
    IDS_NO_DEVICE,
    IDS_DOWNLOAD,
    IDS_UPLOAD,
    IDS_PROFILE_NAME,
    IDS_APN,
    IDS_USER_NAME,
    IDS_PASSWORD,
    IDS_SIGN_IN_TYPE,
    IDS_SAVE,
    IDS_ENTER_USER,
    IDS_ENTER_APN,
    IDS_USE_PROFILE,
    IDS_PROFILE_SAVED,
    IDS_PROFILE_NOT_SAVED,
    IDS_LOCKED,
    IDS_REMOVE_PIN_EXPLANATION,
    IDS_USE_PIN_EXPLANATION,
    IDS_REMOVE_PIN,
    IDS_USE_PIN,
    IDS_OK,
    IDS_CANCEL,
    IDS_ENTER_PIN,
    IDS_CANNOT_REMOVE_PIN,
    IDS_CANNOT_ENABLE_PIN,
    IDS_PIN_NOT_CORRECT,
    IDS_RESET_COUNTERS,
    IDS_TAB_DATA_LIMIT,
    IDS_MB,
    IDS_GB,
    IDS_LIMIT_UNLIMITED,
    IDS_LIMIT_MONTHLY,
    IDS_LIMIT_ONE_TIME,
    IDS_LIMIT_TYPE,
    IDS_LIMIT_RESET_DATE,
    IDS_LIMIT_DAYS_UNTIL,
    IDS_DATA_LIMIT,
    IDS_LIMIT_REACHED,
    IDS_LIMIT_NEARLY_REACHED,
    IDS_CONNECT_NO_SERVICE,
    IDS_CONNECT_NO_PROFILES,
    IDS_CONNECT_OWN_PROFILE_MISSING,
    IDS_CONNECT_MODEM_PROFILE_MISSING,
    IDS_CONNECT_REFUSED,
    IDS_CONNECT_NOT_CONNECTED,
    IDS_NO_SIM,
    IDS_SIM_BLOCKED,
    IDS_SIM_NOT_READY,
    IDS_LIMIT_AMOUNT_INVALID,
    IDS_AMOUNT_UNKNOWN,
    IDS_ATTEMPTS_LEFT,
    IDS_ONE_ATTEMPT_LEFT,
    IDS_PIN_LAST_ATTEMPT,
    IDS_SIM_BLOCKED_EXPLANATION,
    IDS_PUK_LABEL,
    IDS_NEW_PIN_LABEL,
    IDS_CONFIRM_NEW_PIN_LABEL,
    IDS_PUK_LAST_ATTEMPT,
    IDS_NEW_PINS_DIFFER,
    IDS_PIN_NO_ANSWER,
    IDS_UNBLOCK_SIM,
    IDS_UNBLOCK_EXPLANATION,
    IDS_UNBLOCK_NOT_STARTED,
    IDS_PUK_NOT_CORRECT,
    IDS_CONNECT_SIM_UNUSABLE,
    IDS_SIM_UNBLOCKED,
    IDS_SIM_DEAD,
    // Screen reader names, the service's state, the amounts, the profile fields' problems and the
    // problem report.
    IDS_BUTTON_CONNECT,
    IDS_BUTTON_DISCONNECT,
    IDS_BUTTON_CONNECTING,
    IDS_BUTTON_DISCONNECTING,
    IDS_SIGNAL_STRENGTH,
    IDS_NO_MODEM,
    IDS_SERVICE_NOT_RUNNING,
    IDS_SERVICE_MISSING,
    IDS_AMOUNT_BELOW_ONE_MB,
    IDS_AMOUNT_MB,
    IDS_PROFILE_NAME_EMPTY,
    IDS_PROFILE_NAME_TOO_LONG,
    IDS_PROFILE_NAME_CHARACTERS,
    IDS_PROFILE_APN_TOO_LONG,
    IDS_PROFILE_APN_CHARACTERS,
    IDS_PROFILE_USER_TOO_LONG,
    IDS_PROFILE_USER_CHARACTERS,
    IDS_PROFILE_PASSWORD_TOO_LONG,
    IDS_PROFILE_PASSWORD_CHARACTERS,
    IDS_PROFILE_TYPE_UNKNOWN,
    IDS_PROFILE_SUBSCRIBER_INVALID,
    IDS_REPORT_SENDING,
    IDS_REPORT_BAD_EMAIL,
    IDS_REPORT_BAD_SERVER,
    IDS_REPORT_SENT,
    IDS_REPORT_SERVER_ERROR,
    IDS_REPORT_UNREACHABLE,
    IDS_REPORT_TIMED_OUT,
    IDS_REPORT_CANCELLED,
    IDS_REPORT_UNTRUSTED,
    IDS_REPORT_NOT_PREPARED,
    IDS_REPORT_CONNECTION_FAILED,
    IDS_REPORT_NOT_SENT,
    IDS_REPORT_THEIR_FOLDER,
    IDS_REPORT_ALSO_SENT,
    IDS_REPORT_STOPPED_WORKING,
    IDS_REPORT_TELL,
    IDS_REPORT_TELL_SITE_LINK,
    IDS_REPORT_TELL_SITE,
    IDS_REPORT_FILES_LINKS,
    IDS_REPORT_FILE_LINK,
    IDS_REPORT_FILES,
    IDS_REPORT_FILE,
    IDS_REPORT_DESCRIBE,
    IDS_REPORT_OPTIONAL,
    IDS_REPORT_EMAIL,
    IDS_REPORT_SEND,
    IDS_REPORT_DONT_SEND,
    IDS_REPORT_CLOSE,
    IDS_REPORT_US,
    // The History tab.
    IDS_TAB_HISTORY,
    IDS_FORECAST_REACHED_ON,
    IDS_FORECAST_LASTS_UNTIL_RESET,
    IDS_FORECAST_LASTS_UNTIL_EXPIRY,
    IDS_FORECAST_DATE_PICTURE,
    IDS_HISTORY_DAY,
    IDS_HISTORY_DAY_PICTURE,
    IDS_HISTORY_PERIOD_TOTAL,
    IDS_HISTORY_PREVIOUS_TOTAL,
    IDS_HISTORY_NO_PREVIOUS,
    IDS_HISTORY_CHART_NAME,
};

TEST_F(ProductResources, EveryNamedStringIsInTheTableAndNothingElse)
{
    const std::map<UINT, std::wstring> table = testsupport::ReadStringTable(image);
    std::set<UINT> named(std::begin(NAMED_STRINGS), std::end(NAMED_STRINGS));
    // The set drops duplicates, so it is smaller than the array as soon as two names share a
    // number or one name is listed twice.
    EXPECT_EQ(named.size(), sizeof(NAMED_STRINGS) / sizeof(NAMED_STRINGS[0])) << "two names for one id";
    for (UINT id : named)
        EXPECT_EQ(1u, table.count(id)) << "no text for string " << id;
    // The reverse direction catches a text that is in the table but has no name in the list; the
    // loop above cannot see it.
    for (const auto& entry : table)
        EXPECT_EQ(1u, named.count(entry.first)) << "string " << entry.first << " has no name";
}

TEST_F(ProductResources, EveryStringOfTheTableInEveryLanguageMode)
{
    // The table as stored, read from its blocks; the loader finds each entry in every mode.
    const std::map<UINT, std::wstring> table = testsupport::ReadStringTable(image);
    // With an empty table the comparison below would pass without checking a text, and rbegin()
    // would have no entry to refer to.
    ASSERT_FALSE(table.empty());
    // The blocks are stored under 0x0407, so each other mode shows that the loader finds the text
    // although the mode does not name that language.
    for (WORD mode : {WORD(0x400), WORD(0x800), WORD(0), WORD(0x0407), WORD(0x0409), WORD(0x0411)}) {
        StringLoader strings(image, mode);
        for (const auto& entry : table)
            EXPECT_EQ(entry.second, strings.Load(entry.first)) << entry.first << " mode " << mode;
        // Ids without an entry: below, between and above the table's, and one of another block.
        for (UINT unused : {0u, 10u, 23u, table.rbegin()->first + 1, 1000u}) {
            // Checks the choice of ids first: once a new string takes 10, 23 or 1000, the test
            // stops here instead of blaming the loader.
            ASSERT_EQ(0u, table.count(unused));
            EXPECT_STREQ(L"?", strings.Load(unused)) << unused;
        }
    }
    StringLoader strings(image);
    wchar_t own[STRING_BUFFER_LENGTH];
    // Given a buffer, Load returns that same pointer, so this compares addresses; the text itself
    // is checked next.
    EXPECT_EQ(own, strings.Load(IDS_LIMIT_REACHED, own));
    EXPECT_STREQ(L"You've reached your data limit!", own);
    EXPECT_STREQ(L"You've nearly reached your data limit!", strings.Load(IDS_LIMIT_NEARLY_REACHED));
}

TEST_F(ProductResources, StringTableIsStoredUnderGerman)
{
    // Block n of a string table holds the ids (n - 1) * 16 to n * 16 - 1.
    std::set<int> blocks;
    // Id 35, for example, gives 35 / 16 + 1 = 3, the block that holds ids 32 to 47.
    for (UINT id : NAMED_STRINGS)
        blocks.insert(static_cast<int>(id / 16 + 1));
    for (int block : blocks) {
        EXPECT_NE(nullptr, FindResourceExW(image, RT_STRING, MAKEINTRESOURCEW(block), 0x0407)) << block;
        EXPECT_EQ(nullptr, FindResourceExW(image, RT_STRING, MAKEINTRESOURCEW(block), 0x0409)) << block;
    }
    EXPECT_NE(nullptr, FindResourceExW(image, RT_DIALOG, MAKEINTRESOURCEW(IDD_MAIN), 0x0407));
}

TEST(ProductVersion, TitleCarriesTheFileVersion)
{
    // The version the build gave the program (cmake/version.cmake).
    unsigned expectedMajor = 0, expectedMinor = 0;
    testsupport::ProductVersionNumbers(&expectedMajor, &expectedMinor);

    std::wstring path = testsupport::ProductExePath();
    unsigned major = 0, minor = 0;
    WString text;
    EXPECT_EQ(1, ReadFileVersion(path.c_str(), &major, &minor, &text));
    EXPECT_EQ(expectedMajor, major);
    EXPECT_EQ(expectedMinor, minor);
    EXPECT_EQ(testsupport::ProductVersionText(), text.Text());

    // Maps the program as an image without calling its entry point or loading the DLLs it imports.
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(nullptr, module);
    VersionReader reader;
    EXPECT_EQ(testsupport::ProductWindowTitle(), reader.FormatVersionTitle(L"Veromark 4G Utility", module));
    WORD word = 0;
    GetVersionWord(module, &word, &text);
    // The major number fills the high byte and the minor the low one: 2.5 gives 2 * 256 + 5 = 517.
    // The masks keep only the low eight bits of each number.
    EXPECT_EQ((expectedMajor & 0xFF) * 256 + (expectedMinor & 0xFF), word);
    FreeLibrary(module);

    WString name;
    EXPECT_EQ(1, ReadVersionString(name, L"ProductName", path.c_str()));
    EXPECT_STREQ(L"Veromark 4G Utility", name.Text());
}

}  // namespace
