#include "core/DialogTemplate.h"

#include <stdlib.h>
#include <string.h>

#include "core/ResourceLookup.h"
#include "platform/Handles.h"

namespace {

// The leading part of NONCLIENTMETRICSW that every Windows version since 2000 accepts.
const UINT NONCLIENT_METRICS_SIZE = 500;
const WORD SHELL_DLG_POINTS = 8;
const unsigned MAX_FACE = 64;

WORD Read16(const BYTE* bytes, DWORD offset)
{
    WORD value;
    memcpy(&value, bytes + offset, sizeof(value));
    return value;
}

DWORD Read32(const BYTE* bytes, DWORD offset)
{
    DWORD value;
    memcpy(&value, bytes + offset, sizeof(value));
    return value;
}

DWORD AlignTo4(DWORD offset) { return (offset + 3) & ~static_cast<DWORD>(3); }

// Length in code units (without the terminator) of the NUL-terminated string at `offset`; -1 when
// it is not terminated inside the template.
int StringLength(const BYTE* bytes, DWORD size, DWORD offset)
{
    int length = 0;
    for (DWORD at = offset; at + 2 <= size; at += 2, ++length) {
        if (Read16(bytes, at) == 0)
            return length;
    }
    return -1;
}

// Steps over a menu, class or caption field: 0xFFFF and an ordinal, or a string. 0 when malformed.
int SkipVariableField(const BYTE* bytes, DWORD size, DWORD& offset)
{
    if (offset + 2 > size)
        return 0;
    if (Read16(bytes, offset) == 0xFFFF) {
        offset += 4;
        return offset <= size;
    }
    int length = StringLength(bytes, size, offset);
    if (length < 0)
        return 0;
    offset += (length + 1) * 2;
    return 1;
}

bool IsReplaceableFace(const wchar_t* face)
{
    return wcscmp(face, L"MS Sans Serif") == 0 || wcscmp(face, L"MS Shell Dlg") == 0 || wcscmp(face, L"System") == 0;
}

bool IsKnownMessageFace(const wchar_t* face)
{
    return wcscmp(face, L"MS Sans Serif") == 0 || wcscmp(face, L"Tahoma") == 0 || wcscmp(face, L"Segoe UI") == 0;
}

int CALLBACK NoteFirstFont(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found)
{
    *reinterpret_cast<int*>(found) = 1;
    return 0;  // one is enough
}

}  // namespace

int FontFaceInstalled(const wchar_t* face, BYTE charset, HDC dc)
{
    if (!face)
        return 0;
    LOGFONTW wanted = {};
    wanted.lfCharSet = charset;
    lstrcpynW(wanted.lfFaceName, face, LF_FACESIZE);
    int found = 0;
    if (dc) {
        EnumFontFamiliesExW(dc, &wanted, NoteFirstFont, reinterpret_cast<LPARAM>(&found), 0);
    } else {
        WindowDC screen(nullptr);
        if (screen)
            EnumFontFamiliesExW(screen.Get(), &wanted, NoteFirstFont, reinterpret_cast<LPARAM>(&found), 0);
    }
    return found;
}

int SystemFontEnvironment::MessageFont(LOGFONTW& font)
{
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = NONCLIENT_METRICS_SIZE;
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, NONCLIENT_METRICS_SIZE, &metrics, 0))
        return 0;
    font = metrics.lfMessageFont;
    return 1;
}

int SystemFontEnvironment::ScreenPixelsPerInchY()
{
    WindowDC screen(nullptr);
    return screen ? GetDeviceCaps(screen.Get(), LOGPIXELSY) : 96;
}

int SystemFontEnvironment::FaceInstalled(const wchar_t* face)
{
    return FontFaceInstalled(face, DEFAULT_CHARSET, nullptr);
}

DLGTEMPLATE* RewriteTemplateFont(const void* data, DWORD size, int option, FontEnvironment& environment, DWORD* newSize)
{
    const BYTE* bytes = static_cast<const BYTE*>(data);
    if (!bytes || size < 18)
        return nullptr;

    // 1. Find the font fields behind the header and the menu, class and caption fields.
    const bool extended = Read16(bytes, 2) == 0xFFFF;
    DWORD offset = extended ? 26 : 18;
    if (offset > size)
        return nullptr;
    const DWORD style = extended ? Read32(bytes, 12) : Read32(bytes, 0);
    for (int field = 0; field < 3; ++field) {
        if (!SkipVariableField(bytes, size, offset))
            return nullptr;
    }
    if (!(style & DS_SETFONT))
        return nullptr;
    const DWORD pointOffset = extended ? offset : ((offset + 1) & ~static_cast<DWORD>(1));
    const DWORD faceOffset = pointOffset + (extended ? 6 : 2);
    if (faceOffset > size)
        return nullptr;
    const int oldLength = StringLength(bytes, size, faceOffset);
    if (oldLength < 0 || static_cast<unsigned>(oldLength) >= MAX_FACE)
        return nullptr;
    wchar_t oldFace[MAX_FACE];
    memcpy(oldFace, bytes + faceOffset, oldLength * sizeof(wchar_t));
    oldFace[oldLength] = 0;

    // 2. Only the old bitmap faces are replaced.
    if (!IsReplaceableFace(oldFace))
        return nullptr;

    // 3., 4. The message font decides.
    LOGFONTW messageFont = {};
    if (!environment.MessageFont(messageFont))
        return nullptr;
    messageFont.lfFaceName[LF_FACESIZE - 1] = 0;
    if (!IsKnownMessageFace(messageFont.lfFaceName))
        return nullptr;

    // 5., 6. The new face and size.
    const wchar_t* newFace;
    int newPoints = SHELL_DLG_POINTS;
    if ((option & TEMPLATE_SEGOE_TO_SHELL_DLG) && wcscmp(messageFont.lfFaceName, L"Segoe UI") == 0 &&
        environment.FaceInstalled(L"MS Shell Dlg 2")) {
        newFace = L"MS Shell Dlg 2";
    } else if (environment.FaceInstalled(messageFont.lfFaceName)) {
        newFace = messageFont.lfFaceName;
        newPoints = MulDiv(-messageFont.lfHeight, 72, environment.ScreenPixelsPerInchY());
    } else {
        newFace = environment.FaceInstalled(L"MS Shell Dlg 2") ? L"MS Shell Dlg 2" : L"MS Shell Dlg";
    }

    // 7. Rebuild: header as it was, the new face, then the items at the next 4-byte boundary.
    const int newLength = lstrlenW(newFace);
    const int allocation = (newLength - oldLength) * 2 + static_cast<int>(size) + 4;
    BYTE* rebuilt = static_cast<BYTE*>(calloc(allocation, 1));
    if (!rebuilt)
        return nullptr;
    memcpy(rebuilt, bytes, faceOffset);
    memcpy(rebuilt + faceOffset, newFace, (newLength + 1) * sizeof(wchar_t));
    const DWORD oldItems = AlignTo4(faceOffset + (oldLength + 1) * 2);
    const DWORD newItems = AlignTo4(faceOffset + (newLength + 1) * 2);
    const DWORD rest = size > oldItems ? size - oldItems : 0;
    memcpy(rebuilt + newItems, bytes + oldItems, rest);
    const WORD points = static_cast<WORD>(newPoints);
    memcpy(rebuilt + pointOffset, &points, sizeof(points));
    if (newSize)
        *newSize = newItems + rest;
    return reinterpret_cast<DLGTEMPLATE*>(rebuilt);
}

DLGTEMPLATE* LoadDialogTemplate(HINSTANCE instance, int templateId, LANGID language, int option)
{
    DWORD size = 0;
    const void* bytes = FindLocalizedResource(instance, RT_DIALOG, MAKEINTRESOURCEW(templateId), language, &size);
    if (!bytes)
        return nullptr;
    SystemFontEnvironment system;
    return RewriteTemplateFont(bytes, size, option, system, nullptr);
}

void FreeDialogTemplate(DLGTEMPLATE* dialogTemplate) { free(dialogTemplate); }
