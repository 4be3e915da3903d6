#include "ui/Fonts.h"

#include "core/DialogTemplate.h"

const wchar_t GAUGE_FACE_LIST[] = L"Arial;Segoe UI;Verdana;MS Sans Serif";
const wchar_t FITTED_TEXT_FACE_LIST[] = L"Segoe UI;Verdana;MS Sans Serif";
const wchar_t LAST_RESORT_FACE[] = L"Verdana";

int FaceInstalledOnScreen(const wchar_t* face) { return FontFaceInstalled(face, DEFAULT_CHARSET, nullptr); }

const wchar_t* ChooseFace(const wchar_t* list, WString& out, FaceInstalledTest installed)
{
    const wchar_t* cursor = list ? list : L"";
    while (*cursor) {
        const wchar_t* end = cursor;
        while (*end && *end != L';' && *end != L',')
            ++end;
        if (end > cursor && end - cursor < LF_FACESIZE) {
            wchar_t face[LF_FACESIZE];
            unsigned length = static_cast<unsigned>(end - cursor);
            for (unsigned i = 0; i < length; ++i)
                face[i] = cursor[i];
            face[length] = 0;
            if (installed(face)) {
                out.Assign(face);
                return out;
            }
        }
        cursor = *end ? end + 1 : end;
    }
    out.Assign(LAST_RESORT_FACE);
    return out;
}

HFONT MakeFont(GdiObject<HFONT>& holder, const wchar_t* face, int height, int bold)
{
    LOGFONTW description;
    ZeroMemory(&description, sizeof(description));
    description.lfHeight = height;
    description.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    description.lfCharSet = DEFAULT_CHARSET;
    description.lfQuality = DEFAULT_QUALITY;
    lstrcpynW(description.lfFaceName, face ? face : L"", LF_FACESIZE);
    holder.Reset(CreateFontIndirectW(&description));
    return holder.Get();
}
