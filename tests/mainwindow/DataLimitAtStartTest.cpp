// The five data-limit values the main window holds after start are those stored in the user's
// registry key before start, or their defaults when the key or a value is missing. The test
// redirects HKEY_CURRENT_USER of this process to a private key, so that the real window code
// reads and writes there and other tests are not disturbed.
#include <gtest/gtest.h>

#include <vector>

#include "app/MainDialog.h"
#include "support/ProductResources.h"
#include "support/TestRegistry.h"
#include "support/WineApp.h"

namespace {

using testsupport::RedirectedUserKey;

DataLimitValues ValuesAfterStart()
{
    DataLimitValues values = {};
    HMODULE product = testsupport::ProductModule();
    EXPECT_NE(nullptr, product);
    if (!product)
        return values;
    {
        MainDialog dialog;
        EXPECT_NE(nullptr, dialog.CreateModeless(product, IDD_MAIN, DLG_START_HIDDEN, nullptr));
        values = dialog.DataLimit();
        if (dialog.Window())
            SendMessageW(dialog.Window(), WM_CLOSE, 0, 0);
    }
    return values;
}

// The values the main window holds after its start, for what the user's settings held before.
TEST(MainWindowDataLimit, StoredValuesOrTheirDefaultsAreHeldAfterStart)
{
    struct Stored
    {
        const wchar_t* name;
        DWORD value;
    };
    const struct
    {
        const char* what;
        std::vector<Stored> stored;
        DWORD type, resetDate, daysUntil, limit, unit;
    } cases[] = {
        {"nothing stored: the defaults", {}, 0, 1, 1, 5, 1},
        // DataLimitUnit stays missing: its default (GB) applies.
        {"stored before the start",
         {{L"DataLimitType", 2}, {L"DataLimitResetDate", 17}, {L"DataLimitDaysUntil", 45}, {L"DataLimit", 750}},
         2, 17, 45, 750, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        RedirectedUserKey user;
        ASSERT_TRUE(user.overridden);
        for (const Stored& value : c.stored)
            user.SetDword(value.name, value.value);
        DataLimitValues values = ValuesAfterStart();
        EXPECT_EQ(c.type, values.type);
        EXPECT_EQ(c.resetDate, values.resetDate);
        EXPECT_EQ(c.daysUntil, values.daysUntil);
        EXPECT_EQ(c.limit, values.limit);
        EXPECT_EQ(c.unit, values.unit);
    }
}

} // namespace
