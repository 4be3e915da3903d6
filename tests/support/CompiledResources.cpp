#include "support/CompiledResources.h"

// The build's version numbers (made from cmake/version.cmake).
#include "ProductVersion.h"

#include <cwchar>
#include <cwctype>

namespace testsupport {

namespace {

// The bytes of one resource, empty when there is none.
std::vector<BYTE> ResourceData(HMODULE module, LPCWSTR type, int id, LANGID language)
{
    HRSRC found = module ? FindResourceExW(module, type, MAKEINTRESOURCEW(id), language) : nullptr;
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const BYTE* data = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
    if (!data)
        return {};
    return std::vector<BYTE>(data, data + SizeofResource(module, found));
}

// Reads little-endian fields of template bytes in order; `ok` turns false past the end.
class TemplateReader
{
public:
    explicit TemplateReader(const std::vector<BYTE>& bytes) : bytes(bytes) {}

    WORD Word()
    {
        if (offset + 2 > bytes.size()) {
            ok = false;
            offset = bytes.size();
            return 0;
        }
        WORD value = static_cast<WORD>(bytes[offset] | (bytes[offset + 1] << 8));
        offset += 2;
        return value;
    }
    DWORD Dword()
    {
        DWORD low = Word();
        return low | (static_cast<DWORD>(Word()) << 16);
    }
    short Short() { return static_cast<short>(Word()); }
    BYTE Byte()
    {
        if (offset >= bytes.size()) {
            ok = false;
            return 0;
        }
        return bytes[offset++];
    }
    std::wstring String()
    {
        std::wstring text;
        while (ok) {
            WORD c = Word();
            if (!c)
                break;
            text += static_cast<wchar_t>(c);
        }
        return text;
    }
    // A name or an ordinal (0xFFFF then the number); the ordinal comes back in `ordinal`.
    std::wstring NameOrOrdinal(WORD* ordinal)
    {
        *ordinal = 0;
        size_t at = offset;
        if (Word() == 0xFFFF) {
            *ordinal = Word();
            return std::wstring();
        }
        offset = at;
        return String();
    }
    void AlignToDword() { offset = (offset + 3) & ~static_cast<size_t>(3); }

    bool ok = true;

private:
    const std::vector<BYTE>& bytes;
    size_t offset = 0;
};

std::wstring PredefinedClassName(WORD ordinal)
{
    switch (ordinal) {
    case 0x0080:
        return L"Button";
    case 0x0081:
        return L"Edit";
    case 0x0082:
        return L"Static";
    case 0x0083:
        return L"ListBox";
    case 0x0084:
        return L"ScrollBar";
    case 0x0085:
        return L"ComboBox";
    default:
        return L"#" + std::to_wstring(ordinal);
    }
}

}  // namespace

DialogTemplateInfo ReadDialogTemplate(HMODULE module, int id, LANGID language)
{
    DialogTemplateInfo dialog;
    std::vector<BYTE> bytes = ResourceData(module, RT_DIALOG, id, language);
    TemplateReader in(bytes);
    if (in.Word() != 1 || in.Word() != 0xFFFF)
        return dialog;
    in.Dword();  // help id
    in.Dword();  // extended style
    dialog.style = in.Dword();
    WORD count = in.Word();
    in.Short();
    in.Short();
    dialog.cx = in.Short();
    dialog.cy = in.Short();
    WORD ordinal = 0;
    in.NameOrOrdinal(&ordinal);  // menu
    in.NameOrOrdinal(&ordinal);  // window class
    dialog.caption = in.String();
    if (dialog.style & (DS_SETFONT | DS_SHELLFONT)) {
        dialog.points = in.Word();
        in.Word();  // weight
        in.Byte();  // italic
        in.Byte();  // character set
        dialog.face = in.String();
    }
    for (WORD i = 0; i < count && in.ok; ++i) {
        in.AlignToDword();
        TemplateControl control;
        in.Dword();  // help id
        control.exStyle = in.Dword();
        control.style = in.Dword();
        control.x = in.Short();
        control.y = in.Short();
        control.cx = in.Short();
        control.cy = in.Short();
        control.id = static_cast<int>(in.Dword());
        control.className = in.NameOrOrdinal(&ordinal);
        if (ordinal)
            control.className = PredefinedClassName(ordinal);
        control.text = in.NameOrOrdinal(&ordinal);
        WORD extra = in.Word();
        for (WORD b = 0; b < extra; ++b)
            in.Byte();
        dialog.controls.push_back(control);
    }
    dialog.valid = in.ok && dialog.controls.size() == count;
    return dialog;
}

const TemplateControl* FindControl(const DialogTemplateInfo& dialog, int id)
{
    for (const TemplateControl& control : dialog.controls)
        if (control.id == id)
            return &control;
    return nullptr;
}

bool SameClassName(const std::wstring& a, const std::wstring& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::towlower(a[i]) != std::towlower(b[i]))
            return false;
    return true;
}

std::map<UINT, std::wstring> ReadStringTable(HMODULE module, LANGID language)
{
    // Block n holds the ids (n - 1) * 16 to n * 16 - 1, each a length and that many code units.
    std::map<UINT, std::wstring> table;
    for (int block = 1; block <= 4096; ++block) {
        std::vector<BYTE> bytes = ResourceData(module, RT_STRING, block, language);
        TemplateReader in(bytes);
        for (UINT entry = 0; entry < 16 && !bytes.empty(); ++entry) {
            WORD length = in.Word();
            std::wstring text;
            for (WORD c = 0; c < length; ++c)
                text += static_cast<wchar_t>(in.Word());
            if (in.ok && length)
                table[static_cast<UINT>((block - 1) * 16) + entry] = text;
        }
    }
    return table;
}

std::wstring ProductVersionText() { return L"" PRODUCT_VERSION_TEXT; }

void ProductVersionNumbers(unsigned* major, unsigned* minor)
{
    *major = 1;
    *minor = 1;
    std::swscanf(ProductVersionText().c_str(), L"%u.%u", major, minor);
}

std::wstring ProductWindowTitle()
{
    unsigned major = 0, minor = 0;
    ProductVersionNumbers(&major, &minor);
    wchar_t title[64];
    std::swprintf(title, 64, L"Veromark 4G Utility [%u.%02u]", major, minor);
    return title;
}

void ProductFileVersion(WORD numbers[4])
{
    const WORD built[] = {PRODUCT_FILE_VERSION_NUMBERS};
    for (int i = 0; i < 4; ++i)
        numbers[i] = built[i];
}

}  // namespace testsupport
