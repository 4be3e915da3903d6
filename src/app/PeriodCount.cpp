#include "app/PeriodCount.h"

namespace {

const ULONGLONG MAX_COUNT = 0xFFFFFFFFFFFFFFFFULL;

// A count that cannot grow further stays at its largest value instead of wrapping to a small one.
ULONGLONG SaturatingAdd(ULONGLONG a, ULONGLONG b) { return b > MAX_COUNT - a ? MAX_COUNT : a + b; }

}  // namespace

void PeriodCount::Restore(ULONGLONG storedTotal, ULONGLONG storedReading)
{
    total = storedTotal;
    lastReading = storedReading;
    known = 0;
}

void PeriodCount::Take(ULONGLONG reading)
{
    ULONGLONG growth = reading >= lastReading ? reading - lastReading : reading;
    total = SaturatingAdd(total, growth);
    lastReading = reading;
    known = 1;
}

void PeriodCount::StartPeriod()
{
    total = 0;
    known = 1;
}

void PeriodCount::Set(ULONGLONG bytes)
{
    total = bytes;
    lastReading = bytes;
    known = 1;
}
