#include "ui/LinkLabel.h"

#include "core/RegistryKey.h"
#include "sysinfo/Shell.h"
#include "sysinfo/SystemVersion.h"
#include "ui/ControlText.h"
#include "ui/FocusCues.h"

namespace {

const COLORREF DEFAULT_LINK_COLOR = RGB(0, 102, 204);
const COLORREF FALLBACK_HOVER_COLOR = RGB(255, 0, 0);
const wchar_t BROWSER_SETTINGS_KEY[] = L"Software\\Microsoft\\Internet Explorer\\Settings";
const wchar_t BROWSER_MAIN_KEY[] = L"Software\\Microsoft\\Internet Explorer\\Main";
const unsigned SETTING_TEXT_MAX = 260;

// A text value of at most 260 code units; 0 when absent or longer.
int ReadSettingText(const RegistryKey& key, const wchar_t* name, WString& value)
{
    if (!key.IsOpen() || !key.QueryString(name, value))
        return 0;
    return value.Length() <= SETTING_TEXT_MAX ? 1 : 0;
}

bool IsSpace(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); }

// One unsigned decimal number as the C library's %u reads it: leading blanks, an optional sign,
// at least one digit; the value wraps as an unsigned number does.
int ReadUnsigned(const wchar_t*& text, unsigned* value)
{
    const wchar_t* at = text;
    while (IsSpace(*at))
        ++at;
    bool negative = false;
    if (*at == L'+' || *at == L'-') {
        negative = *at == L'-';
        ++at;
    }
    if (*at < L'0' || *at > L'9')
        return 0;
    unsigned number = 0;
    for (; *at >= L'0' && *at <= L'9'; ++at)
        number = number * 10 + static_cast<unsigned>(*at - L'0');
    *value = negative ? 0u - number : number;
    text = at;
    return 1;
}

}  // namespace

int ParseAnchorColor(const wchar_t* text, COLORREF* color)
{
    if (!text)
        return 0;
    unsigned parts[3];
    const wchar_t* at = text;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (*at != L',')
                return 0;
            ++at;
        }
        if (!ReadUnsigned(at, &parts[i]))
            return 0;
    }
    *color = RGB(parts[0] % 256, parts[1] % 256, parts[2] % 256);
    return 1;
}

LinkStyle ReadLinkStyle(HKEY userRoot, int windows6OrLater)
{
    LinkStyle style;
    style.normalColor = DEFAULT_LINK_COLOR;
    style.disabledColor = GetSysColor(COLOR_GRAYTEXT);
    style.hoverColor = GetSysColorBrush(COLOR_HOTLIGHT) ? GetSysColor(COLOR_HOTLIGHT) : FALLBACK_HOVER_COLOR;
    style.hoverColorOn = 1;
    style.underlineMode = LINK_UNDERLINE_ALWAYS;

    WString value;
    RegistryKey settings;
    if (settings.OpenRead(userRoot, BROWSER_SETTINGS_KEY)) {
        if (ReadSettingText(settings, L"Use Anchor Hover Color", value))
            style.hoverColorOn = CompareNoCaseAscii(value, L"yes") == 0 ? 1 : 0;
        COLORREF color;
        if (ReadSettingText(settings, L"Anchor Color", value) && ParseAnchorColor(value, &color))
            style.normalColor = color;
        if (ReadSettingText(settings, L"Anchor Color Hover", value) && ParseAnchorColor(value, &color))
            style.hoverColor = color;
    }
    RegistryKey main;
    if (main.OpenRead(userRoot, BROWSER_MAIN_KEY)) {
        if (ReadSettingText(main, L"Anchor Underline", value)) {
            if (CompareNoCaseAscii(value, L"yes") == 0)
                style.underlineMode = LINK_UNDERLINE_ALWAYS;
            else if (CompareNoCaseAscii(value, L"no") == 0)
                style.underlineMode = LINK_UNDERLINE_NEVER;
            else if (CompareNoCaseAscii(value, L"hover") == 0)
                style.underlineMode = LINK_UNDERLINE_HOVER;
        }
        // Last, so the dialog-box colours win over the anchor colours.
        if (ReadSettingText(main, L"Use_DlgBox_Colors", value) && CompareNoCaseAscii(value, L"yes") == 0) {
            style.normalColor = windows6OrLater ? GetSysColor(COLOR_HOTLIGHT) : DEFAULT_LINK_COLOR;
            style.hoverColor = GetSysColor(COLOR_HIGHLIGHT);
        }
    }
    return style;
}

LinkLabel::LinkLabel() : textFormat(DT_SINGLELINE), flags(0), cursorId(0), window(nullptr)
{
    text.Assign(L"");
    target[0] = 0;
    textSize.cx = 0;
    textSize.cy = 0;
    style = LinkStyle{DEFAULT_LINK_COLOR, FALLBACK_HOVER_COLOR, 0, 1, LINK_UNDERLINE_ALWAYS};
}

LinkLabel::~LinkLabel() { Detach(); }

void LinkLabel::Attach(HWND control, const wchar_t* newText, const wchar_t* newTarget, WORD newCursorId, DWORD options)
{
    window = control;
    flags = options | LINK_HOVER_COLOR;
    LONG controlStyle = GetWindowLongW(control, GWL_STYLE);
    if (!(controlStyle & WS_TABSTOP))
        flags |= LINK_NO_FOCUS_MARK;
    if (SendMessageW(control, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS)
        flags |= LINK_CUES_HIDDEN;
    if (!IsWindowEnabled(control))
        flags |= LINK_DISABLED;
    text.Assign(newText ? newText : L"");
    unsigned length = 0;
    if (newTarget) {
        for (; length < LINK_TARGET_MAX && newTarget[length]; ++length)
            target[length] = newTarget[length];
    }
    target[length] = 0;
    cursorId = newCursorId;

    // Mouse messages reach only a static control that notifies; its own text is never painted.
    SetWindowLongW(control, GWL_STYLE, controlStyle | SS_NOTIFY);
    SetWindowTextW(control, L"");
    if (GetWindowLongW(control, GWL_EXSTYLE) & WS_EX_TRANSPARENT)
        flags |= LINK_TRANSPARENT;

    style = ReadLinkStyle(HKEY_CURRENT_USER, SystemVersion::IsVersionOrLater(VERSION_VISTA, 0));
    if (!style.hoverColorOn)
        flags &= ~static_cast<DWORD>(LINK_HOVER_COLOR);
    MakeFonts();

    textFormat = StaticTextFormat(controlStyle);

    if (!subclass.IsInstalled())
        subclass.Install(control, &LinkLabel::Callback, this);
    MeasureText();
    Invalidate();
}

void LinkLabel::Detach()
{
    subclass.Remove();
    underlineFont.Reset();
    plainFont.Reset();
}

void LinkLabel::MakeFonts()
{
    // No caller asks for a face of the link's own; without the option the link takes the
    // system's dialog font.
    HFONT base = (flags & LINK_USE_CONTROL_FONT) ? reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0))
                                                 : nullptr;
    if (!base)
        base = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    LOGFONTW description;
    underlineFont.Reset();
    plainFont.Reset();
    if (GetObjectW(base, sizeof(description), &description) != sizeof(description))
        return;
    description.lfUnderline = FALSE;
    plainFont.Reset(CreateFontIndirectW(&description));
    description.lfUnderline = TRUE;
    underlineFont.Reset(CreateFontIndirectW(&description));
}

void LinkLabel::SetText(const wchar_t* newText)
{
    text.Assign(newText ? newText : L"");
    MeasureText();
    Invalidate();
}

void LinkLabel::MeasureText()
{
    textSize = window ? MeasureControlText(window, underlineFont.Get(), text, textFormat) : SIZE{0, 0};
}

void LinkLabel::Invalidate()
{
    if (window)
        InvalidateControl(window, (flags & LINK_TRANSPARENT) != 0);
}

void LinkLabel::Paint()
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (!dc)
        return;
    int saved = SaveDC(dc);
    bool hovering = (flags & LINK_HOVERING) != 0;
    HFONT font = plainFont.Get();
    if (style.underlineMode == LINK_UNDERLINE_ALWAYS || (style.underlineMode == LINK_UNDERLINE_HOVER && hovering))
        font = underlineFont.Get();
    if (font)
        SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    RECT client;
    GetClientRect(window, &client);
    if (!(flags & LINK_TRANSPARENT))
        FillWithParentBrush(dc, window, client);
    COLORREF color = style.normalColor;
    if (flags & LINK_DISABLED)
        color = style.disabledColor;
    else if (hovering && (flags & LINK_HOVER_COLOR))
        color = style.hoverColor;
    SetTextColor(dc, color);
    RECT area = client;
    DrawTextW(dc, text, -1, &area, textFormat);
    // As on a button: the mark shows only while the window shows keyboard cues.
    bool cuesHidden = (SendMessageW(window, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS) != 0 || (flags & LINK_CUES_HIDDEN);
    if (!(flags & LINK_DISABLED) && (flags & LINK_FOCUSED) && !(flags & LINK_NO_FOCUS_MARK) && !cuesHidden) {
        RECT mark = FocusMarkRect(client, textFormat, textSize);
        DrawFocusRect(dc, &mark);
    }
    RestoreDC(dc, saved);
    EndPaint(window, &paint);
}

int LinkLabel::IsOverText(POINT point) const
{
    if (textSize.cy == 0)
        return 1;
    if (!ScreenToClient(window, &point))
        return 1;
    RECT client;
    GetClientRect(window, &client);
    if (!PtInRect(&client, point))
        return 0;
    int width = client.right - client.left;
    if (textFormat & DT_RIGHT)
        return point.x > width - textSize.cx ? 1 : 0;
    if (textFormat & DT_CENTER) {
        int margin = (width - textSize.cx) / 2;
        return margin < point.x && point.x < width - margin ? 1 : 0;
    }
    return point.x < textSize.cx ? 1 : 0;
}

int LinkLabel::PointerOverText() const
{
    POINT pointer;
    if (!GetCursorPos(&pointer))
        return 1;
    return IsOverText(pointer);
}

void LinkLabel::ShowLinkCursor() const
{
    HINSTANCE module = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE));
    HCURSOR cursor = LoadCursorW(module, MAKEINTRESOURCEW(cursorId));
    SetCursor(cursor ? cursor : LoadCursorW(nullptr, IDC_HAND));
}

void LinkLabel::Activate()
{
    if (flags & LINK_DISABLED)
        return;
    if (flags & LINK_NOTIFY_PARENT) {
        HWND parent = GetParent(window);
        if (parent)
            SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), 0), reinterpret_cast<LPARAM>(window));
        return;
    }
    // Only the address the program attached reaches the shell, never the text a window was given.
    if (target[0])
        OpenWithRundll(target);
}

int LinkLabel::Callback(HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result, void* self)
{
    return static_cast<LinkLabel*>(self)->Handle(message, wParam, lParam, result);
}

int LinkLabel::Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    switch (message) {
    case WM_SETFOCUS:
        flags |= LINK_FOCUSED;
        Invalidate();
        return 1;
    case WM_KILLFOCUS:
        flags &= ~static_cast<DWORD>(LINK_FOCUSED);
        Invalidate();
        return 1;
    case WM_ENABLE:
        if (!wParam) {
            flags |= LINK_DISABLED;
        } else {
            flags &= ~static_cast<DWORD>(LINK_DISABLED);
            if (!(flags & LINK_HOVERING) && PointerOverText()) {
                flags |= LINK_HOVERING;
                ShowLinkCursor();
            }
        }
        Invalidate();
        return 1;
    case WM_SETTEXT:
        SetText(reinterpret_cast<const wchar_t*>(lParam));
        *result = TRUE;
        return 1;
    case WM_GETTEXT:
        *result = CopyTextForGetText(text, wParam, lParam);
        return 1;
    case WM_GETTEXTLENGTH:
        *result = static_cast<LRESULT>(text.Length());
        return 1;
    case WM_PAINT:
        Paint();
        return 1;
    case WM_MOUSEMOVE:
        // A disabled link takes no part in hovering until it is enabled again.
        if (flags & LINK_DISABLED)
            return 1;
        if (!(flags & LINK_HOVERING)) {
            if (PointerOverText()) {
                flags |= LINK_HOVERING;
                leaveTracker.Track(window);
                Invalidate();
                ShowLinkCursor();
            }
        } else if (!PointerOverText()) {
            flags &= ~static_cast<DWORD>(LINK_HOVERING);
            Invalidate();
            SetCursor(LoadCursorW(nullptr, IDC_ARROW));
        }
        return 1;
    case WM_SETCURSOR:
        if (flags & LINK_HOVERING)
            ShowLinkCursor();
        else
            SetCursor(LoadCursorW(nullptr, IDC_ARROW));
        return 1;
    case WM_MOUSELEAVE:
    case WM_CANCELMODE:
        flags &= ~static_cast<DWORD>(LINK_HOVERING);
        Invalidate();
        return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // A link in the tab order takes the focus on a click, as a button does.
        if (!(flags & LINK_NO_FOCUS_MARK) && !(flags & LINK_DISABLED) && GetFocus() != window)
            SetFocus(window);
        return 1;
    case WM_UPDATEUISTATE: {
        // The cues changed: the focus mark may come or go.
        *result = CallWindowProcW(subclass.PreviousProcedure(), window, message, wParam, lParam);
        int hidden = FocusCuesHiddenAfter((flags & LINK_CUES_HIDDEN) ? 1 : 0, wParam,
                                          SendMessageW(window, WM_QUERYUISTATE, 0, 0));
        flags = hidden ? (flags | LINK_CUES_HIDDEN) : (flags & ~static_cast<DWORD>(LINK_CUES_HIDDEN));
        if (flags & LINK_FOCUSED)
            Invalidate();
        return 1;
    }
    case WM_LBUTTONUP:
        if (flags & LINK_HOVERING)
            Activate();
        return 1;
    case WM_KEYUP:
        if (wParam == VK_RETURN || wParam == VK_SPACE)
            Activate();
        return 1;
    case WM_GETDLGCODE: {
        // Return on a focused link is the link's, not the dialog's default button.
        const MSG* asked = reinterpret_cast<const MSG*>(lParam);
        if (asked && asked->message == WM_KEYDOWN && asked->wParam == VK_RETURN) {
            *result = DLGC_STATIC | DLGC_WANTMESSAGE;
            return 1;
        }
        return 0;
    }
    default:
        return 0;
    }
}
