// What a screen reader reads of a control: its client object got with AccessibleObjectFromWindow
// (which sends the control WM_GETOBJECT, in this process or another), and that object's name,
// role, state and value for the control itself.
#pragma once

#include <windows.h>
#include <ostream>
#include <string>

namespace testsupport {

struct AccessibleReading
{
    HRESULT status = E_FAIL;  // of AccessibleObjectFromWindow
    std::wstring name;
    LONG role = 0;
    DWORD state = 0;
    bool hasValue = false;
    std::wstring value;
};

// COM must be initialised on the calling thread.
AccessibleReading ReadAccessible(HWND control);

// "name | role 0x2b | state 0x1 | value 42%", for failure messages.
std::ostream& operator<<(std::ostream& out, const AccessibleReading& reading);

}  // namespace testsupport
