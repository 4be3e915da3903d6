#include "support/ReportServer.h"

#include <stdlib.h>
#include <vector>

#include "support/WineApp.h"

namespace testsupport {

namespace {

std::wstring StateFolder() { return BuildDirPath() + L"\\sim\\report"; }

std::wstring Widen(const char* text) { return std::wstring(text, text + strlen(text)); }

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

std::string AnsiText(const std::wstring& text)
{
    if (text.empty())
        return std::string();
    std::string out(text.size() * 2 + 4, '\0');
    int length = WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), &out[0],
                                     static_cast<int>(out.size()), nullptr, nullptr);
    out.resize(length > 0 ? length : 0);
    return out;
}

std::string Utf8Text(const std::wstring& text)
{
    if (text.empty())
        return std::string();
    std::string out(text.size() * 3 + 4, '\0');
    int length = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &out[0],
                                     static_cast<int>(out.size()), nullptr, nullptr);
    out.resize(length > 0 ? length : 0);
    return out;
}

unsigned short ReportServerPort(const wchar_t* mode)
{
    std::wstring ini = StateFolder() + L"\\ports.ini";
    return static_cast<unsigned short>(GetPrivateProfileIntW(L"Ports", mode, 0, ini.c_str()));
}

std::string StoredReport::Field(const char* name) const { return ReadWholeFile(folder + L"\\field." + Widen(name)); }
std::string StoredReport::FieldCharset(const char* name) const
{
    return ReadWholeFile(folder + L"\\field." + Widen(name) + L".charset");
}
std::string StoredReport::FieldText(const char* name) const
{
    return ReadWholeFile(folder + L"\\field." + Widen(name) + L".text");
}
std::string StoredReport::File(const char* name) const { return ReadWholeFile(folder + L"\\file." + Widen(name)); }
std::string StoredReport::FileName(const char* name) const
{
    return ReadWholeFile(folder + L"\\file." + Widen(name) + L".name");
}
std::string StoredReport::FileType(const char* name) const
{
    return ReadWholeFile(folder + L"\\file." + Widen(name) + L".type");
}
bool StoredReport::HasField(const char* name) const { return Exists(folder + L"\\field." + Widen(name)); }
bool StoredReport::HasFile(const char* name) const { return Exists(folder + L"\\file." + Widen(name)); }
std::string StoredReport::Body() const { return ReadWholeFile(folder + L"\\body.bin"); }
std::string StoredReport::Request() const { return ReadWholeFile(folder + L"\\request.txt"); }
std::string StoredReport::Record() const { return ReadWholeFile(folder + L"\\record.txt"); }

StoredReport ReportNumber(unsigned number)
{
    wchar_t name[16];
    wsprintfW(name, L"%06u", number);
    StoredReport report;
    std::wstring folder = StateFolder() + L"\\reports\\" + name;
    if (Exists(folder + L"\\record.txt"))
        report.folder = folder;
    return report;
}

unsigned LastReportNumber()
{
    unsigned last = 0;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((StateFolder() + L"\\reports\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    do {
        unsigned number = static_cast<unsigned>(wcstoul(found.cFileName, nullptr, 10));
        if (number > last)
            last = number;
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return last;
}

StoredReport WaitForReportWithField(const char* name, const std::string& value, DWORD timeoutMs)
{
    StoredReport match;
    WaitUntil(
        [&]() {
            for (unsigned number = LastReportNumber(); number > 0; --number) {
                StoredReport report = ReportNumber(number);
                if (!report.folder.empty() && report.HasField(name) && report.Field(name) == value) {
                    match = report;
                    return true;
                }
            }
            return false;
        },
        timeoutMs, 100);
    return match;
}

}  // namespace testsupport
