// Reads the font fields of dialog template bytes, for checking what the font rule wrote.
#pragma once

#include <windows.h>
#include <string>
#include <vector>

struct TemplateFont
{
    bool valid = false;
    bool extended = false;
    DWORD style = 0;
    WORD points = 0;
    std::wstring face;
    size_t itemsOffset = 0;  // first item: 4-byte boundary after the face name
};

inline WORD WordAt(const std::vector<BYTE>& bytes, size_t offset)
{
    return static_cast<WORD>(bytes[offset] | (bytes[offset + 1] << 8));
}

inline TemplateFont ReadTemplateFont(const std::vector<BYTE>& bytes)
{
    TemplateFont font;
    if (bytes.size() < 18)
        return font;
    font.extended = WordAt(bytes, 2) == 0xFFFF;
    size_t offset = font.extended ? 26 : 18;
    size_t styleAt = font.extended ? 12 : 0;
    font.style = WordAt(bytes, styleAt) | (static_cast<DWORD>(WordAt(bytes, styleAt + 2)) << 16);
    for (int field = 0; field < 3; ++field) {
        if (WordAt(bytes, offset) == 0xFFFF) {
            offset += 4;
        } else {
            while (WordAt(bytes, offset) != 0)
                offset += 2;
            offset += 2;
        }
    }
    if (!(font.style & DS_SETFONT))
        return font;
    font.points = WordAt(bytes, offset);
    offset += font.extended ? 6 : 2;
    while (WordAt(bytes, offset) != 0) {
        font.face += static_cast<wchar_t>(WordAt(bytes, offset));
        offset += 2;
    }
    offset += 2;
    font.itemsOffset = (offset + 3) & ~static_cast<size_t>(3);
    font.valid = true;
    return font;
}

// The bytes of a resource of this test program.
inline std::vector<BYTE> ResourceBytes(LPCWSTR type, int id, LANGID language)
{
    HMODULE self = GetModuleHandleW(nullptr);
    HRSRC found = FindResourceExW(self, type, MAKEINTRESOURCEW(id), language);
    if (!found)
        return std::vector<BYTE>();
    const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(self, found)));
    return std::vector<BYTE>(data, data + SizeofResource(self, found));
}
