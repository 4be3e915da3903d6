#include "support/AccessibleReading.h"

#include <oleacc.h>

namespace testsupport {

namespace {

typedef HRESULT(WINAPI* AccessibleObjectFromWindowFunction)(HWND, DWORD, REFIID, void**);

const IID ACCESSIBLE_IID = {0x618736E0, 0x3C3D, 0x11CF, {0x81, 0x0C, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

std::wstring Take(BSTR text)
{
    std::wstring copy = text ? std::wstring(text, SysStringLen(text)) : std::wstring();
    SysFreeString(text);
    return copy;
}

// Plain ASCII for a failure message; other characters as '?'.
std::string Printable(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text)
        out += c >= 0x20 && c <= 0x7E ? static_cast<char>(c) : '?';
    return out;
}

}  // namespace

AccessibleReading ReadAccessible(HWND control)
{
    AccessibleReading reading;
    static HMODULE library = LoadLibraryW(L"oleacc.dll");
    AccessibleObjectFromWindowFunction fromWindow =
        library ? reinterpret_cast<AccessibleObjectFromWindowFunction>(
                      reinterpret_cast<void*>(GetProcAddress(library, "AccessibleObjectFromWindow")))
                : nullptr;
    if (!fromWindow)
        return reading;
    IAccessible* object = nullptr;
    reading.status = fromWindow(control, static_cast<DWORD>(OBJID_CLIENT), ACCESSIBLE_IID,
                                reinterpret_cast<void**>(&object));
    if (FAILED(reading.status) || !object)
        return reading;
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR text = nullptr;
    if (object->get_accName(self, &text) == S_OK)
        reading.name = Take(text);
    VARIANT answer;
    VariantInit(&answer);
    if (SUCCEEDED(object->get_accRole(self, &answer)) && answer.vt == VT_I4)
        reading.role = answer.lVal;
    VariantClear(&answer);
    if (SUCCEEDED(object->get_accState(self, &answer)) && answer.vt == VT_I4)
        reading.state = static_cast<DWORD>(answer.lVal);
    VariantClear(&answer);
    text = nullptr;
    if (object->get_accValue(self, &text) == S_OK && text) {
        reading.hasValue = true;
        reading.value = Take(text);
    } else
        SysFreeString(text);
    object->Release();
    return reading;
}

std::ostream& operator<<(std::ostream& out, const AccessibleReading& reading)
{
    out << "status 0x" << std::hex << static_cast<unsigned long>(reading.status) << " | \"" << Printable(reading.name)
        << "\" | role 0x" << reading.role << " | state 0x" << reading.state << std::dec;
    if (reading.hasValue)
        out << " | value \"" << Printable(reading.value) << "\"";
    return out;
}

}  // namespace testsupport
