// Face choice by preference list, and the one plain way the library makes a font.
#pragma once

#include <windows.h>

#include "platform/Handles.h"
#include "text/WString.h"

// Preference lists: faces separated by ';' (',' accepted too).
extern const wchar_t GAUGE_FACE_LIST[];        // "Arial;Segoe UI;Verdana;MS Sans Serif"
extern const wchar_t FITTED_TEXT_FACE_LIST[];  // "Segoe UI;Verdana;MS Sans Serif"
extern const wchar_t LAST_RESORT_FACE[];       // "Verdana"

// Answers whether a face is installed; the real one asks the screen for the default charset.
typedef int (*FaceInstalledTest)(const wchar_t* face);
int FaceInstalledOnScreen(const wchar_t* face);

// The first face of `list` that is installed, "Verdana" when none is. Returns out's text.
const wchar_t* ChooseFace(const wchar_t* list, WString& out, FaceInstalledTest installed = FaceInstalledOnScreen);

// A font of the face and height (negative: character height), weight 700 when bold, else 400.
// Replaces and deletes the font that `holder` had; returns the new one (null on failure).
HFONT MakeFont(GdiObject<HFONT>& holder, const wchar_t* face, int height, int bold);
