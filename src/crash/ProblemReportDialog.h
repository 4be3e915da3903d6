// The "has stopped working" window shown after a crash: names the program, points to the maker's
// web site, lists the report files, takes a description and an e-mail address, and sends the
// report when the user asks, staying open until the outcome is known.
#pragma once

#include <windows.h>

#include "core/DialogBase.h"
#include "crash/ProblemReport.h"
#include "ui/FittedTextStatic.h"
#include "ui/SolidBrush.h"
#include "ui/SysLinkWrapper.h"
#include "ui/ThemedSeparator.h"

// Controls of the window.
enum : int
{
    IDC_REPORT_SEND = 1000,
    IDC_REPORT_DONT_SEND = 1001,
    IDC_REPORT_ICON = 1003,
    IDC_REPORT_DESCRIPTION = 1004,
    IDC_REPORT_EMAIL = 1005,
    IDC_REPORT_TITLE = 1006,
    IDC_REPORT_FILE_LIST = 1008,
    IDC_REPORT_MESSAGE = 1010,
    IDC_REPORT_DESCRIPTION_LABEL = 1011,
    IDC_REPORT_EMAIL_LABEL = 1012,
    IDC_REPORT_SEPARATOR = 1013,
    IDC_REPORT_STATUS = 1014,
};

const unsigned REPORT_DESCRIPTION_ROOM = 2048;
const unsigned REPORT_EMAIL_ROOM = WString::DEFAULT_CAPACITY;

// Where the report goes and what it carries besides the user's texts.
struct ProblemReportSettings
{
    const wchar_t* serverHost;  // the report server setting; empty: no problem report
    const wchar_t* servicePath;
    const wchar_t* productName;
    const wchar_t* extraText;
    DWORD iconId;
    ReportTimeouts timeouts;
    const wchar_t* fileVersion;  // null: the program's own
    const wchar_t* machineId;    // null: made on a thread of its own while the window is open
    // Where the identifier's network address comes from when the registry has none; null: WMI.
    MachineIdentifier::AdapterAddressSource adapterSource;
    void* adapterContext;
};

class CrashHandler;

class ProblemReportDialog : public DialogBase
{
public:
    ProblemReportDialog(const ProblemReportSettings& settings, const WString& dumpPath, const WString& textPath,
                        WString& description, WString& email);
    ~ProblemReportDialog() override;

    // Runs the window; 1 when the report was sent.
    int Run();

    // Sent to the window when the upload has ended (the job's serial number).
    static const UINT MSG_UPLOAD_DONE = WM_APP + 20;
    // Sent to the window when the machine identifier is known.
    static const UINT MSG_IDENTIFIER_KNOWN = WM_APP + 21;
    // The bytes of the window's template (before the font rule) and their count.
    static const BYTE* TemplateBytes(DWORD* size);

    int IsSending() const { return job != nullptr; }

protected:
    int OnInitDialog() override;
    int OnCommand(int id, WPARAM wParam, LPARAM lParam) override;
    int WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    int OnDestroy() override;

private:
    void ReadVersionTexts();
    void ShowMessageText();
    void ShowFileList();
    // The fields the user does not type, in the status line until sending starts.
    void ShowSentFields();
    void Send();
    void CancelOrClose();
    void UploadDone(WPARAM serial);
    void IdentifierKnown();
    void SetStatus(const wchar_t* text);
    // Edits, buttons and status for idle (0), sending (1) and sent (2).
    void ShowPhase(int phase);
    // The outcome in the status line (with the folder the files stay in), and the phase it leaves.
    void ShowOutcome(const ReportUploadResult& result);

    ProblemReportSettings settings;
    SysLinkWrapper messageLink;
    SysLinkWrapper fileLink;
    FittedTextStatic title;
    FittedTextStatic descriptionLabel;
    FittedTextStatic emailLabel;
    ThemedSeparator separator;
    SolidBrush backgroundBrush;
    WString displayName;
    WString companyName;
    WString siteUrl;
    WString fileVersion;
    WString machineId;
    const WString& dumpPath;
    const WString& textPath;
    WString& description;
    WString& email;
    ReportServerAddress server;
    ReportUploadJob* job;
    WPARAM jobSerial;
    MachineIdentifierJob* identifierJob;
    int statusInUse;  // the status line says more than the fields sent
    int sent;
    // The window's texts: the string table of the program it runs in.
    StringLoader strings;
    // `out` formatted from string `formatId` and the arguments.
    void Format(WString& out, UINT formatId, ...);
};

// The dialog with the program's version texts; 1 when the report was sent.
int ShowProblemReport(const ProblemReportSettings& settings, const WString& dumpPath, const WString& textPath,
                      WString& email, WString& description);
// 1 when no report server is set (nothing shown, nothing sent); otherwise shows the window and
// gives 0 whatever the outcome.
int SendProblemReport(const ProblemReportSettings& settings, const wchar_t* dumpPath, const wchar_t* textPath);
// The problem report of a crash, with what the crash handler was registered with.
int SendCrashProblemReport(CrashHandler& handler, const wchar_t* dumpPath, const wchar_t* textPath);
