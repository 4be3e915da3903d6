// The problem report server stand-in (sim/report), started by the harness on loopback ports:
// where it listens in each mode and what it stored of each report.
#pragma once

#include <windows.h>
#include <string>

namespace testsupport {

// The port of a mode ("normal", "error", "slow", "silent", "down": nothing listens); 0 when the
// stand-in is not running.
unsigned short ReportServerPort(const wchar_t* mode);

// One report as the server's form parser saw it.
struct StoredReport
{
    std::wstring folder;                        // Windows path of the report's folder; empty when none
    std::string Field(const char* name) const;  // the field's value bytes
    // A field whose part named its character set: that set ("utf-8") and the text the parser
    // decoded with it (in UTF-8); both empty for a field that named none.
    std::string FieldCharset(const char* name) const;
    std::string FieldText(const char* name) const;
    std::string File(const char* name) const;      // the file's content bytes
    std::string FileName(const char* name) const;  // as the parser decoded it (UTF-8)
    std::string FileType(const char* name) const;
    bool HasField(const char* name) const;
    bool HasFile(const char* name) const;
    std::string Body() const;     // the request body as received
    std::string Request() const;  // request line and headers
    std::string Record() const;   // the server's summary, one line per field and file
};

// Report number `number` (the server answers "OK <number>"); empty folder when it is not there.
StoredReport ReportNumber(unsigned number);
// The newest report whose field `name` holds `value`, waiting up to `timeoutMs` for it.
StoredReport WaitForReportWithField(const char* name, const std::string& value, DWORD timeoutMs);
// The highest report number so far.
unsigned LastReportNumber();

// The text in the ANSI code page, as the program sends its form fields.
std::string AnsiText(const std::wstring& text);
// The text in UTF-8.
std::string Utf8Text(const std::wstring& text);

}  // namespace testsupport
