#include "ui/FittedTextStatic.h"

#include "ui/ControlText.h"
#include "ui/Fonts.h"

namespace {

const int SMALLEST_FITTED_HEIGHT = 4;

}  // namespace

FittedTextStatic::FittedTextStatic()
    : textColor(RGB(0, 0, 255)), disabledColor(GetSysColor(COLOR_GRAYTEXT)), textFormat(DT_SINGLELINE), flags(0),
      fontHeight(0), attachHeight(0), window(nullptr)
{
    textSize.cx = 0;
    textSize.cy = 0;
    text.Assign(L"");
    faceName.Assign(L"");
}

FittedTextStatic::~FittedTextStatic() { Detach(); }

void FittedTextStatic::Attach(HWND control, const wchar_t* faceList, int height, COLORREF color, DWORD options)
{
    Detach();
    fontHeight = height;
    attachHeight = height;
    textColor = color;
    disabledColor = GetSysColor(COLOR_GRAYTEXT);
    window = control;
    flags = options;
    lock.Initialize();
    LONG style = GetWindowLongW(control, GWL_STYLE);
    if (!(style & WS_TABSTOP))
        flags |= FTS_NO_FOCUS_MARK;
    if (!IsWindowEnabled(control))
        flags |= FTS_DISABLED;
    ChooseFace((faceList && *faceList) ? faceList : FITTED_TEXT_FACE_LIST, faceName);
    TakeControlText(control, text);
    if (GetWindowLongW(control, GWL_EXSTYLE) & WS_EX_TRANSPARENT)
        flags |= FTS_TRANSPARENT;
    textFormat = StaticTextFormat(style);
    Fit();
    subclass.Install(control, &FittedTextStatic::Callback, this);
    Invalidate(true);
}

void FittedTextStatic::Detach()
{
    subclass.Remove();
    font.Reset();
    lock.Delete();
}

void FittedTextStatic::SetText(const wchar_t* newText)
{
    {
        CriticalSectionLock hold(lock);
        text.Assign(newText ? newText : L"");
        if (flags & FTS_REFIT_ON_TEXT) {
            fontHeight = (flags & FTS_FIT_FROM_HEIGHT) ? attachHeight : 0;
            Fit();
        } else {
            MeasureText();
        }
    }
    Invalidate(false);
}

void FittedTextStatic::Fit()
{
    font.Reset();
    if (flags & FTS_USE_CONTROL_FONT) {
        HFONT own = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
        if (!own)
            own = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
        LOGFONTW description;
        if (GetObjectW(own, sizeof(description), &description) == sizeof(description))
            font.Reset(CreateFontIndirectW(&description));
        MeasureText();
        return;
    }
    WindowDC dc(window);
    if (!dc)
        return;
    RECT client;
    GetClientRect(window, &client);
    bool fitting = fontHeight == 0 || (flags & FTS_FIT_FROM_HEIGHT);
    int height = fontHeight != 0 ? fontHeight : client.bottom - client.top;
    for (;;) {
        GdiObject<HFONT> candidate;
        MakeFont(candidate, faceName, height, 0);
        if (!fitting) {
            font = static_cast<GdiObject<HFONT>&&>(candidate);
            break;
        }
        RECT measured = client;
        int drawn;
        {
            SelectedObject selected(dc.Get(), candidate.Get());
            drawn = DrawTextW(dc.Get(), text, -1, &measured, textFormat | DT_CALCRECT);
        }
        font = static_cast<GdiObject<HFONT>&&>(candidate);
        if (drawn == 0 || (measured.right - measured.left < client.right - client.left &&
                           measured.bottom - measured.top < client.bottom - client.top))
            break;
        if (height - 1 < SMALLEST_FITTED_HEIGHT)
            break;  // keep the smallest height tried
        --height;
    }
    MeasureText();
}

void FittedTextStatic::MeasureText() { textSize = MeasureControlText(window, font.Get(), text, textFormat); }

void FittedTextStatic::Invalidate(bool self)
{
    if (window)
        InvalidateControl(window, !self && (flags & FTS_TRANSPARENT));
}

void FittedTextStatic::Paint()
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (!dc)
        return;
    int saved = SaveDC(dc);
    {
        CriticalSectionLock hold(lock);
        RECT client;
        GetClientRect(window, &client);
        if (font)
            SelectObject(dc, font.Get());
        SetBkMode(dc, TRANSPARENT);
        if (!(flags & FTS_TRANSPARENT))
            FillWithParentBrush(dc, window, client);
        SetTextColor(dc, (flags & FTS_DISABLED) ? disabledColor : textColor);
        RECT area = client;
        DrawTextW(dc, text, -1, &area, textFormat);
        if ((flags & FTS_FOCUSED) && !(flags & FTS_NO_FOCUS_MARK)) {
            RECT mark = FocusMarkRect(client, textFormat, textSize);
            DrawFocusRect(dc, &mark);
        }
    }
    RestoreDC(dc, saved);
    EndPaint(window, &paint);
}

int FittedTextStatic::Callback(HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result, void* self)
{
    return static_cast<FittedTextStatic*>(self)->Handle(message, wParam, lParam, result);
}

int FittedTextStatic::Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (AnswerTextQuery(message, wParam, lParam, text, lock, result))
        return 1;
    switch (message) {
    case WM_SETFOCUS:
        flags |= FTS_FOCUSED;
        Invalidate(true);
        return 1;
    case WM_KILLFOCUS:
        // A transparent control paints no background: the parent must erase the old focus mark.
        flags &= ~static_cast<DWORD>(FTS_FOCUSED);
        Invalidate(false);
        return 1;
    case WM_ENABLE:
        if (wParam)
            flags &= ~static_cast<DWORD>(FTS_DISABLED);
        else
            flags |= FTS_DISABLED;
        Invalidate(true);
        return 1;
    case WM_SETTEXT:
        SetText(reinterpret_cast<const wchar_t*>(lParam));
        *result = TRUE;
        return 1;
    case WM_PAINT:
        Paint();
        return 1;
    case WM_NCHITTEST:
        *result = HTCLIENT;
        return 1;
    case WM_SETCURSOR:
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
        return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_CANCELMODE:
        Invalidate(false);
        return 1;
    case WM_KEYDOWN:
    case WM_UPDATEUISTATE:
        return 1;
    case WM_GETDLGCODE: {
        if (!(GetWindowLongW(window, GWL_STYLE) & WS_TABSTOP))
            return 0;
        LRESULT code = DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        const MSG* asked = reinterpret_cast<const MSG*>(lParam);
        if (asked && asked->message == WM_KEYDOWN && (asked->wParam == VK_RETURN || asked->wParam == VK_SPACE))
            code |= DLGC_WANTMESSAGE;
        *result = code;
        return 1;
    }
    default:
        return 0;
    }
}
