// Text handling shared by the controls that keep a static control's text for themselves.
#pragma once

#include <windows.h>

#include "core/CriticalSection.h"
#include "text/WString.h"

// Moves the control's own text into `text` and leaves the control with an empty text, so that
// the static control never paints it.
void TakeControlText(HWND control, WString& text);
// Answers WM_GETTEXT from `text`: at most bufferSize - 1 code units and a terminator; nothing
// with a size of 0. Returns the count copied.
LRESULT CopyTextForGetText(const WString& text, WPARAM bufferSize, LPARAM buffer);
// Answers WM_GETTEXT and WM_GETTEXTLENGTH for a control that keeps its text itself, guarded by
// `lock`: 1 with `result` set when `message` is one of them, else 0.
int AnswerTextQuery(UINT message, WPARAM wParam, LPARAM lParam, const WString& text, CriticalSection& lock,
                    LRESULT* result);
// The leading unsigned decimal number of the text, 0 when it does not start with a digit.
unsigned LeadingNumber(const wchar_t* text);
