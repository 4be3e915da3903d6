// What a control tells assistive technology (Microsoft Active Accessibility): the control answers
// WM_GETOBJECT for its client object with the system's own object for the window
// (CreateStdAccessibleObject) wrapped, so that name, role, state and value come from the program
// while everything else (location, focus, navigation) stays the system's.
#pragma once

#include <windows.h>

#include "text/WString.h"
#include "ui/WindowSubclass.h"

// The subclass tag of the accessibility answer, "a11y": one of its own, so that it chains with
// the subclass that draws the control.
const DWORD SUBCLASS_TAG_ACCESSIBLE = 0x61313179;

// What the program says of a control; what it leaves unset is the system's.
struct AccessibleFacts
{
    AccessibleFacts();

    LONG role;  // ROLE_SYSTEM_*; 0: the system's
    int hasName;
    WString name;
    int hasValue;
    WString value;  // an empty value is none
    DWORD statesAdded;
    DWORD statesRemoved;
};

// Fills `facts` for `control` as it is now; runs on the control's thread.
typedef void (*AccessibleDescriber)(HWND control, AccessibleFacts& facts, void* context);

class AccessibleControl
{
public:
    AccessibleControl();
    AccessibleControl(const AccessibleControl&) = delete;
    AccessibleControl& operator=(const AccessibleControl&) = delete;
    ~AccessibleControl();

    // 0 when the window is null or already answers for itself.
    int Attach(HWND control, AccessibleDescriber describer, void* context);
    void Detach();
    // Tells assistive technology what changed since the last call (or the attach): the name, the
    // value, the state, each as its own event on the client object.
    void Changed();
    // The facts as an object handed out would give them now.
    void Describe(AccessibleFacts& facts) const;

    HWND Window() const { return window; }
    bool IsAttached() const { return subclass.IsInstalled(); }

    // The message the handed-out objects send the control to learn its facts (lParam: the
    // AccessibleFacts to fill; the answer is 1 once filled).
    static UINT FactsMessage();

private:
    static int Callback(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result, void* self);
    int Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // The state the system's object gives with the program's changes.
    DWORD CurrentState(const AccessibleFacts& facts) const;

    TaggedSubclass<SUBCLASS_TAG_ACCESSIBLE> subclass;
    AccessibleDescriber describer;
    void* context;
    HWND window;
    WString lastName;
    WString lastValue;
    DWORD lastState;
};

// The describers of the program's plain kinds of control.
// A link: role link, named by its text, linked (and unavailable while disabled).
void DescribeLink(HWND control, AccessibleFacts& facts, void* context);
// The window's text as WM_GETTEXT gives it.
void ReadWindowText(HWND control, WString& text);
