// The five data-limit values the main window holds after start are those stored in the user's
// registry key before start, or their defaults when the key or a value is missing. The test
// redirects HKEY_CURRENT_USER of this process to a private key, so that the real window code
// reads and writes there and other tests are not disturbed.
#include <gtest/gtest.h>

#include "app/MainDialog.h"
#include "support/TestRegistry.h"
#include "support/ProductResources.h"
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

TEST(MainWindowDataLimit, DefaultsWhenNothingIsStored)
{
    RedirectedUserKey user;
    ASSERT_TRUE(user.overridden);
    DataLimitValues values = ValuesAfterStart();
    EXPECT_EQ(0u, values.type);
    EXPECT_EQ(1u, values.resetDate);
    EXPECT_EQ(1u, values.daysUntil);
    EXPECT_EQ(5u, values.limit);
    EXPECT_EQ(1u, values.unit);
}

TEST(MainWindowDataLimit, StoredValuesBeforeStartAreHeldAfterStart)
{
    RedirectedUserKey user;
    ASSERT_TRUE(user.overridden);
    user.SetDword(L"DataLimitType", 2);
    user.SetDword(L"DataLimitResetDate", 17);
    user.SetDword(L"DataLimitDaysUntil", 45);
    user.SetDword(L"DataLimit", 750);
    // DataLimitUnit stays missing: its default (GB) applies.
    DataLimitValues values = ValuesAfterStart();
    EXPECT_EQ(2u, values.type);
    EXPECT_EQ(17u, values.resetDate);
    EXPECT_EQ(45u, values.daysUntil);
    EXPECT_EQ(750u, values.limit);
    EXPECT_EQ(1u, values.unit);
}

} // namespace
