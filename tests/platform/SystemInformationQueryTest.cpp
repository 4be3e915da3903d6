// The native system information call bound at run time: passed through where it exists, one
// status where it does not.
#include "platform/SystemInformationQuery.h"

#include <gtest/gtest.h>

namespace {

TEST(SystemInformationQuery, PassesArgumentsToTheNativeCall)
{
    SystemInformationQuery query;
    unsigned char buffer[44] = {};  // the basic information record of a 32-bit process
    ULONG returned = 0;
    EXPECT_EQ(0, query.Query(0, buffer, sizeof(buffer), &returned));
    EXPECT_EQ(sizeof(buffer), returned);
    // A wrong length comes back as the native call's own status (length mismatch).
    EXPECT_EQ(static_cast<LONG>(0xC0000004), query.Query(0, buffer, 1, &returned));
}

TEST(SystemInformationQuery, MissingEntryPointGivesTheSameStatusOnEveryCall)
{
    const wchar_t* libraries[] = {L"kernel32.dll", L"no-such-library.dll"};
    for (const wchar_t* library : libraries) {
        SystemInformationQuery query(library);
        unsigned char buffer[44] = {};
        ULONG returned = 0;
        EXPECT_EQ(STATUS_ENTRY_POINT_MISSING, query.Query(0, buffer, sizeof(buffer), &returned)) << library;
        EXPECT_EQ(STATUS_ENTRY_POINT_MISSING, query.Query(0, buffer, sizeof(buffer), &returned)) << library;
    }
}

}  // namespace
