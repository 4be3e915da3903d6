#include "app/AccessibleNames.h"

#include <oleacc.h>

#include "app/MainPictures.h"
#include "mbn/MbnApi.h"
#include "resource.h"

namespace {

// Into a buffer of its own: the facts are asked for while the window may be using the loader's.
void LoadInto(StringLoader& strings, UINT id, WString& out)
{
    wchar_t text[STRING_BUFFER_LENGTH];
    out.Assign(strings.Load(id, text));
}

}  // namespace

ConnectionButtonSpeech SpeakConnectionButton(int hasDevice, ULONG shownState, int pictureItem)
{
    ConnectionButtonSpeech speech = {IDS_BUTTON_CONNECT, 1};
    if (!hasDevice)
        return speech;
    switch (pictureItem) {
    case CONNECTION_ITEM_CONNECTED:
        speech.nameId = IDS_BUTTON_DISCONNECT;
        speech.unavailable = 0;
        break;
    case CONNECTION_ITEM_DISCONNECTED:
        speech.unavailable = 0;
        break;
    case CONNECTION_ITEM_DISCONNECTING:
        // A click waits for the disconnect to end.
        speech.nameId = IDS_BUTTON_DISCONNECTING;
        break;
    default:
        // The unavailable picture: a connection being made, a SIM that cannot connect, or a state
        // the service does not name, which a click tries to connect.
        if (shownState == MBN_ACTIVATION_STATE_ACTIVATING)
            speech.nameId = IDS_BUTTON_CONNECTING;
        else if (shownState == MBN_ACTIVATION_STATE_NONE)
            speech.unavailable = 0;
        break;
    }
    return speech;
}

void SignalPictureName(StringLoader& strings, int signalItem, WString& name)
{
    name.Assign(L"");
    if (signalItem == SIGNAL_ITEM_NO_DEVICE)
        LoadInto(strings, IDS_NO_MODEM, name);
    else if (signalItem >= 0 && signalItem < SIGNAL_LEVEL_COUNT) {
        WString format;
        LoadInto(strings, IDS_SIGNAL_STRENGTH, format);
        name.Format(format, static_cast<unsigned>(signalItem));
    }
}

void DescribeConnectionButton(StringLoader& strings, int hasDevice, ULONG shownState, int pictureItem,
                              AccessibleFacts& facts)
{
    ConnectionButtonSpeech speech = SpeakConnectionButton(hasDevice, shownState, pictureItem);
    facts.role = ROLE_SYSTEM_PUSHBUTTON;
    facts.hasName = 1;
    LoadInto(strings, speech.nameId, facts.name);
    if (speech.unavailable)
        facts.statesAdded |= STATE_SYSTEM_UNAVAILABLE;
}

void DescribeSignalPicture(StringLoader& strings, int signalItem, AccessibleFacts& facts)
{
    facts.role = ROLE_SYSTEM_GRAPHIC;
    facts.hasName = 1;
    SignalPictureName(strings, signalItem, facts.name);
}

void DescribeGauge(StringLoader& strings, const wchar_t* gaugeText, AccessibleFacts& facts)
{
    facts.role = ROLE_SYSTEM_PROGRESSBAR;
    facts.hasName = 1;
    LoadInto(strings, IDS_DATA_LIMIT, facts.name);
    facts.hasValue = 1;
    facts.value.Assign(gaugeText ? gaugeText : L"");
}
