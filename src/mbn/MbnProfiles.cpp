#include "mbn/MbnProfiles.h"

#include "mbn/MbnApi.h"
#include "platform/ComObject.h"
#include "platform/Handles.h"

#include <new>

const wchar_t* const MBN_PROFILE_NAMESPACE = L"http://www.microsoft.com/networking/WWAN/profile/v1";
const wchar_t* const PROVISIONED_PROFILE_NAME = L"!!##VZJYHzfifHlxibmmdhbcNvuqfszPbutwcaqXppkddy##YUQBTPVGEBYTSAPOGICU";
const wchar_t* const PROVISIONED_PROFILE_FORMAT = L"!!##MBIMModemProvisionedContextInternetProfile##%s";

namespace {

ComRef<IMbnConnectionProfileManager> NewProfileManager()
{
    return ComRef<IMbnConnectionProfileManager>(static_cast<IMbnConnectionProfileManager*>(
        CreateComObject(CLSID_MbnConnectionProfileManager, IID_IMbnConnectionProfileManager)));
}

bool MatchesAt(const wchar_t* text, const wchar_t* word)
{
    for (; *word; ++text, ++word)
        if (*text != *word)
            return false;
    return true;
}

// The value of a numeric reference body ("#65" or "#x41"); 0 when it is not one.
unsigned long NumericReference(const wchar_t* body, unsigned length)
{
    if (length < 2 || body[0] != L'#')
        return 0;
    unsigned i = 1;
    int base = 10;
    if (body[1] == L'x' || body[1] == L'X') {
        base = 16;
        i = 2;
    }
    if (i >= length)
        return 0;
    unsigned long value = 0;
    for (; i < length; ++i) {
        wchar_t c = body[i];
        unsigned digit;
        if (c >= L'0' && c <= L'9')
            digit = c - L'0';
        else if (base == 16 && c >= L'a' && c <= L'f')
            digit = c - L'a' + 10;
        else if (base == 16 && c >= L'A' && c <= L'F')
            digit = c - L'A' + 10;
        else
            return 0;
        value = value * base + digit;
        if (value > 0x10FFFF)
            return 0;
    }
    return value;
}

void AppendCodePoint(WString& out, unsigned long codePoint)
{
    if (codePoint >= 0x10000) {
        codePoint -= 0x10000;
        out.AppendChar(static_cast<wchar_t>(0xD800 + (codePoint >> 10)));
        out.AppendChar(static_cast<wchar_t>(0xDC00 + (codePoint & 0x3FF)));
    } else
        out.AppendChar(static_cast<wchar_t>(codePoint));
}

void AppendElement(WString& out, const wchar_t* indent, const wchar_t* element, const wchar_t* value)
{
    out.Append(indent);
    out.AppendChar(L'<');
    out.Append(element);
    out.AppendChar(L'>');
    AppendXmlEscaped(out, value ? value : L"");
    out.Append(L"</");
    out.Append(element);
    out.AppendChar(L'>');
}

// Characters of `text` as the schema counts them; -1 when it holds a character that XML 1.0
// does not allow or would not keep as typed in a value of one line.
int SchemaLength(const wchar_t* text)
{
    int count = 0;
    for (const wchar_t* p = text ? text : L""; *p; ++p, ++count) {
        wchar_t c = *p;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (p[1] < 0xDC00 || p[1] > 0xDFFF)
                return -1;
            ++p;
            continue;
        }
        // Controls are not XML characters, and a reader turns tab and line breaks into other
        // white space; a lone low surrogate and the two non-characters are not allowed either.
        if (c < 0x20 || (c >= 0xDC00 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF)
            return -1;
    }
    return count;
}

// Length of a token value: leading and trailing spaces dropped, inner runs counted once.
int CollapsedLength(const wchar_t* text)
{
    int length = SchemaLength(text);
    if (length < 0)
        return -1;
    int collapsed = 0;
    bool pending = false;
    for (const wchar_t* p = text; *p; ++p) {
        if (*p == L' ') {
            pending = collapsed > 0;
            continue;
        }
        if (pending)
            ++collapsed;
        pending = false;
        if (*p >= 0xDC00 && *p <= 0xDFFF)
            continue;  // the second half of a pair
        ++collapsed;
    }
    return collapsed;
}

int EstimatedEscapedLength(const wchar_t* text)
{
    // Every character may become "&amp;".
    return text ? static_cast<int>(wcslen(text)) * 5 : 0;
}

}  // namespace

ProfileFieldProblem CheckProfileFields(const wchar_t* name, const wchar_t* accessString, const wchar_t* userName,
                                       const wchar_t* password, const wchar_t* authProtocol,
                                       const wchar_t* subscriberId)
{
    int length = SchemaLength(name);
    if (length < 0)
        return PROFILE_NAME_CHARACTERS;
    if (length == 0)
        return PROFILE_NAME_EMPTY;
    if (length > static_cast<int>(PROFILE_NAME_MAX_LENGTH))
        return PROFILE_NAME_TOO_LONG;
    length = CollapsedLength(accessString);
    if (length < 0)
        return PROFILE_APN_CHARACTERS;
    if (length == 0)
        return PROFILE_APN_BLANK;
    if (length > static_cast<int>(PROFILE_ACCESS_STRING_MAX_LENGTH))
        return PROFILE_APN_TOO_LONG;
    const wchar_t* protocol = authProtocol ? authProtocol : L"";
    static const wchar_t* const TYPES[] = {L"NONE", L"PAP", L"CHAP", L"MsCHAPv2"};
    bool known = false;
    for (const wchar_t* type : TYPES)
        known = known || wcscmp(protocol, type) == 0;
    if (!known)
        return PROFILE_TYPE_UNKNOWN;
    if (wcscmp(protocol, L"NONE") != 0) {
        length = SchemaLength(userName);
        if (length < 0)
            return PROFILE_USER_CHARACTERS;
        if (length > static_cast<int>(PROFILE_NAME_MAX_LENGTH))
            return PROFILE_USER_TOO_LONG;
        length = SchemaLength(password);
        if (length < 0)
            return PROFILE_PASSWORD_CHARACTERS;
        if (length > static_cast<int>(PROFILE_PASSWORD_MAX_LENGTH))
            return PROFILE_PASSWORD_TOO_LONG;
    }
    const wchar_t* digits = subscriberId ? subscriberId : L"";
    unsigned count = 0;
    for (; digits[count]; ++count)
        if (digits[count] < L'0' || digits[count] > L'9' || count >= PROFILE_SUBSCRIBER_ID_MAX_DIGITS)
            return PROFILE_SUBSCRIBER_INVALID;
    return PROFILE_FIELDS_VALID;
}

void AppendXmlEscaped(WString& out, const wchar_t* text)
{
    for (const wchar_t* p = text; p && *p; ++p) {
        if (*p == L'&')
            out.Append(L"&amp;");
        else if (*p == L'<')
            out.Append(L"&lt;");
        else if (*p == L'>')
            out.Append(L"&gt;");
        else
            out.AppendChar(*p);
    }
}

void AppendXmlUnescaped(WString& out, const wchar_t* text, unsigned length)
{
    static const struct
    {
        const wchar_t* entity;
        wchar_t character;
    } entities[] = {{L"amp;", L'&'}, {L"lt;", L'<'}, {L"gt;", L'>'}, {L"quot;", L'"'}, {L"apos;", L'\''}};
    unsigned i = 0;
    while (i < length) {
        if (text[i] != L'&') {
            out.AppendChar(text[i++]);
            continue;
        }
        unsigned end = i + 1;
        while (end < length && text[end] != L';' && text[end] != L'&' && end - i < 12)
            ++end;
        bool resolved = false;
        if (end < length && text[end] == L';') {
            unsigned long codePoint = NumericReference(text + i + 1, end - i - 1);
            if (codePoint) {
                AppendCodePoint(out, codePoint);
                resolved = true;
            }
            for (unsigned e = 0; !resolved && e < sizeof(entities) / sizeof(entities[0]); ++e)
                if (MatchesAt(text + i + 1, entities[e].entity)) {
                    out.AppendChar(entities[e].character);
                    resolved = true;
                }
        }
        if (resolved)
            i = end + 1;
        else
            out.AppendChar(text[i++]);
    }
}

int ProfileNameOf(const WString& xml, WString& name)
{
    name = L"";
    WString raw;
    if (xml.IsEmpty() || xml.ExtractBetween(L"<Name>", L"</Name>", &raw, 0, -1) < 0)
        return 0;
    AppendXmlUnescaped(name, raw, raw.Length());
    return 1;
}

WString BuildProfileXml(const wchar_t* name, const wchar_t* accessString, const wchar_t* userName,
                        const wchar_t* password, const wchar_t* authProtocol, const wchar_t* subscriberId)
{
    const wchar_t* protocol = authProtocol ? authProtocol : L"";
    bool withCredentials = wcscmp(protocol, L"NONE") != 0;
    // Room for the whole document at once: it may carry the password, and a buffer that grows
    // would leave copies of it behind in freed memory.
    int room = 700 + 2 * EstimatedEscapedLength(name) + EstimatedEscapedLength(accessString) +
               EstimatedEscapedLength(protocol) + EstimatedEscapedLength(subscriberId);
    if (withCredentials)
        room += EstimatedEscapedLength(userName) + EstimatedEscapedLength(password);
    WString xml(static_cast<unsigned>(room));
    xml = L"<?xml version=\"1.0\"?><MBNProfile xmlns=\"";
    xml.Append(MBN_PROFILE_NAMESPACE);
    xml.Append(L"\">");
    AppendElement(xml, L"", L"Name", name);
    AppendElement(xml, L"", L"Description", name);
    AppendElement(xml, L"", L"IsDefault", L"true");
    AppendElement(xml, L"", L"ProfileCreationType", L"UserProvisioned");
    AppendElement(xml, L"", L"SubscriberID", subscriberId);
    AppendElement(xml, L"", L"AutoConnectOnInternet", L"true");
    AppendElement(xml, L"", L"ConnectionMode", L"auto-home");
    xml.Append(L"  <Context>");
    AppendElement(xml, L"    ", L"AccessString", accessString);
    if (withCredentials) {
        xml.Append(L"    <UserLogonCred>");
        AppendElement(xml, L"      ", L"UserName", userName);
        AppendElement(xml, L"      ", L"Password", password);
        xml.Append(L"    </UserLogonCred>");
    }
    AppendElement(xml, L"    ", L"AuthProtocol", protocol);
    xml.Append(L"  </Context></MBNProfile>");
    return xml;
}

int MbnProfileEntry::Update(const wchar_t* newXml) const
{
    ComRef<IMbnConnectionProfileManager> manager = NewProfileManager();
    if (!manager)
        return 0;
    ComRef<IMbnConnectionProfile> profile;
    if (FAILED(manager->GetConnectionProfile(nullptr, name, profile.Address())) || !profile)
        return 0;
    return SUCCEEDED(profile->UpdateProfile(newXml)) ? 1 : 0;
}

int MbnProfileList::ListProfiles()
{
    Clear();
    ComRef<IMbnConnectionProfileManager> manager = NewProfileManager();
    if (!manager)
        return 0;
    SafeArrayOwner array;
    if (FAILED(manager->GetConnectionProfiles(nullptr, array.Address())) || !array.Get())
        return 0;
    LONG lower = 0;
    LONG upper = -1;
    if (FAILED(SafeArrayGetLBound(array.Get(), 1, &lower)) || FAILED(SafeArrayGetUBound(array.Get(), 1, &upper)))
        return 0;
    for (LONG index = lower; index <= upper; ++index) {
        ComRef<IUnknown> element;
        if (FAILED(SafeArrayGetElement(array.Get(), &index, element.VoidAddress())) || !element)
            continue;
        ComRef<IMbnConnectionProfile> profile;
        if (FAILED(element->QueryInterface(IID_IMbnConnectionProfile, profile.VoidAddress())) || !profile)
            continue;
        MbnProfileEntry* entry = new (std::nothrow) MbnProfileEntry();
        if (!entry)
            continue;
        BSTR document = nullptr;
        if (SUCCEEDED(profile->GetProfileXmlData(&document)) && document) {
            entry->xml.Assign(document, SysStringLen(document));
            SysFreeString(document);
            ProfileNameOf(entry->xml, entry->name);
        }
        Append(entry);
    }
    return 1;
}

MbnProfileEntry* MbnProfileList::FindProfile(const wchar_t* name) const
{
    if (!name)
        return nullptr;
    for (MbnProfileEntry* entry = First(); entry; entry = Next(entry))
        if (!entry->name.IsEmpty() && wcscmp(entry->name, name) == 0)
            return entry;
    return nullptr;
}

int MbnProfileList::CreateProfile(const wchar_t* xml)
{
    int result = 0;
    {
        ComRef<IMbnConnectionProfileManager> manager = NewProfileManager();
        if (manager && xml && SUCCEEDED(manager->CreateConnectionProfile(xml)))
            result = 1;
    }
    ListProfiles();
    return result;
}
