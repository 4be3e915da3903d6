#include "app/LimitWarnings.h"

int BalloonThrottle::Accept(ULONGLONG now)
{
    if (shown && now - lastShown <= interval)
        return 0;
    lastShown = now;
    shown = 1;
    return 1;
}

void BalloonThrottle::Clear()
{
    lastShown = 0;
    shown = 0;
}
