// What the tests' stand-in for the desktop's opener was asked to open (see support/fakebin).
#pragma once

#include <windows.h>
#include <string>

namespace testsupport {

void ForgetOpenedAddresses();
// The addresses opened since the last ForgetOpenedAddresses, one a line, once one arrived or
// `waitMs` passed; empty when none.
std::wstring OpenedAddresses(DWORD waitMs);

}  // namespace testsupport
