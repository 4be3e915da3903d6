#include "Xml.h"

#include <wchar.h>

namespace {

// The characters XML 1.0 allows (a code point of a reference, or a UTF-16 unit outside pairs).
bool IsXmlChar(unsigned long c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Every unit is an allowed character or half of a proper surrogate pair.
bool AllXmlChars(const std::wstring& s)
{
    for (size_t i = 0; i < s.size(); ++i) {
        wchar_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            ++i;
            continue;
        }
        if (!IsXmlChar(c))
            return false;
    }
    return true;
}

class Reader
{
public:
    explicit Reader(const std::wstring& text) : s(text), i(0) {}

    bool Document(XmlNode& root)
    {
        if (At(L"\xFEFF"))
            ++i;
        if (!AllXmlChars(s.substr(i)))
            return false;
        if (At(L"<?xml")) {
            size_t end = s.find(L"?>", i);
            if (end == std::wstring::npos)
                return false;
            i = end + 2;
        }
        if (!Misc())
            return false;
        if (!At(L"<") || !Element(root, 0))
            return false;
        if (!Misc())
            return false;
        return i == s.size();
    }

private:
    const std::wstring& s;
    size_t i;

    bool At(const wchar_t* t) const { return s.compare(i, wcslen(t), t) == 0; }
    static bool Space(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }
    void SkipSpace()
    {
        while (i < s.size() && Space(s[i]))
            ++i;
    }
    static bool NameChar(wchar_t c)
    {
        return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_' ||
               c == L':' || c == L'-' || c == L'.' || c >= 0x80;
    }
    bool Name(std::wstring& out)
    {
        size_t start = i;
        if (i >= s.size() || !NameChar(s[i]) || s[i] == L'-' || s[i] == L'.' || (s[i] >= L'0' && s[i] <= L'9'))
            return false;
        while (i < s.size() && NameChar(s[i]))
            ++i;
        out = s.substr(start, i - start);
        return true;
    }
    // Comments, processing instructions and white space between top-level items.
    bool Misc()
    {
        for (;;) {
            SkipSpace();
            if (At(L"<!--")) {
                size_t end = s.find(L"-->", i + 4);
                if (end == std::wstring::npos)
                    return false;
                i = end + 3;
            } else if (At(L"<?")) {
                size_t end = s.find(L"?>", i + 2);
                if (end == std::wstring::npos)
                    return false;
                i = end + 2;
            } else
                return true;
        }
    }
    bool Reference(std::wstring& out)
    {
        size_t end = s.find(L';', i);
        if (end == std::wstring::npos || end - i > 12)
            return false;
        std::wstring ref = s.substr(i + 1, end - i - 1);
        i = end + 1;
        if (ref == L"amp")
            out += L'&';
        else if (ref == L"lt")
            out += L'<';
        else if (ref == L"gt")
            out += L'>';
        else if (ref == L"quot")
            out += L'"';
        else if (ref == L"apos")
            out += L'\'';
        else if (ref.size() > 1 && ref[0] == L'#') {
            wchar_t* stop = nullptr;
            unsigned long code = (ref[1] == L'x') ? wcstoul(ref.c_str() + 2, &stop, 16)
                                                  : wcstoul(ref.c_str() + 1, &stop, 10);
            if (!stop || *stop || !IsXmlChar(code))
                return false;
            if (code >= 0x10000) {
                code -= 0x10000;
                out += static_cast<wchar_t>(0xD800 + (code >> 10));
                out += static_cast<wchar_t>(0xDC00 + (code & 0x3FF));
            } else
                out += static_cast<wchar_t>(code);
        } else
            return false;
        return true;
    }
    bool Element(XmlNode& node, int depth)
    {
        if (depth > 64)
            return false;
        ++i;  // '<'
        if (!Name(node.name))
            return false;
        for (;;) {
            bool spaced = i < s.size() && Space(s[i]);
            SkipSpace();
            if (At(L"/>")) {
                i += 2;
                return true;
            }
            if (At(L">")) {
                ++i;
                break;
            }
            std::wstring attribute, value;
            if (!spaced || !Name(attribute))
                return false;
            SkipSpace();
            if (!At(L"="))
                return false;
            ++i;
            SkipSpace();
            if (i >= s.size() || (s[i] != L'"' && s[i] != L'\''))
                return false;
            wchar_t quote = s[i++];
            while (i < s.size() && s[i] != quote) {
                if (s[i] == L'<')
                    return false;
                if (s[i] == L'&') {
                    if (!Reference(value))
                        return false;
                } else
                    value += s[i++];
            }
            if (i >= s.size())
                return false;
            ++i;
            for (const auto& existing : node.attributes)
                if (existing.first == attribute)
                    return false;
            node.attributes.emplace_back(attribute, value);
        }
        // Content up to the matching end tag.
        for (;;) {
            if (i >= s.size())
                return false;
            if (At(L"</")) {
                i += 2;
                std::wstring closing;
                if (!Name(closing) || closing != node.name)
                    return false;
                SkipSpace();
                if (!At(L">"))
                    return false;
                ++i;
                return true;
            }
            if (At(L"<!--")) {
                size_t end = s.find(L"-->", i + 4);
                if (end == std::wstring::npos)
                    return false;
                i = end + 3;
            } else if (At(L"<![CDATA[")) {
                size_t end = s.find(L"]]>", i + 9);
                if (end == std::wstring::npos)
                    return false;
                node.text += s.substr(i + 9, end - i - 9);
                i = end + 3;
            } else if (At(L"<?")) {
                size_t end = s.find(L"?>", i + 2);
                if (end == std::wstring::npos)
                    return false;
                i = end + 2;
            } else if (At(L"<")) {
                node.children.emplace_back();
                if (!Element(node.children.back(), depth + 1))
                    return false;
            } else if (s[i] == L'&') {
                if (!Reference(node.text))
                    return false;
            } else
                node.text += s[i++];
        }
    }
};

}  // namespace

const XmlNode* XmlNode::Child(const wchar_t* childName) const
{
    for (const auto& child : children)
        if (child.name == childName)
            return &child;
    return nullptr;
}

const std::wstring* XmlNode::Attribute(const wchar_t* attributeName) const
{
    for (const auto& attribute : attributes)
        if (attribute.first == attributeName)
            return &attribute.second;
    return nullptr;
}

bool ParseXml(const std::wstring& text, XmlNode& root)
{
    root = XmlNode();
    Reader reader(text);
    return reader.Document(root);
}
