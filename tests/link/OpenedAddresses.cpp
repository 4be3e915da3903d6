#include "link/OpenedAddresses.h"

#include <vector>

#include "support/WineApp.h"

namespace testsupport {

namespace {

// Each lane of tools/test has a file of its own (support/fakebin/xdg-open).
std::wstring OpenedFile()
{
    std::wstring lane = Environment(L"VEROMARK_OPENED_FILE");
    return lane.empty() ? BuildDirPath() + L"\\fakebin\\opened.txt" : lane;
}

std::wstring ReadOpened()
{
    std::string bytes = ReadWholeFile(OpenedFile());
    return std::wstring(bytes.begin(), bytes.end());
}

}  // namespace

void ForgetOpenedAddresses() { DeleteFileW(OpenedFile().c_str()); }

std::wstring OpenedAddresses(DWORD waitMs)
{
    std::wstring text;
    WaitUntil(
        [&] {
            text = ReadOpened();
            // The newline ends a finished record; stopping at any text could return half an
            // address.
            return !text.empty() && text.back() == L'\n';
        },
        waitMs, 50);
    return text;
}

}  // namespace testsupport
