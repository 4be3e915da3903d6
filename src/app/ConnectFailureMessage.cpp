#include "app/ConnectFailureMessage.h"

#include "ui/StringLoader.h"

namespace {

UINT ReasonString(ConnectFailureReason reason)
{
    switch (reason) {
    case CONNECT_FAILURE_NO_SERVICE:
        return IDS_CONNECT_NO_SERVICE;
    case CONNECT_FAILURE_NO_PROFILES:
        return IDS_CONNECT_NO_PROFILES;
    case CONNECT_FAILURE_OWN_PROFILE_MISSING:
        return IDS_CONNECT_OWN_PROFILE_MISSING;
    case CONNECT_FAILURE_MODEM_PROFILE_MISSING:
        return IDS_CONNECT_MODEM_PROFILE_MISSING;
    case CONNECT_FAILURE_REFUSED:
        return IDS_CONNECT_REFUSED;
    default:
        return IDS_CONNECT_NOT_CONNECTED;
    }
}

}  // namespace

int SystemErrorText(HRESULT status, WString& text)
{
    text = L"";
    // Win32 errors wrapped in an HRESULT are looked up by their own number.
    DWORD code = HRESULT_FACILITY(status) == FACILITY_WIN32 ? HRESULT_CODE(status) : static_cast<DWORD>(status);
    wchar_t buffer[512];
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buffer,
                                  sizeof(buffer) / sizeof(buffer[0]), nullptr);
    while (length > 0 && (buffer[length - 1] == L'\r' || buffer[length - 1] == L'\n' || buffer[length - 1] == L' '))
        --length;
    if (length == 0)
        return 0;
    text.Assign(buffer, length);
    return 1;
}

void FormatConnectFailure(const ConnectFailure& failure, StringLoader& strings, WString& text)
{
    UINT id = ReasonString(failure.reason);
    if (id == IDS_CONNECT_OWN_PROFILE_MISSING)
        text.Format(strings.Load(id), static_cast<const wchar_t*>(failure.profileName));
    else
        text = strings.Load(id);
    WString systemText;
    if (FAILED(failure.status) && SystemErrorText(failure.status, systemText)) {
        text += L"\r\n\r\n";
        text += systemText;
    }
}
