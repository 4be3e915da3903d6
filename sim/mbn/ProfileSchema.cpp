#include "ProfileSchema.h"

#include <string.h>
#include <wchar.h>

const wchar_t PROFILE_NAMESPACE[] = L"http://www.microsoft.com/networking/WWAN/profile/v1";

namespace {

const size_t NAME_TYPE_MAX = 255;
const size_t ACCESS_STRING_MAX = 100;
const size_t PASSWORD_MAX = 255;
const size_t SUBSCRIBER_ID_MAX = 15;

// Length in characters as the schema counts them: a surrogate pair is one character.
size_t Characters(const std::wstring& text)
{
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] >= 0xDC00 && text[i] <= 0xDFFF))
            ++count;
    return count;
}

// The value of a token type: leading and trailing white space removed, inner runs made one space.
std::wstring Collapsed(const std::wstring& text)
{
    std::wstring out;
    bool pending = false;
    for (wchar_t c : text) {
        if (c == L' ' || c == L'\t' || c == L'\r' || c == L'\n') {
            pending = !out.empty();
            continue;
        }
        if (pending)
            out += L' ';
        pending = false;
        out += c;
    }
    return out;
}

bool OneOf(const std::wstring& value, const wchar_t* const* allowed)
{
    for (; *allowed; ++allowed)
        if (value == *allowed)
            return true;
    return false;
}

bool IsBoolean(const XmlNode& node)
{
    static const wchar_t* const values[] = {L"true", L"false", L"1", L"0", nullptr};
    return node.children.empty() && OneOf(Collapsed(node.text), values);
}

bool IsNameType(const XmlNode& node) { return node.children.empty() && Characters(node.text) <= NAME_TYPE_MAX; }

bool IsSubscriberId(const XmlNode& node)
{
    if (!node.children.empty() || node.text.size() > SUBSCRIBER_ID_MAX)
        return false;
    for (wchar_t c : node.text)
        if (c < L'0' || c > L'9')
            return false;
    return true;
}

bool IsTextOnly(const XmlNode& node) { return node.children.empty(); }
bool IsAnything(const XmlNode&) { return true; }

// An element of another namespace: prefixed, or declaring a default namespace of its own.
bool IsForeign(const XmlNode& node)
{
    if (node.name.find(L':') != std::wstring::npos)
        return true;
    const std::wstring* ns = node.Attribute(L"xmlns");
    return ns && *ns != PROFILE_NAMESPACE;
}

struct Particle
{
    const wchar_t* name;
    bool required;
    bool (*valid)(const XmlNode&);
};

// The children must follow `sequence` in order, each at most once, the required ones present;
// with `foreignAtEnd` elements of other namespaces may follow.
bool MatchesSequence(const XmlNode& node, const Particle* sequence, size_t count, bool foreignAtEnd)
{
    size_t next = 0;
    size_t child = 0;
    for (; child < node.children.size(); ++child) {
        const XmlNode& element = node.children[child];
        if (IsForeign(element))
            break;
        while (next < count && element.name != sequence[next].name) {
            if (sequence[next].required)
                return false;
            ++next;
        }
        if (next == count || !sequence[next].valid(element))
            return false;
        ++next;
    }
    for (; next < count; ++next)
        if (sequence[next].required)
            return false;
    for (; child < node.children.size(); ++child)
        if (!foreignAtEnd || !IsForeign(node.children[child]))
            return false;
    return true;
}

bool IsUserLogonCred(const XmlNode& node)
{
    static const Particle sequence[] = {
        {L"UserName", true, IsNameType},
        {L"IgnorePassword", false, IsBoolean},
        {L"Password", false, [](const XmlNode& n) { return n.children.empty() && Characters(n.text) <= PASSWORD_MAX; }},
    };
    return MatchesSequence(node, sequence, sizeof(sequence) / sizeof(sequence[0]), false);
}

bool IsContext(const XmlNode& node)
{
    static const Particle sequence[] = {
        {L"AccessString", false,
         [](const XmlNode& n) {
             size_t length = Characters(Collapsed(n.text));
             return n.children.empty() && length >= 1 && length <= ACCESS_STRING_MAX;
         }},
        {L"UserLogonCred", false, IsUserLogonCred},
        {L"Compression", false,
         [](const XmlNode& n) {
             static const wchar_t* const values[] = {L"DISABLE", L"ENABLE", nullptr};
             return n.children.empty() && OneOf(Collapsed(n.text), values);
         }},
        {L"AuthProtocol", false,
         [](const XmlNode& n) {
             static const wchar_t* const values[] = {L"NONE", L"PAP", L"CHAP", L"MsCHAPv2", nullptr};
             return n.children.empty() && OneOf(Collapsed(n.text), values);
         }},
    };
    return MatchesSequence(node, sequence, sizeof(sequence) / sizeof(sequence[0]), false);
}

}  // namespace

bool IsValidProfile(const XmlNode& root)
{
    if (root.name != L"MBNProfile")
        return false;
    const std::wstring* ns = root.Attribute(L"xmlns");
    if (!ns || *ns != PROFILE_NAMESPACE)
        return false;
    static const Particle sequence[] = {
        {L"Name", true, [](const XmlNode& n) { return IsNameType(n) && !n.text.empty(); }},
        {L"Description", false, IsNameType},
        {L"ICONFilePath", false, IsTextOnly},
        {L"IsDefault", true, IsBoolean},
        {L"ProfileCreationType", false,
         [](const XmlNode& n) {
             static const wchar_t* const values[] = {L"UserProvisioned", L"AdminProvisioned", L"OperatorProvisioned",
                                                     L"DeviceProvisioned", nullptr};
             return n.children.empty() && OneOf(Collapsed(n.text), values);
         }},
        {L"SubscriberID", true, IsSubscriberId},
        {L"SimIccID", false, IsTextOnly},
        {L"HomeProviderName", false, IsTextOnly},
        {L"AutoConnectOnInternet", false, IsBoolean},
        {L"ConnectionMode", false,
         [](const XmlNode& n) {
             // A string type, not a token: the value must be one of these exactly.
             static const wchar_t* const values[] = {L"manual", L"auto", L"auto-home", nullptr};
             return n.children.empty() && OneOf(n.text, values);
         }},
        {L"Context", false, IsContext},
        {L"DataRoamingPartners", false, IsAnything},
    };
    return MatchesSequence(root, sequence, sizeof(sequence) / sizeof(sequence[0]), true);
}
