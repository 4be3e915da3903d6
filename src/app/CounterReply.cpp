#include "app/CounterReply.h"

namespace {

int IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
int IsDigit(char c) { return c >= '0' && c <= '9'; }

// Scans leading white space and an unsigned decimal number at `*position`, as "%I64u" would,
// without its sign and without wrapping. 1 with the number and `*position` after it; 0 when
// there is no number, it does not fit in 64 bits, or it does not end in a comma or white space:
// a number at the end of the text may have been cut off, and one run into other bytes may be
// the front of a reply whose rest came later, behind another reply's bytes.
int ScanNumber(const char* text, size_t end, size_t* position, ULONGLONG* number)
{
    size_t at = *position;
    while (at < end && IsSpace(text[at]))
        ++at;
    if (at >= end || !IsDigit(text[at]))
        return 0;
    const ULONGLONG MAX = 0xFFFFFFFFFFFFFFFFULL;
    ULONGLONG value = 0;
    for (; at < end && IsDigit(text[at]); ++at) {
        unsigned digit = static_cast<unsigned>(text[at] - '0');
        if (value > (MAX - digit) / 10)
            return 0;
        value = value * 10 + digit;
    }
    if (at >= end || (text[at] != ',' && !IsSpace(text[at])))
        return 0;
    *number = value;
    *position = at;
    return 1;
}

}  // namespace

CounterReply ParseCounterReply(const char* reply, size_t count)
{
    CounterReply result = {0, 0, 0, 0};
    if (!reply)
        return result;
    size_t end = 0;
    while (end < count && reply[end] != '\0')
        ++end;
    size_t at = 0;
    while (at < end && reply[at] != ':')
        ++at;
    if (at >= end)
        return result;
    result.hasColon = 1;
    ++at;
    if (!ScanNumber(reply, end, &at, &result.sent))
        return result;
    result.numbers = 1;
    if (reply[at] != ',')
        return result;
    ++at;
    if (!ScanNumber(reply, end, &at, &result.received))
        return result;
    result.numbers = 2;
    return result;
}
