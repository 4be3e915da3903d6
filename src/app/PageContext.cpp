#include "app/PageContext.h"

#include "ui/SolidBrush.h"

int HandlePageBackground(HWND window, UINT message, WPARAM wParam, SolidBrush* brush, INT_PTR* result)
{
    if (!brush || !brush->Get())
        return 0;
    if (message == WM_ERASEBKGND) {
        RECT client;
        GetClientRect(window, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, brush->Get());
        SetWindowLongPtrW(window, DWLP_MSGRESULT, 1);
        *result = 1;
        return 1;
    }
    if (message == WM_CTLCOLORSTATIC) {
        *result = reinterpret_cast<INT_PTR>(brush->ForStatic(reinterpret_cast<HDC>(wParam)));
        return 1;
    }
    return 0;
}
