// The rules of the PIN and PUK prompts: the lengths taken from the service's limits, what an edit
// may hold, valid PINs and PUKs, the attempts line and warning, and when OK may be pressed.
#include "app/PinRules.h"
#include "mbn/MbnApi.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const ULONG UNKNOWN_LENGTH = MBN_PIN_LENGTH_UNKNOWN;
const ULONG UNKNOWN_ATTEMPTS = MBN_ATTEMPTS_REMAINING_UNKNOWN;

std::string Printed(const wchar_t* text) { return text ? testing::PrintToString(std::wstring(text)) : "null"; }

TEST(PinLengthRange, UnknownEndsTakeTheDefaultAndOthersAreKeptSane)
{
    const struct
    {
        ULONG minimum, maximum, expectedMinimum, expectedMaximum;
    } cases[] = {
        {UNKNOWN_LENGTH, UNKNOWN_LENGTH, 4, 8},
        {6, 6, 6, 6},
        {4, 12, 4, 12},
        {UNKNOWN_LENGTH, 6, 4, 6},
        {5, UNKNOWN_LENGTH, 5, 8},
        {0, 8, 1, 8},
        {4, 100, 4, 16},
        {20, 30, 16, 16},
        {8, 4, 4, 8},
        {10, UNKNOWN_LENGTH, 4, 8},
        {UNKNOWN_LENGTH, 3, 4, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.minimum) + ".." + std::to_string(c.maximum));
        PinLengthRange range = ResolvePinLengthRange(c.minimum, c.maximum);
        EXPECT_EQ(c.expectedMinimum, range.minimum);
        EXPECT_EQ(c.expectedMaximum, range.maximum);
    }
}

TEST(PinEntry, AnEditHoldsDigitsOnlyUpToTheMostTaken)
{
    const struct
    {
        const wchar_t* text;
        ULONG maximum;
        int acceptable;
    } cases[] = {
        {L"", 8, 1},
        {nullptr, 8, 1},
        {L"1", 8, 1},
        {L"12345678", 8, 1},
        {L"123456789", 8, 0},
        {L"12ab34", 8, 0},
        {L"12 34", 8, 0},
        {L" 1234", 8, 0},
        {L"1234 ", 8, 0},
        {L"abcd", 8, 0},
        {L"-123", 8, 0},
        {L"12.3", 8, 0},
        {L"\x0661\x0662\x0663\x0664", 8, 0},  // Arabic-Indic digits are not what the SIM takes
        {L"\xFF11\xFF12\xFF13\xFF14", 8, 0},  // nor are full-width ones
        {L"123456", 6, 1},
        {L"1234567", 6, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Printed(c.text) + " of at most " + std::to_string(c.maximum));
        EXPECT_EQ(c.acceptable, IsAcceptableEntry(c.text, c.maximum));
    }
}

TEST(PinEntry, APinIsOfTheRangesLengthAndDigitsOnly)
{
    const struct
    {
        const wchar_t* pin;
        ULONG minimum, maximum;
        int valid;
    } cases[] = {
        {L"123", UNKNOWN_LENGTH, UNKNOWN_LENGTH, 0},
        {L"1234", UNKNOWN_LENGTH, UNKNOWN_LENGTH, 1},
        {L"12345678", UNKNOWN_LENGTH, UNKNOWN_LENGTH, 1},
        {L"123456789", UNKNOWN_LENGTH, UNKNOWN_LENGTH, 0},
        {L"", UNKNOWN_LENGTH, UNKNOWN_LENGTH, 0},
        {nullptr, UNKNOWN_LENGTH, UNKNOWN_LENGTH, 0},
        {L"12 34", UNKNOWN_LENGTH, UNKNOWN_LENGTH, 0},
        {L"12ab34", UNKNOWN_LENGTH, UNKNOWN_LENGTH, 0},
        {L"abcd", UNKNOWN_LENGTH, UNKNOWN_LENGTH, 0},
        {L"12345", 6, 6, 0},
        {L"123456", 6, 6, 1},
        {L"1234567", 6, 6, 0},
        {L"12345678901", 4, 12, 1},
        {L"123", UNKNOWN_LENGTH, 6, 0},
        {L"1234567", UNKNOWN_LENGTH, 6, 0},
        {L"1234", 8, 4, 1},  // crossed ends: the default range
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Printed(c.pin) + " in " + std::to_string(c.minimum) + ".." + std::to_string(c.maximum));
        EXPECT_EQ(c.valid, IsValidPin(c.pin, c.minimum, c.maximum));
    }
}

TEST(PinEntry, APukIsEightDigitsExactly)
{
    const struct
    {
        const wchar_t* puk;
        int valid;
    } cases[] = {
        {L"1234567", 0}, {L"12345678", 1}, {L"123456789", 0}, {L"", 0},
        {nullptr, 0},    {L"1234 678", 0}, {L"1234abcd", 0},  {L"00000000", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Printed(c.puk));
        EXPECT_EQ(c.valid, IsValidPuk(c.puk));
    }
}

TEST(Attempts, TheLineNamesTheCountTheWarningComesAtTheLastAndNoneLeftTakesNothing)
{
    const struct
    {
        ULONG attempts;
        UINT text;
        int last;
        int allowed;
    } cases[] = {
        {10, IDS_ATTEMPTS_LEFT, 0, 1},   {3, IDS_ATTEMPTS_LEFT, 0, 1}, {2, IDS_ATTEMPTS_LEFT, 0, 1},
        {1, IDS_ONE_ATTEMPT_LEFT, 1, 1}, {0, IDS_ATTEMPTS_LEFT, 0, 0}, {UNKNOWN_ATTEMPTS, 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attempts);
        EXPECT_EQ(c.text, AttemptsLeftTextId(c.attempts));
        EXPECT_EQ(c.last, IsLastAttempt(c.attempts));
        EXPECT_EQ(c.allowed, AttemptsAllowEntry(c.attempts));
    }
}

TEST(Confirming, ThePinPromptTakesAValidPinWithAnAttemptLeft)
{
    const struct
    {
        const wchar_t* pin;
        ULONG minimum, maximum, attempts;
        int confirmable;
    } cases[] = {
        {L"1234", UNKNOWN_LENGTH, UNKNOWN_LENGTH, UNKNOWN_ATTEMPTS, 1},
        {L"1234", UNKNOWN_LENGTH, UNKNOWN_LENGTH, 3, 1},
        {L"1234", UNKNOWN_LENGTH, UNKNOWN_LENGTH, 1, 1},
        {L"1234", UNKNOWN_LENGTH, UNKNOWN_LENGTH, 0, 0},
        {L"123", UNKNOWN_LENGTH, UNKNOWN_LENGTH, 3, 0},
        {L"1234", 6, 8, 3, 0},
        {L"12 34", UNKNOWN_LENGTH, UNKNOWN_LENGTH, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Printed(c.pin) + " with " + std::to_string(c.attempts));
        EXPECT_EQ(c.confirmable, CanConfirmPin(c.pin, c.minimum, c.maximum, c.attempts));
    }
}

TEST(Confirming, TheUnblockPromptTakesAPukAndTheSameValidPinTwice)
{
    const struct
    {
        const wchar_t* puk;
        const wchar_t* pin;
        const wchar_t* confirmation;
        ULONG minimum, maximum, attempts;
        int confirmable;
        int differ;
    } cases[] = {
        {L"12345678", L"1234", L"1234", UNKNOWN_LENGTH, UNKNOWN_LENGTH, 10, 1, 0},
        {L"12345678", L"87654321", L"87654321", UNKNOWN_LENGTH, UNKNOWN_LENGTH, 1, 1, 0},
        {L"1234567", L"1234", L"1234", UNKNOWN_LENGTH, UNKNOWN_LENGTH, 10, 0, 0},
        {L"123456789", L"1234", L"1234", UNKNOWN_LENGTH, UNKNOWN_LENGTH, 10, 0, 0},
        {L"12345678", L"1234", L"1235", UNKNOWN_LENGTH, UNKNOWN_LENGTH, 10, 0, 1},
        {L"12345678", L"12345", L"1234", UNKNOWN_LENGTH, UNKNOWN_LENGTH, 10, 0, 1},
        // Still typing the second: not yet said to differ.
        {L"12345678", L"1234", L"123", UNKNOWN_LENGTH, UNKNOWN_LENGTH, 10, 0, 0},
        {L"", L"1234", L"12", UNKNOWN_LENGTH, UNKNOWN_LENGTH, 10, 0, 0},
        {L"12345678", L"123", L"123", UNKNOWN_LENGTH, UNKNOWN_LENGTH, 10, 0, 0},
        {L"12345678", L"123456", L"123456", 6, 6, 10, 1, 0},
        {L"12345678", L"1234", L"1234", 6, 6, 10, 0, 0},
        {L"12345678", L"1234", L"1234", UNKNOWN_LENGTH, UNKNOWN_LENGTH, 0, 0, 0},
        {L"12345678", L"1234", L"1234", UNKNOWN_LENGTH, UNKNOWN_LENGTH, UNKNOWN_ATTEMPTS, 1, 0},
        {L"12345678", L"12a4", L"12a4", UNKNOWN_LENGTH, UNKNOWN_LENGTH, 10, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Printed(c.puk) + " " + Printed(c.pin) + " " + Printed(c.confirmation) + " in " +
                     std::to_string(c.minimum) + ".." + std::to_string(c.maximum) + " with " +
                     std::to_string(c.attempts));
        EXPECT_EQ(c.confirmable, CanConfirmUnblock(c.puk, c.pin, c.confirmation, c.minimum, c.maximum, c.attempts));
        EXPECT_EQ(c.differ, NewPinsDiffer(c.pin, c.confirmation, c.minimum, c.maximum));
    }
}

}  // namespace
