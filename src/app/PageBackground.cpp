#include "app/PageBackground.h"

#include "ui/SolidBrush.h"

int AnswerPageBackground(HWND page, SolidBrush* brush, UINT message, WPARAM wParam, INT_PTR* answer)
{
    if (message != WM_ERASEBKGND && message != WM_CTLCOLORSTATIC)
        return 0;
    if (!brush || !brush->Get())
    {
        // Without visual styles the dialog erases as usual; the statics keep their colours.
        *answer = 0;
        return message == WM_ERASEBKGND ? 1 : 0;
    }
    HDC dc = reinterpret_cast<HDC>(wParam);
    if (message == WM_CTLCOLORSTATIC)
    {
        *answer = reinterpret_cast<INT_PTR>(brush->ForStatic(dc));
        return 1;
    }
    RECT client;
    GetClientRect(page, &client);
    FillRect(dc, &client, brush->Get());
    SetWindowLongPtrW(page, DWLP_MSGRESULT, 1);
    *answer = 1;
    return 1;
}
