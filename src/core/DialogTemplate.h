// Loading of dialog templates with the font rule that makes templates authored with
// "MS Sans Serif" 8 use the system's message font.
#pragma once

#include <windows.h>

// 1 when the device context (the screen's when null) has a font of family `face` in `charset`.
int FontFaceInstalled(const wchar_t* face, BYTE charset, HDC dc);

// What the font rule asks of the system; tests give their own answers.
class FontEnvironment
{
public:
    virtual ~FontEnvironment() {}
    // The non-client message font; 0 when the system cannot tell.
    virtual int MessageFont(LOGFONTW& font) = 0;
    virtual int ScreenPixelsPerInchY() = 0;
    virtual int FaceInstalled(const wchar_t* face) = 0;
};

// The real system: SPI_GETNONCLIENTMETRICS, the screen's LOGPIXELSY and FontFaceInstalled.
class SystemFontEnvironment : public FontEnvironment
{
public:
    int MessageFont(LOGFONTW& font) override;
    int ScreenPixelsPerInchY() override;
    int FaceInstalled(const wchar_t* face) override;
};

// Template option: a "Segoe UI" message font becomes "MS Shell Dlg 2" 8 where that face exists.
const int TEMPLATE_SEGOE_TO_SHELL_DLG = 1;

// The template (extended or classic) with its font replaced, newly allocated (free it with
// FreeDialogTemplate), and its size in `newSize` when given; null when the rule leaves the template
// as it is (no DS_SETFONT, another face, unknown message font, malformed bytes, no memory).
DLGTEMPLATE* RewriteTemplateFont(const void* bytes, DWORD size, int option, FontEnvironment& environment,
                                 DWORD* newSize);

// Dialog resource `templateId` of `instance` found for `language` with the resource fallback and
// rewritten by the font rule; null when it is missing or stays unchanged.
DLGTEMPLATE* LoadDialogTemplate(HINSTANCE instance, int templateId, LANGID language, int option);

void FreeDialogTemplate(DLGTEMPLATE* dialogTemplate);
