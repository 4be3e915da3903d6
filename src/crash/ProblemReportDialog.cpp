#include "crash/ProblemReportDialog.h"

#include <commctrl.h>
#include <string.h>

#include "core/WindowFit.h"
#include "crash/CrashHandler.h"
#include "sysinfo/MachineIdentifier.h"
#include "sysinfo/Shell.h"
#include "ui/VersionResources.h"
#include "resource.h"

namespace {

const COLORREF TITLE_COLOR = RGB(9, 55, 117);
const COLORREF LABEL_COLOR = RGB(96, 96, 96);
const COLORREF WHITE = RGB(255, 255, 255);
const int TITLE_FONT_HEIGHT = 40;
// Stored in the template as the WORD 0xFFFF, for a control that is never looked up.
const int NO_ID = -1;
const WORD CLASS_BUTTON = 0x0080;
const WORD CLASS_EDIT = 0x0081;
const WORD CLASS_STATIC = 0x0082;

struct ControlSpec
{
    int id;
    WORD windowClass;
    const wchar_t* text;
    DWORD style;  // beyond WS_CHILD | WS_VISIBLE
    short x, y, cx, cy;
};

const ControlSpec CONTROLS[] = {
    {NO_ID, CLASS_STATIC, L"", SS_WHITERECT, 0, 0, 429, 167},
    // Tab takes the description, the address, then the buttons (the links come last). The buttons'
    // texts come from the string table when the window opens.
    {IDC_REPORT_DESCRIPTION, CLASS_EDIT, L"", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 40, 86, 370, 14},
    {IDC_REPORT_EMAIL, CLASS_EDIT, L"", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 40, 119, 370, 14},
    {IDC_REPORT_SEND, CLASS_BUTTON, L"", BS_DEFPUSHBUTTON | WS_TABSTOP, 241, 177, 100, 14},
    {IDC_REPORT_DONT_SEND, CLASS_BUTTON, L"", BS_PUSHBUTTON | WS_TABSTOP, 351, 177, 60, 14},
    {IDC_REPORT_FILE_LIST, CLASS_STATIC, L"Static", WS_GROUP, 40, 144, 370, 18},
    {IDC_REPORT_MESSAGE, CLASS_STATIC, L"Static", WS_GROUP, 40, 35, 370, 26},
    {IDC_REPORT_ICON, CLASS_STATIC, L"", SS_ICON, 10, 10, 20, 20},
    {IDC_REPORT_TITLE, CLASS_STATIC, L"Static", WS_GROUP | SS_CENTERIMAGE, 40, 12, 370, 14},
    {IDC_REPORT_DESCRIPTION_LABEL, CLASS_STATIC, L"Static", WS_GROUP, 40, 74, 370, 8},
    {IDC_REPORT_EMAIL_LABEL, CLASS_STATIC, L"Static", WS_GROUP, 40, 107, 370, 8},
    {IDC_REPORT_SEPARATOR, CLASS_STATIC, L"", SS_ETCHEDHORZ, 0, 166, 429, 1},
    // The outcome of sending, in the grey area beside the buttons.
    {IDC_REPORT_STATUS, CLASS_STATIC, L"", SS_NOPREFIX, 10, 170, 225, 28},
};
const unsigned CONTROL_COUNT = sizeof(CONTROLS) / sizeof(CONTROLS[0]);
// DS_SETFONT obliges the template to carry a point size and a font name after the title;
// BuildTemplate has to write both, or the controls would be read from the wrong place.
const DWORD DIALOG_STYLE = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT;
// In bytes: 2048 bytes are 1024 template words, or 512 elements of the DWORD array that holds
// them.
const unsigned TEMPLATE_ROOM = 2048;

// A classic dialog template written word by word.
class TemplateWriter
{
public:
    TemplateWriter(WORD* buffer, unsigned room) : start(buffer), at(buffer), end(buffer + room) {}
    void Word(WORD value)
    {
        if (at < end)
            *at++ = value;
    }
    void Dword(DWORD value)
    {
        Word(LOWORD(value));
        Word(HIWORD(value));
    }
    void Text(const wchar_t* text)
    {
        do
            Word(*text);
        while (*text++);
    }
    void AlignDword()
    {
        if ((at - start) % 2)
            Word(0);
    }
    DWORD Bytes() const { return static_cast<DWORD>(at - start) * static_cast<DWORD>(sizeof(WORD)); }

private:
    WORD* start;
    WORD* at;
    WORD* end;
};

DWORD BuildTemplate(WORD* buffer, unsigned room)
{
    TemplateWriter out(buffer, room);
    out.Dword(DIALOG_STYLE);
    out.Dword(0);
    out.Word(static_cast<WORD>(CONTROL_COUNT));
    out.Word(0);
    out.Word(0);
    out.Word(428);
    out.Word(201);
    out.Word(0);  // no menu
    out.Word(0);  // the standard dialog class
    out.Text(L"Dialog");
    out.Word(8);
    out.Text(L"MS Sans Serif");
    for (const ControlSpec& control : CONTROLS) {
        out.AlignDword();
        out.Dword(WS_CHILD | WS_VISIBLE | control.style);
        out.Dword(0);
        out.Word(static_cast<WORD>(control.x));
        out.Word(static_cast<WORD>(control.y));
        out.Word(static_cast<WORD>(control.cx));
        out.Word(static_cast<WORD>(control.cy));
        out.Word(static_cast<WORD>(control.id));
        out.Word(0xFFFF);
        out.Word(control.windowClass);
        out.Text(control.text);
        out.Word(0);  // no creation data
    }
    return out.Bytes();
}

// The rectangle carries width and height in right and bottom, not the far edges: the message row
// gives {40, 35, 370, 26}. An unknown identifier gives four zeros.
RECT AreaOf(int id)
{
    for (const ControlSpec& control : CONTROLS) {
        if (control.id == id) {
            RECT area = {control.x, control.y, control.cx, control.cy};
            return area;
        }
    }
    RECT none = {0, 0, 0, 0};
    return none;
}

}  // namespace

void ProblemReportDialog::Format(WString& out, UINT formatId, ...)
{
    // The loader's buffer is reused by the next load: the format is copied first.
    WString format;
    format.Assign(strings.Load(formatId));
    va_list arguments;
    va_start(arguments, formatId);
    out.FormatV(format, arguments);
    va_end(arguments);
}

const BYTE* ProblemReportDialog::TemplateBytes(DWORD* size)
{
    // Built once; every crash report of the process uses the same bytes.
    static DWORD words[TEMPLATE_ROOM / sizeof(DWORD)];
    // Serves both as the size in bytes and as the mark that the template exists; 0 means not built
    // yet.
    static DWORD built = 0;
    if (!built)
        built = BuildTemplate(reinterpret_cast<WORD*>(words), TEMPLATE_ROOM / sizeof(WORD));
    if (size)
        *size = built;
    return reinterpret_cast<const BYTE*>(words);
}

ProblemReportDialog::ProblemReportDialog(const ProblemReportSettings& reportSettings, const WString& dump,
                                         const WString& text, WString& descriptionOut, WString& emailOut)
    : settings(reportSettings), dumpPath(dump), textPath(text), description(descriptionOut), email(emailOut),
      job(nullptr), jobSerial(0), identifierJob(nullptr), statusInUse(0), sent(0), strings(GetModuleHandleW(nullptr))
{
    server.port = INTERNET_DEFAULT_HTTP_PORT;
    server.secure = 0;
}

ProblemReportDialog::~ProblemReportDialog()
{
    if (job) {
        job->Cancel();
        job->Release();
        job = nullptr;
    }
    if (identifierJob) {
        identifierJob->NotifyWhenDone(nullptr, 0);
        identifierJob->Release();
        identifierJob = nullptr;
    }
    descriptionLabel.Detach();
    emailLabel.Detach();
}

void ProblemReportDialog::ReadVersionTexts()
{
    displayName.Assign(L"", 0);
    companyName.Assign(L"", 0);
    ReadVersionString(displayName, L"ProductName", nullptr);
    ReadVersionString(companyName, L"CompanyName", nullptr);
    if (companyName.IsEmpty())
        companyName.Assign(strings.Load(IDS_REPORT_US));
    const wchar_t* sources[] = {L"Comments", L"SpecialBuild"};
    siteUrl.Assign(L"", 0);
    for (const wchar_t* name : sources) {
        WString value;
        if (ReadVersionString(value, name, nullptr) && SiteUrlFrom(value, siteUrl))
            break;
    }
}

int ProblemReportDialog::Run()
{
    ReadVersionTexts();
    // Known before the window opens, so that the window can say everything that will be sent.
    fileVersion.Assign(settings.fileVersion ? settings.fileVersion : L"");
    if (!settings.fileVersion)
        ReadVersionString(fileVersion, L"FileVersion", nullptr);
    machineId.Assign(settings.machineId ? settings.machineId : L"");
    if (!settings.machineId) {
        // Made beside the window, which opens at once: WMI may take seconds to answer (or never).
        identifierJob = MachineIdentifierJob::Start(MACHINE_ID_PROGRAM_PROBLEM_REPORT, settings.adapterSource,
                                                    settings.adapterContext);
        if (!identifierJob) {
            // No thread for it: the identifier's own limit on WMI still holds.
            MachineIdentifier identifier;
            if (settings.adapterSource)
                identifier.SetAdapterAddressSource(settings.adapterSource, settings.adapterContext);
            identifier.GetText(machineId, MACHINE_ID_PROGRAM_PROBLEM_REPORT);
        }
    }
    ParseReportServer(settings.serverHost, server);
    DWORD size = 0;
    const BYTE* bytes = TemplateBytes(&size);
    INT_PTR result = RunModalIndirect(GetModuleHandleW(nullptr), bytes, size, 0, nullptr);
    separator.Release();
    return result == 1 && sent ? 1 : 0;
}

int ProblemReportDialog::OnInitDialog()
{
    backgroundBrush.Create(WHITE);
    SetWindowTitle(displayName);
    SetIcons(static_cast<int>(LOWORD(settings.iconId)));
    HICON icon = LoadIconW(instance, MAKEINTRESOURCEW(LOWORD(settings.iconId)));
    if (icon)
        SendItemMessage(IDC_REPORT_ICON, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);

    title.Attach(GetItemWindow(IDC_REPORT_TITLE), nullptr, TITLE_FONT_HEIGHT, TITLE_COLOR,
                 FTS_REFIT_ON_TEXT | FTS_FIT_FROM_HEIGHT);
    WString titleText;
    Format(titleText, IDS_REPORT_STOPPED_WORKING, displayName.Text());
    title.SetText(titleText);
    SetItemText(IDC_REPORT_SEND, strings.Load(IDS_REPORT_SEND));
    SetItemText(IDC_REPORT_DONT_SEND, strings.Load(IDS_REPORT_DONT_SEND));

    ShowMessageText();

    descriptionLabel.Attach(GetItemWindow(IDC_REPORT_DESCRIPTION_LABEL), L"", 0, LABEL_COLOR, FTS_USE_CONTROL_FONT);
    descriptionLabel.SetText(strings.Load(IDS_REPORT_DESCRIBE));
    SendItemMessage(IDC_REPORT_DESCRIPTION, EM_LIMITTEXT, REPORT_DESCRIPTION_ROOM - 2, 0);
    // The edits keep a copy of their cue banner.
    SendItemMessage(IDC_REPORT_DESCRIPTION, EM_SETCUEBANNER, 0,
                    reinterpret_cast<LPARAM>(strings.Load(IDS_REPORT_OPTIONAL)));

    emailLabel.Attach(GetItemWindow(IDC_REPORT_EMAIL_LABEL), L"", 0, LABEL_COLOR, FTS_USE_CONTROL_FONT);
    emailLabel.SetText(strings.Load(IDS_REPORT_EMAIL));
    SendItemMessage(IDC_REPORT_EMAIL, EM_LIMITTEXT, REPORT_EMAIL_ROOM - 2, 0);
    SendItemMessage(IDC_REPORT_EMAIL, EM_SETCUEBANNER, 0, reinterpret_cast<LPARAM>(strings.Load(IDS_REPORT_OPTIONAL)));

    ShowFileList();
    separator.Attach(GetItemWindow(IDC_REPORT_SEPARATOR));
    if (identifierJob)
        identifierJob->NotifyWhenDone(window, MSG_IDENTIFIER_KNOWN);
    else
        ShowSentFields();
    // Centred at a high resolution it may stand out of the screen: its title bar and close box stay on it.
    FitWindowToWorkArea(window);
    return 1;
}

void ProblemReportDialog::ShowMessageText()
{
    WString visible;
    VisibleSiteText(siteUrl, visible);
    WString text;
    if (!siteUrl.IsEmpty())
        Format(text, IDS_REPORT_TELL_SITE_LINK, companyName.Text(), siteUrl.Text(), visible.Text());
    else
        Format(text, IDS_REPORT_TELL, companyName.Text());
    if (messageLink.Create(window, AreaOf(IDC_REPORT_MESSAGE), text, SYSLINK_DIALOG_UNITS | SYSLINK_NO_SUBCLASS,
                           nullptr, nullptr)) {
        ShowItem(IDC_REPORT_MESSAGE, 0);
        return;
    }
    if (!siteUrl.IsEmpty())
        Format(text, IDS_REPORT_TELL_SITE, companyName.Text(), visible.Text());
    SetItemText(IDC_REPORT_MESSAGE, text);
}

void ProblemReportDialog::ShowFileList()
{
    const wchar_t* textName = FileNamePart(textPath);
    const wchar_t* dumpName = FileNamePart(dumpPath);
    bool hasDump = !dumpPath.IsEmpty();
    WString text;
    if (hasDump)
        Format(text, IDS_REPORT_FILES_LINKS, textPath.Text(), textName, dumpPath.Text(), dumpName);
    else
        Format(text, IDS_REPORT_FILE_LINK, textPath.Text(), textName);
    if (fileLink.Create(window, AreaOf(IDC_REPORT_FILE_LIST), text, SYSLINK_DIALOG_UNITS | SYSLINK_NO_SUBCLASS, nullptr,
                        nullptr)) {
        ShowItem(IDC_REPORT_FILE_LIST, 0);
        return;
    }
    if (hasDump)
        Format(text, IDS_REPORT_FILES, textName, dumpName);
    else
        Format(text, IDS_REPORT_FILE, textName);
    SetItemText(IDC_REPORT_FILE_LIST, text);
}

void ProblemReportDialog::ShowSentFields()
{
    WString text;
    Format(text, IDS_REPORT_ALSO_SENT, settings.productName ? settings.productName : L"", fileVersion.Text(),
           machineId.Text());
    SetItemText(IDC_REPORT_STATUS, text);
}

void ProblemReportDialog::IdentifierKnown()
{
    if (!identifierJob || !machineId.IsEmpty() || !identifierJob->Wait(0, machineId))
        return;
    // Only while the line is not taken by sending, its outcome or a hint.
    if (!job && !statusInUse)
        ShowSentFields();
}

int ProblemReportDialog::OnCommand(int id, WPARAM wParam, LPARAM lParam)
{
    switch (id) {
    case IDC_REPORT_SEND:
        Send();
        return 1;
    case IDC_REPORT_DONT_SEND:
        // While sending the button cancels the sending; otherwise it closes the window.
        if (job)
            CancelOrClose();
        else
            Close(sent ? 1 : 0);
        return 1;
    // Esc and the close box arrive here. Unlike the button, which stays to show the cancelled
    // outcome, this closes the window as well; the cancel has set sent to 0, so Close gets 0.
    case IDCANCEL:
        if (job)
            CancelOrClose();
        Close(sent ? 1 : 0);
        return 1;
    default:
        return 0;
    }
}

void ProblemReportDialog::Send()
{
    if (job)
        return;
    if (description.Capacity() < REPORT_DESCRIPTION_ROOM)
        description.Reserve(REPORT_DESCRIPTION_ROOM);
    if (email.Capacity() < REPORT_EMAIL_ROOM)
        email.Reserve(REPORT_EMAIL_ROOM);
    GetDlgItemTextW(window, IDC_REPORT_DESCRIPTION, description.Text(), static_cast<int>(description.Capacity() - 1));
    GetDlgItemTextW(window, IDC_REPORT_EMAIL, email.Text(), static_cast<int>(email.Capacity() - 1));
    description.UpdateLength();
    email.UpdateLength();
    email.TrimLeft();
    email.TrimRight();
    if (!email.IsEmpty() && !IsPlausibleEmail(email)) {
        SetStatus(strings.Load(IDS_REPORT_BAD_EMAIL));
        HWND edit = GetItemWindow(IDC_REPORT_EMAIL);
        SetFocus(edit);
        SendMessageW(edit, EM_SETSEL, 0, -1);
        return;
    }
    if (server.host.IsEmpty()) {
        SetStatus(strings.Load(IDS_REPORT_BAD_SERVER));
        return;
    }
    ProblemReportContent content;
    content.productName.Assign(settings.productName ? settings.productName : L"");
    content.extraText.Assign(settings.extraText ? settings.extraText : L"");
    content.fileVersion = fileVersion;
    content.machineId = machineId;
    content.email = email;
    content.description = description;
    content.dumpPath = dumpPath;
    content.textPath = textPath;
    ++jobSerial;
    // An identifier not known yet is waited for on the upload's thread.
    job = ReportUploadJob::Start(content, server, settings.servicePath, settings.timeouts, window, MSG_UPLOAD_DONE,
                                 jobSerial, identifierJob);
    if (!job) {
        ReportUploadResult failed = {REPORT_NOT_SENT, 0, 0};
        ShowOutcome(failed);
        return;
    }
    ShowPhase(1);
    SetStatus(strings.Load(IDS_REPORT_SENDING));
}

// Ends the upload but leaves the window open; closing is up to OnCommand. The thread holds its own
// reference and winds down alone, so the outcome is shown without waiting for it.
void ProblemReportDialog::CancelOrClose()
{
    if (!job)
        return;
    job->Cancel();
    job->Release();
    job = nullptr;
    ReportUploadResult cancelled = {REPORT_CANCELLED, 0, ERROR_INTERNET_OPERATION_CANCELLED};
    ShowOutcome(cancelled);
}

void ProblemReportDialog::UploadDone(WPARAM serial)
{
    if (!job || serial != jobSerial)
        return;  // a cancelled upload that finished late
    ReportUploadResult result = job->Result();
    job->Release();
    job = nullptr;
    ShowOutcome(result);
}

void ProblemReportDialog::ShowOutcome(const ReportUploadResult& result)
{
    WString folder, message;
    folder.Assign(textPath.IsEmpty() ? dumpPath.Text() : textPath.Text());
    CutAfterLastBackslash(folder);
    DescribeReportOutcome(strings, result, folder, message);
    sent = result.outcome == REPORT_SENT ? 1 : 0;
    ShowPhase(sent ? 2 : 0);
    SetStatus(message);
}

void ProblemReportDialog::SetStatus(const wchar_t* text)
{
    statusInUse = 1;
    SetItemText(IDC_REPORT_STATUS, text);
}

void ProblemReportDialog::ShowPhase(int phase)
{
    EnableItem(IDC_REPORT_SEND, phase == 0);
    SetItemText(IDC_REPORT_DONT_SEND,
                strings.Load(phase == 1 ? IDS_CANCEL : (phase == 2 ? IDS_REPORT_CLOSE : IDS_REPORT_DONT_SEND)));
    SendItemMessage(IDC_REPORT_DESCRIPTION, EM_SETREADONLY, phase != 0, 0);
    SendItemMessage(IDC_REPORT_EMAIL, EM_SETREADONLY, phase != 0, 0);
    if (phase != 0)
        SetFocus(GetItemWindow(IDC_REPORT_DONT_SEND));
    // The default button follows what the user is most likely to press next.
    SendMessageW(window, DM_SETDEFID, phase == 0 ? IDC_REPORT_SEND : IDC_REPORT_DONT_SEND, 0);
}

int ProblemReportDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NOTIFY: {
        const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
        messageLink.OnNotify(header);
        fileLink.OnNotify(header);
        return 0;
    }
    case WM_CTLCOLORSTATIC: {
        HWND control = reinterpret_cast<HWND>(lParam);
        HDC dc = reinterpret_cast<HDC>(wParam);
        if (control == GetItemWindow(IDC_REPORT_STATUS))
            break;  // the status line sits on the grey button area
        if (control == fileLink.Window() || control == GetItemWindow(IDC_REPORT_FILE_LIST))
            SetTextColor(dc, LABEL_COLOR);
        return static_cast<int>(reinterpret_cast<INT_PTR>(backgroundBrush.ForStatic(dc)));
    }
    case MSG_UPLOAD_DONE:
        UploadDone(wParam);
        return 1;
    case MSG_IDENTIFIER_KNOWN:
        IdentifierKnown();
        return 1;
    default:
        break;
    }
    return DialogBase::WindowProc(message, wParam, lParam);
}

int ProblemReportDialog::OnDestroy()
{
    if (job) {
        job->Cancel();
        job->Release();
        job = nullptr;
    }
    if (identifierJob)
        identifierJob->NotifyWhenDone(nullptr, 0);
    title.Detach();
    messageLink.Destroy();
    fileLink.Destroy();
    separator.Release();
    backgroundBrush.Delete();
    return DialogBase::OnDestroy();
}

int ShowProblemReport(const ProblemReportSettings& settings, const WString& dumpPath, const WString& textPath,
                      WString& email, WString& description)
{
    // The constructor takes the description before the address, the reverse of this function. Both
    // are WString, so the compiler would not notice a swap.
    ProblemReportDialog dialog(settings, dumpPath, textPath, description, email);
    return dialog.Run();
}

int SendProblemReport(const ProblemReportSettings& settings, const wchar_t* dumpPath, const wchar_t* textPath)
{
    // Without a server no window opens and the result is 1. Once the window has been shown the
    // result is 0, whether or not the report was sent.
    if (!settings.serverHost || !*settings.serverHost)
        return 1;
    WString description(REPORT_DESCRIPTION_ROOM);
    WString email;
    WString dump, text;
    dump.Assign(dumpPath ? dumpPath : L"");
    text.Assign(textPath ? textPath : L"");
    ShowProblemReport(settings, dump, text, email, description);
    return 0;
}

int SendCrashProblemReport(CrashHandler& handler, const wchar_t* dumpPath, const wchar_t* textPath)
{
    ProblemReportSettings settings = {handler.ServerHost(),
                                      handler.ServicePath(),
                                      handler.ProductName(),
                                      handler.ExtraText(),
                                      handler.IconId(),
                                      DEFAULT_REPORT_TIMEOUTS,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr};
    return SendProblemReport(settings, dumpPath, textPath);
}
