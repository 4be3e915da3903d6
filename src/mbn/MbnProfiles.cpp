#include "mbn/MbnProfiles.h"

#include "mbn/ComObject.h"
#include "mbn/MbnApi.h"
#include "platform/Handles.h"

#include <new>

const wchar_t* const MBN_PROFILE_NAMESPACE = L"http://www.microsoft.com/networking/WWAN/profile/v1";
const wchar_t* const PROVISIONED_PROFILE_NAME =
    L"!!##VZJYHzfifHlxibmmdhbcNvuqfszPbutwcaqXppkddy##YUQBTPVGEBYTSAPOGICU";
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
    if (body[1] == L'x' || body[1] == L'X')
    {
        base = 16;
        i = 2;
    }
    if (i >= length)
        return 0;
    unsigned long value = 0;
    for (; i < length; ++i)
    {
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
    if (codePoint >= 0x10000)
    {
        codePoint -= 0x10000;
        out.AppendChar(static_cast<wchar_t>(0xD800 + (codePoint >> 10)));
        out.AppendChar(static_cast<wchar_t>(0xDC00 + (codePoint & 0x3FF)));
    }
    else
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

}  // namespace

void AppendXmlEscaped(WString& out, const wchar_t* text)
{
    for (const wchar_t* p = text; p && *p; ++p)
    {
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
    while (i < length)
    {
        if (text[i] != L'&')
        {
            out.AppendChar(text[i++]);
            continue;
        }
        unsigned end = i + 1;
        while (end < length && text[end] != L';' && text[end] != L'&' && end - i < 12)
            ++end;
        bool resolved = false;
        if (end < length && text[end] == L';')
        {
            unsigned long codePoint = NumericReference(text + i + 1, end - i - 1);
            if (codePoint)
            {
                AppendCodePoint(out, codePoint);
                resolved = true;
            }
            for (unsigned e = 0; !resolved && e < sizeof(entities) / sizeof(entities[0]); ++e)
                if (MatchesAt(text + i + 1, entities[e].entity))
                {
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
    WString xml(1024);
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
    if (withCredentials)
    {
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
    for (LONG index = lower; index <= upper; ++index)
    {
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
        if (SUCCEEDED(profile->GetProfileXmlData(&document)) && document)
        {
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
