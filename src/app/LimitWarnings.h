// The data-limit warnings of the main window: the balloon of each, and how often it may appear.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include "resource.h"

const ULONGLONG LIMIT_REACHED_INTERVAL_MS = 3600000;          // one hour
const ULONGLONG LIMIT_NEARLY_REACHED_INTERVAL_MS = 14400000;  // four hours
const UINT LIMIT_BALLOON_TIMEOUT_MS = 10000;

struct LimitWarning
{
    UINT textId;      // string table entry of the balloon text
    DWORD infoFlags;  // the shell's balloon symbol
    ULONGLONG intervalMs;
};

const LimitWarning LIMIT_REACHED_WARNING = {IDS_LIMIT_REACHED, NIIF_WARNING, LIMIT_REACHED_INTERVAL_MS};
const LimitWarning LIMIT_NEARLY_REACHED_WARNING = {IDS_LIMIT_NEARLY_REACHED, NIIF_INFO,
                                                   LIMIT_NEARLY_REACHED_INTERVAL_MS};

// Lets a warning's balloon through at most once per interval. The first one is let through
// whenever it comes, also within the interval after the system started.
class BalloonThrottle
{
public:
    explicit BalloonThrottle(ULONGLONG intervalMs) : interval(intervalMs), lastShown(0), shown(0) {}

    // 1, and `now` becomes the time of the last balloon, when none was let through yet or the
    // last one is more than the interval before `now`; 0 otherwise.
    int Accept(ULONGLONG now);
    void Clear();

private:
    ULONGLONG interval;
    ULONGLONG lastShown;
    int shown;
};
