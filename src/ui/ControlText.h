// Text handling and painting shared by the controls that take over a static control and keep its
// text for themselves.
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

// Repaints the control without erasing; with `throughParent` (a transparent control, which paints
// no background of its own) the parent repaints the control's area underneath instead.
void InvalidateControl(HWND control, bool throughParent);
// The brush `control`'s parent answers WM_CTLCOLORSTATIC with for `dc` (the page's background,
// themed or not); nullptr without a parent or an answer.
HBRUSH ParentStaticBrush(HWND control, HDC dc);
// Fills `client` with the brush the parent answers WM_CTLCOLORSTATIC with, white without one.
void FillWithParentBrush(HDC dc, HWND control, const RECT& client);
// The focus mark around text of `textSize` drawn in `client` with the DrawText flags `textFormat`.
RECT FocusMarkRect(const RECT& client, UINT textFormat, SIZE textSize);
// The DrawText flags for a static control's text: one line, aligned as the control's style says
// (SS_CENTER, SS_RIGHT, SS_CENTERIMAGE vertically), without prefix processing for SS_NOPREFIX.
UINT StaticTextFormat(LONG controlStyle);
// The extent of `text` in `font` drawn with `textFormat` in the control's client area; 0 x 0 when
// it cannot be measured.
SIZE MeasureControlText(HWND control, HFONT font, const wchar_t* text, UINT textFormat);
