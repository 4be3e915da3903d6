// Which keys switch tabs, and where a step lands, for any number of tabs.
#include "core/TabKeys.h"

#include <gtest/gtest.h>

namespace {

struct KeyCase
{
    UINT key;
    int control, shift, alt;
    int step;
};

TEST(TabStepForKey, ControlTabAndThePageKeysStepOthersDoNot)
{
    const KeyCase cases[] = {
        {VK_TAB, 1, 0, 0, 1},   {VK_TAB, 1, 1, 0, -1},   {VK_NEXT, 1, 0, 0, 1}, {VK_PRIOR, 1, 0, 0, -1},
        {VK_NEXT, 1, 1, 0, 1},  {VK_PRIOR, 1, 1, 0, -1},  // Shift changes nothing on the page keys
        {VK_TAB, 0, 0, 0, 0},   {VK_TAB, 0, 1, 0, 0},     // plain Tab and Shift+Tab move the focus
        {VK_NEXT, 0, 0, 0, 0},  {VK_PRIOR, 0, 0, 0, 0},   // the page keys without Ctrl are the controls'
        {VK_TAB, 1, 0, 1, 0},   {VK_NEXT, 1, 0, 1, 0},    // with Alt they are the system's
        {VK_RIGHT, 1, 0, 0, 0}, {VK_DOWN, 1, 0, 0, 0},   {L'A', 1, 0, 0, 0},
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(c.step, TabStepForKey(c.key, c.control, c.shift, c.alt))
            << "key " << c.key << " ctrl " << c.control << " shift " << c.shift << " alt " << c.alt;
}

struct IndexCase
{
    int current, count, step, expected;
};

TEST(SteppedTabIndex, GoesRoundAtBothEndsForAnyCount)
{
    const IndexCase cases[] = {
        {0, 4, 1, 1},  {3, 4, 1, 0},   {0, 4, -1, 3}, {2, 4, -1, 1},
        {3, 5, 1, 4},  {4, 5, 1, 0},   {0, 5, -1, 4},  // a fifth tab is reached and left like the others
        {0, 1, 1, 0},  {0, 1, -1, 0},  {0, 0, 1, -1},  // one tab stays; none gives none
        {-1, 4, 1, 0}, {-1, 4, -1, 3},                 // no tab selected: the first or the last
    };
    for (const IndexCase& c : cases)
        EXPECT_EQ(c.expected, SteppedTabIndex(c.current, c.count, c.step))
            << c.current << " of " << c.count << " by " << c.step;
}

}  // namespace
