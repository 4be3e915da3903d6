// What the SIM takes as a PIN or a PUK and what the prompts say of the attempts left: plain rules,
// so that no prompt lets through a text the SIM would refuse or count as a wrong try.
#pragma once

#include <windows.h>

#include "text/WString.h"

class StringLoader;

// The PIN lengths of the SIM standard, taken when the service gives none.
const ULONG PIN_DEFAULT_MINIMUM_LENGTH = 4;
const ULONG PIN_DEFAULT_MAXIMUM_LENGTH = 8;
// No service limit is taken beyond this one: a longer PIN is no PIN a SIM asks for.
const ULONG PIN_LONGEST_LENGTH = 16;
// A PUK is always this many digits.
const ULONG PUK_LENGTH = 8;

struct PinLengthRange
{
    ULONG minimum;
    ULONG maximum;
};

// The lengths a prompt enforces for the service's limits: an end given as MBN_PIN_LENGTH_UNKNOWN
// takes its default (4 or 8), each end is kept within 1 to PIN_LONGEST_LENGTH, and ends that cross
// give the default range.
PinLengthRange ResolvePinLengthRange(ULONG minimum, ULONG maximum);

// Whether an edit of a prompt may hold `text` on the way to a PIN or PUK: digits only, at most
// `maximumLength` of them (empty is fine).
int IsAcceptableEntry(const wchar_t* text, ULONG maximumLength);

// A PIN of the range ResolvePinLengthRange gives for these limits, digits only.
int IsValidPin(const wchar_t* pin, ULONG minimum, ULONG maximum);
// PUK_LENGTH digits exactly.
int IsValidPuk(const wchar_t* puk);

// Whether a prompt may send anything with `attempts` left: not when the SIM has none left for it
// (MBN_ATTEMPTS_REMAINING_UNKNOWN allows it).
int AttemptsAllowEntry(ULONG attempts);
// The text of the line that tells the attempts left: IDS_ONE_ATTEMPT_LEFT for one,
// IDS_ATTEMPTS_LEFT (which takes the count) for any other count, 0 (no line) when not known.
UINT AttemptsLeftTextId(ULONG attempts);
// The prompts' line of the attempts left ("2 attempts left"); empty when the count is unknown.
WString AttemptsLeftLine(StringLoader& strings, ULONG attempts);
// Whether a wrong try now is the SIM's last one: the prompt warns then.
int IsLastAttempt(ULONG attempts);

// The PIN prompt's OK: a valid PIN and an attempt left.
int CanConfirmPin(const wchar_t* pin, ULONG minimum, ULONG maximum, ULONG attempts);
// Whether to say that the two new PINs differ: both are of a valid PIN's length, and not the same.
int NewPinsDiffer(const wchar_t* newPin, const wchar_t* confirmation, ULONG minimum, ULONG maximum);
// The PUK prompt's OK: a valid PUK, a valid new PIN typed twice the same, and a PUK attempt left.
int CanConfirmUnblock(const wchar_t* puk, const wchar_t* newPin, const wchar_t* confirmation, ULONG minimum,
                      ULONG maximum, ULONG attempts);
