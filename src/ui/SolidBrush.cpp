#include "ui/SolidBrush.h"

HBRUSH SolidBrush::Create(COLORREF newColor)
{
    Delete();
    color = newColor;
    brush = CreateSolidBrush(newColor);
    return brush;
}

HBRUSH SolidBrush::ForStatic(HDC dc)
{
    SetBkColor(dc, color);
    return brush;
}

void SolidBrush::Delete()
{
    if (brush)
        DeleteObject(brush);
    brush = nullptr;
}
