// The one modem the connect tests talk to: a Qualcomm modem on its home network, deactivated,
// with its PIN 1234; each test sets the delays it needs.
#pragma once

#include "support/ScenarioFile.h"

#include <string>

namespace connecttest {

const wchar_t MODEM[] = L"Modem1";
const wchar_t ICCID[] = L"89490200001234567890";
const wchar_t IMSI[] = L"262011234567890";

// The name of the profile Windows makes for the SIM's provisioned internet context.
inline std::wstring IccidProfileName()
{
    return std::wstring(L"!!##MBIMModemProvisionedContextInternetProfile##") + ICCID;
}

inline void WriteModem(const testsupport::ScenarioFile& scenario, long pinDelayMs, const std::wstring& connectDelayMs,
                       const std::wstring& disconnectDelayMs)
{
    scenario.AddReadyModem(MODEM);
    scenario.Set(MODEM, L"Provider", L"Veromark Mobile");
    scenario.Set(MODEM, L"IccId", ICCID);
    scenario.Set(MODEM, L"Imsi", IMSI);
    scenario.Set(MODEM, L"Pin", L"1234");
    scenario.Set(MODEM, L"PinDelayMs", pinDelayMs);
    scenario.Set(MODEM, L"ConnectDelayMs", connectDelayMs);
    scenario.Set(MODEM, L"DisconnectDelayMs", disconnectDelayMs);
}

}  // namespace connecttest
