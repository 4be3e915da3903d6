// One of the modem's byte counters counted over the data-limit period, as interface-traffic
// counters are counted: each reading adds what it grew since the last one. A reading below the
// last means the counter started again from zero (the modem restarted before it saved them, was
// replugged or swapped, or another program reset them), so it adds itself instead of replacing
// the period's count. The count, not the modem's counter, is what the window shows and the limit
// is measured against.
#pragma once

#include <windows.h>

class PeriodCount
{
public:
    PeriodCount() : total(0), lastReading(0), known(0) {}

    // The count and the last reading as stored by an earlier run: not known until this run has
    // read the modem (or zeroed the count), since the modem may have counted on meanwhile.
    void Restore(ULONGLONG storedTotal, ULONGLONG storedReading);
    // A reading of the modem's counter.
    void Take(ULONGLONG reading);
    // A new period, or the user's reset: the count is 0 at once, whatever the modem does.
    void StartPeriod();
    // The modem has reset its counter: it counts from 0 again.
    void CounterReset() { lastReading = 0; }
    // Sets the count outright, as a reading would leave it (also the last reading).
    void Set(ULONGLONG bytes);

    ULONGLONG Total() const { return total; }
    ULONGLONG LastReading() const { return lastReading; }
    // 0 while the count stands for nothing read or zeroed in this run.
    int IsKnown() const { return known; }

private:
    ULONGLONG total;
    ULONGLONG lastReading;
    int known;
};
