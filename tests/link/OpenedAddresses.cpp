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
    HANDLE file = CreateFileW(OpenedFile().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::wstring();
    std::vector<char> bytes(65536);
    DWORD read = 0;
    ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    CloseHandle(file);
    return std::wstring(bytes.begin(), bytes.begin() + read);
}

}  // namespace

void ForgetOpenedAddresses() { DeleteFileW(OpenedFile().c_str()); }

std::wstring OpenedAddresses(DWORD waitMs)
{
    std::wstring text;
    WaitUntil(
        [&] {
            text = ReadOpened();
            return !text.empty() && text.back() == L'\n';
        },
        waitMs, 50);
    return text;
}

}  // namespace testsupport
