#include "ui/SolidBrush.h"

HBRUSH SolidBrush::Create(COLORREF newColor)
{
    Delete();
    color = newColor;
    brush.Reset(CreateSolidBrush(newColor));
    return brush.Get();
}

HBRUSH SolidBrush::ForStatic(HDC dc)
{
    SetBkColor(dc, color);
    return brush.Get();
}

void SolidBrush::Delete() { brush.Reset(); }
