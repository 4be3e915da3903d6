// One interface over a combo box and a list box, for the pages that offer choices.
#pragma once

#include <windows.h>

#include "text/WString.h"

// What Attach is told the control is; any kind other than a combo box is a list box.
const int LIST_KIND_LIST_BOX = 0;
const int LIST_KIND_COMBO_BOX = 1;

class ListControl
{
public:
    ListControl() : kind(LIST_KIND_LIST_BOX), redrawDepth(0), window(nullptr) {}
    virtual ~ListControl() {}

    void Attach(HWND control, int controlKind);
    HWND Window() const { return window; }

    // Adds the text with `data` attached; the new index goes to `index` when given. 0 when the
    // control reports an error or has no room, and then no data is attached.
    virtual int AddItem(const wchar_t* text, LPARAM data, int* index = nullptr);
    // Combo box: the item's data and text. List box: the item's data only.
    virtual void GetItem(int index, WString* textOut, LPARAM* data);
    // The selected item as GetItem gives it, and its index; 0 when nothing is selected.
    int GetSelection(int* index, WString* textOut, LPARAM* data);
    int Select(int index);
    // Selects the first item that begins with `text`, letter case ignored; 1 when one was found.
    int SelectString(const wchar_t* text);
    // The control's own text (at most 259 characters); its length.
    int GetText(WString& out);

    // Nested: redrawing stays off until the outermost EndUpdate, which repaints at once.
    void BeginUpdate();
    void EndUpdate();
    int RedrawDepth() const { return redrawDepth; }

private:
    bool IsCombo() const { return kind == LIST_KIND_COMBO_BOX; }

    int kind;
    int redrawDepth;
    HWND window;
};
