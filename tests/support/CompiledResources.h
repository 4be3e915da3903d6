// What the compiled resources of a module hold, read from the resource data itself (a module
// loaded as data, the program's or a test's), and the version numbers the build gave the program.
// Plain Win32: no product library needed.
#pragma once

#include <windows.h>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

// Every resource of the program is stored under this language.
const LANGID PRODUCT_RESOURCE_LANGUAGE = MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN);

// One control of an extended dialog template, as the resource compiler stored it.
struct TemplateControl
{
    int id = 0;
    // As stored: a predefined class's ordinal becomes its name ("Static"); a name may be stored
    // in capitals ("STATIC"), which names the same class.
    std::wstring className;
    std::wstring text;
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;  // dialog units
};

struct DialogTemplateInfo
{
    bool valid = false;
    DWORD style = 0;
    short cx = 0, cy = 0;
    std::wstring caption;
    WORD points = 0;
    std::wstring face;
    std::vector<TemplateControl> controls;
};

// Template `id` of `module` under `language` (extended templates only; invalid otherwise).
DialogTemplateInfo ReadDialogTemplate(HMODULE module, int id, LANGID language = PRODUCT_RESOURCE_LANGUAGE);
// The control `id` of a template; null when it has none.
const TemplateControl* FindControl(const DialogTemplateInfo& dialog, int id);

// Whether two window class names name the same class (they are compared without letter case).
bool SameClassName(const std::wstring& a, const std::wstring& b);

// Every entry of `module`'s string table under `language`, read from the blocks themselves (not
// through the program's string loader): id -> text, empty entries left out.
std::map<UINT, std::wstring> ReadStringTable(HMODULE module, LANGID language = PRODUCT_RESOURCE_LANGUAGE);

// The build's "FileVersion" text (cmake/version.cmake), its major and minor numbers, and the
// program's window title made of them: its name and "[%u.%02u]".
std::wstring ProductVersionText();
void ProductVersionNumbers(unsigned* major, unsigned* minor);
std::wstring ProductWindowTitle();
// The build's fixed file version, most significant number first (1.0.4.1 is {1, 0, 4, 1}).
void ProductFileVersion(WORD numbers[4]);

}  // namespace testsupport
