#include "app/PinRules.h"

#include "mbn/MbnApi.h"
#include "ui/StringLoader.h"
#include "resource.h"

#include <wchar.h>

namespace {

// The count of leading digits, and whether the text ends there (nothing but digits).
bool DigitsOnly(const wchar_t* text, ULONG* length)
{
    ULONG count = 0;
    if (text)
        while (text[count] >= L'0' && text[count] <= L'9')
            ++count;
    *length = count;
    return !text || text[count] == 0;
}

ULONG WithinLongest(ULONG length)
{
    if (length < 1)
        return 1;
    return length > PIN_LONGEST_LENGTH ? PIN_LONGEST_LENGTH : length;
}

}  // namespace

PinLengthRange ResolvePinLengthRange(ULONG minimum, ULONG maximum)
{
    PinLengthRange range;
    range.minimum = WithinLongest(minimum == MBN_PIN_LENGTH_UNKNOWN ? PIN_DEFAULT_MINIMUM_LENGTH : minimum);
    range.maximum = WithinLongest(maximum == MBN_PIN_LENGTH_UNKNOWN ? PIN_DEFAULT_MAXIMUM_LENGTH : maximum);
    if (range.minimum > range.maximum) {
        range.minimum = PIN_DEFAULT_MINIMUM_LENGTH;
        range.maximum = PIN_DEFAULT_MAXIMUM_LENGTH;
    }
    return range;
}

int IsAcceptableEntry(const wchar_t* text, ULONG maximumLength)
{
    ULONG length = 0;
    return DigitsOnly(text, &length) && length <= maximumLength ? 1 : 0;
}

int IsValidPin(const wchar_t* pin, ULONG minimum, ULONG maximum)
{
    PinLengthRange range = ResolvePinLengthRange(minimum, maximum);
    ULONG length = 0;
    return pin && DigitsOnly(pin, &length) && length >= range.minimum && length <= range.maximum ? 1 : 0;
}

int IsValidPuk(const wchar_t* puk)
{
    ULONG length = 0;
    return puk && DigitsOnly(puk, &length) && length == PUK_LENGTH ? 1 : 0;
}

int AttemptsAllowEntry(ULONG attempts) { return attempts != 0 ? 1 : 0; }

UINT AttemptsLeftTextId(ULONG attempts)
{
    if (attempts == MBN_ATTEMPTS_REMAINING_UNKNOWN)
        return 0;
    return attempts == 1 ? IDS_ONE_ATTEMPT_LEFT : IDS_ATTEMPTS_LEFT;
}

int IsLastAttempt(ULONG attempts) { return attempts == 1 ? 1 : 0; }

int CanConfirmPin(const wchar_t* pin, ULONG minimum, ULONG maximum, ULONG attempts)
{
    return IsValidPin(pin, minimum, maximum) && AttemptsAllowEntry(attempts) ? 1 : 0;
}

int NewPinsDiffer(const wchar_t* newPin, const wchar_t* confirmation, ULONG minimum, ULONG maximum)
{
    if (!IsValidPin(newPin, minimum, maximum) || !IsValidPin(confirmation, minimum, maximum))
        return 0;
    return wcscmp(newPin, confirmation) != 0 ? 1 : 0;
}

int CanConfirmUnblock(const wchar_t* puk, const wchar_t* newPin, const wchar_t* confirmation, ULONG minimum,
                      ULONG maximum, ULONG attempts)
{
    return IsValidPuk(puk) && IsValidPin(newPin, minimum, maximum) && IsValidPin(confirmation, minimum, maximum) &&
                   wcscmp(newPin, confirmation) == 0 && AttemptsAllowEntry(attempts)
               ? 1
               : 0;
}

WString AttemptsLeftLine(StringLoader& strings, ULONG attempts)
{
    WString line;
    line = L"";
    UINT textId = AttemptsLeftTextId(attempts);
    if (textId)
        line.Format(strings.Load(textId), static_cast<unsigned>(attempts));
    return line;
}
