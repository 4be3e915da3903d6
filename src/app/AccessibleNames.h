// What the main window's pictures and the Status page's gauge tell screen readers: the connection
// button is named by what a click on it does now, the signal picture by the level it shows, the
// gauge by the share of the limit it shows.
#pragma once

#include <windows.h>

#include "text/WString.h"
#include "ui/AccessibleControl.h"
#include "ui/StringLoader.h"

// The connection button's name (a string id) and whether a click does nothing now.
struct ConnectionButtonSpeech
{
    UINT nameId;
    int unavailable;
};

// For the state the button shows: with a device, the activation state it was drawn for and the
// picture item of MainPictures.h (a SIM that cannot connect shows the unavailable picture).
ConnectionButtonSpeech SpeakConnectionButton(int hasDevice, ULONG shownState, int pictureItem);
// "Signal strength N of 5" for a level picture, "No modem" for the no-device picture, empty while
// no picture is shown.
void SignalPictureName(StringLoader& strings, int signalItem, WString& name);

// The facts of the three kinds of control, from what they show.
void DescribeConnectionButton(StringLoader& strings, int hasDevice, ULONG shownState, int pictureItem,
                              AccessibleFacts& facts);
void DescribeSignalPicture(StringLoader& strings, int signalItem, AccessibleFacts& facts);
// A progress bar named "Data limit" whose value is the gauge's text: the share of the limit, the
// dash of a count not read yet, none while the gauge shows nothing.
void DescribeGauge(StringLoader& strings, const wchar_t* gaugeText, AccessibleFacts& facts);
