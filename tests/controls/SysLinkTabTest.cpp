// When Tab stays inside a link control: only on the way to another of its links.
#include "ui/SysLinkWrapper.h"

#include <gtest/gtest.h>

namespace {

struct TabCase
{
    int focused, count, backward, keeps;
};

TEST(SysLinkKeepsTab, OnlyOnTheWayToAnotherOfItsLinks)
{
    const TabCase cases[] = {
        {0, 2, 0, 1},  {1, 2, 0, 0},  // two links: Tab to the second, then out
        {1, 2, 1, 1},  {0, 2, 1, 0},  // Shift+Tab to the first, then out
        {0, 1, 0, 0},  {0, 1, 1, 0},  // one link: out either way
        {-1, 2, 0, 0}, {0, 0, 0, 0},  // no link focused, or none at all
        {1, 3, 0, 1},  {1, 3, 1, 1}, {2, 3, 0, 0},
    };
    for (const TabCase& c : cases)
        EXPECT_EQ(c.keeps, SysLinkKeepsTab(c.focused, c.count, c.backward))
            << "link " << c.focused << " of " << c.count << (c.backward ? " backward" : " forward");
}

}  // namespace
