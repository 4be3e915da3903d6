// A static control taken over to draw its text in a chosen colour, with a font that is either a
// copy of the control's own or shrunk one pixel at a time until the text fits the control.
#pragma once

#include <windows.h>

#include "core/CriticalSection.h"
#include "platform/Handles.h"
#include "text/WString.h"
#include "ui/WindowSubclass.h"

enum : DWORD
{
    FTS_REFIT_ON_TEXT = 0x80,         // a new text fits the font again
    FTS_TRANSPARENT = 0x100,          // state: WS_EX_TRANSPARENT, the parent paints underneath
    FTS_USE_CONTROL_FONT = 0x8000,    // a copy of the control's font, no fitting
    FTS_FOCUSED = 0x80000,            // state
    FTS_NO_FOCUS_MARK = 0x100000,     // state: no tab stop
    FTS_DISABLED = 0x200000,          // state
    FTS_FIT_FROM_HEIGHT = 0x4000000,  // fit, starting from the given height instead of the control's
};

class FittedTextStatic
{
public:
    FittedTextStatic();
    FittedTextStatic(const FittedTextStatic&) = delete;
    FittedTextStatic& operator=(const FittedTextStatic&) = delete;
    ~FittedTextStatic();

    // `faceList` null or empty: "Segoe UI;Verdana;MS Sans Serif". `fontHeight` 0: as high as the control.
    void Attach(HWND control, const wchar_t* faceList, int fontHeight, COLORREF color, DWORD options);
    void SetText(const wchar_t* newText);
    void Detach();

    HFONT Font() const { return font.Get(); }
    const wchar_t* FaceName() const { return faceName; }
    SIZE TextSize() const { return textSize; }
    DWORD Flags() const { return flags; }
    UINT TextFormat() const { return textFormat; }

private:
    static int Callback(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result, void* self);
    int Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    void Fit();
    void MeasureText();
    void Paint();
    // Repaints without erasing; a transparent control has its parent repaint underneath instead,
    // unless `self` asks for the control itself.
    void Invalidate(bool self);

    TaggedSubclass<SUBCLASS_TAG_FITTED_TEXT> subclass;
    CriticalSection lock;
    GdiObject<HFONT> font;
    COLORREF textColor;
    COLORREF disabledColor;
    WString text;
    WString faceName;
    UINT textFormat;
    DWORD flags;
    int fontHeight;
    int attachHeight;
    SIZE textSize;
    HWND window;
};
