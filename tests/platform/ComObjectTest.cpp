// The one COM creation function and the copy of a COM string into program text.
#include "platform/ComApartment.h"
#include "platform/ComObject.h"

#include <gtest/gtest.h>

namespace {

TEST(ComObject, UnregisteredClassGivesNull)
{
    ComApartment apartment;
    ASSERT_EQ(1, apartment.Initialize(1));
    const CLSID unknown = {0x0BADC0DE, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};
    EXPECT_EQ(nullptr, CreateComObject(unknown, IID_IUnknown));
}

TEST(ComObject, ComStringIsCopiedAndNullIsEmpty)
{
    BSTR string = SysAllocString(L"Veromark Mobile");
    ASSERT_NE(nullptr, string);
    WString out;
    out = L"old text";
    TakeComString(string, out);
    EXPECT_STREQ(L"Veromark Mobile", out);
    EXPECT_EQ(15u, out.Length());
    TakeComString(nullptr, out);
    EXPECT_EQ(0u, out.Length());
    EXPECT_STREQ(L"", out);
}

}  // namespace
