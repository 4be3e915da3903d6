#include "ui/FocusCues.h"

int FocusCuesHiddenAfter(int hidden, WPARAM wParam, LRESULT systemState)
{
    if (!(HIWORD(wParam) & UISF_HIDEFOCUS))
        return hidden;
    switch (LOWORD(wParam)) {
    case UIS_SET:
        return 1;
    case UIS_CLEAR:
        return 0;
    default:
        return (systemState & UISF_HIDEFOCUS) ? 1 : 0;
    }
}
