// A static control of a dialog taken over as a hyperlink: its text painted in the link colours of
// the user's web browser settings, underlined as they say, a hand cursor over the text, and a click
// (or Return or Space) that either opens the link's own address or tells the parent.
#pragma once

#include <windows.h>

#include "platform/Handles.h"
#include "text/WString.h"
#include "ui/MouseLeaveTracker.h"
#include "ui/WindowSubclass.h"

// Options (given to Attach) and state bits.
enum : DWORD
{
    LINK_HOVER_COLOR = 0x1,       // the hover colour while the pointer is over the text
    LINK_USE_CONTROL_FONT = 0x2,  // option: the fonts are made from the control's font
    LINK_HOVERING = 0x4,
    LINK_DISABLED = 0x8,
    LINK_TRANSPARENT = 0x10,  // WS_EX_TRANSPARENT: no background, the parent repaints
    LINK_FOCUSED = 0x40,
    LINK_NO_FOCUS_MARK = 0x80,   // no WS_TABSTOP: never a focus rectangle
    LINK_CUES_HIDDEN = 0x100,    // WM_UPDATEUISTATE last hid the focus cues
    LINK_NOTIFY_PARENT = 0x800,  // option: a click sends WM_COMMAND to the parent instead
};

enum LinkUnderline
{
    LINK_UNDERLINE_NEVER = 0,
    LINK_UNDERLINE_HOVER = 1,
    LINK_UNDERLINE_ALWAYS = 2
};

const unsigned LINK_TARGET_MAX = 259;

// How links look, from the browser's per-user settings.
struct LinkStyle
{
    COLORREF normalColor;
    COLORREF hoverColor;
    COLORREF disabledColor;
    int hoverColorOn;   // "Use Anchor Hover Color"
    int underlineMode;  // LinkUnderline
};

// The defaults, then the values under `userRoot`\Software\Microsoft\Internet Explorer ("Settings"
// and "Main"); the program passes HKEY_CURRENT_USER. `windows6OrLater` picks the dialog-box
// colours of "Use_DlgBox_Colors".
LinkStyle ReadLinkStyle(HKEY userRoot, int windows6OrLater);
// "r,g,b" as the browser stores a colour: exactly three unsigned numbers, each taken modulo 256.
int ParseAnchorColor(const wchar_t* text, COLORREF* color);

class LinkLabel
{
public:
    LinkLabel();
    LinkLabel(const LinkLabel&) = delete;
    LinkLabel& operator=(const LinkLabel&) = delete;
    ~LinkLabel();

    // `target` (null or empty: none) is opened on a click unless `options` has LINK_NOTIFY_PARENT.
    void Attach(HWND control, const wchar_t* text, const wchar_t* target, WORD cursorId, DWORD options);
    void SetText(const wchar_t* newText);
    void Detach();

    // The pointer position (screen coordinates) lies over the text.
    int IsOverText(POINT screenPoint) const;

    const wchar_t* Text() const { return text; }
    const wchar_t* Target() const { return target; }
    DWORD Flags() const { return flags; }
    UINT TextFormat() const { return textFormat; }
    SIZE TextSize() const { return textSize; }
    const LinkStyle& Style() const { return style; }
    HFONT UnderlineFont() const { return underlineFont.Get(); }
    HFONT PlainFont() const { return plainFont.Get(); }
    HWND Window() const { return window; }
    bool IsAttached() const { return subclass.IsInstalled(); }

private:
    static int Callback(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result, void* self);
    int Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    void MakeFonts();
    void MeasureText();
    void Paint();
    void Invalidate();
    int PointerOverText() const;
    void ShowLinkCursor() const;
    void Activate();

    TaggedSubclass<SUBCLASS_TAG_LINK_LABEL> subclass;
    MouseLeaveTracker leaveTracker;
    WString text;
    wchar_t target[LINK_TARGET_MAX + 1];
    GdiObject<HFONT> underlineFont;
    GdiObject<HFONT> plainFont;
    UINT textFormat;
    DWORD flags;
    LinkStyle style;
    WORD cursorId;
    SIZE textSize;
    HWND window;
};
