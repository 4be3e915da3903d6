// A small XML reader for the stand-in's profile store: enough to tell a well-formed document from
// a broken one and to look at its elements. Not a validating parser.
#pragma once

#include <string>
#include <vector>

struct XmlNode
{
    std::wstring name;                                              // qualified name as written
    std::vector<std::pair<std::wstring, std::wstring>> attributes;  // values with references resolved
    std::wstring text;  // character data directly inside, references resolved
    std::vector<XmlNode> children;

    const XmlNode* Child(const wchar_t* childName) const;
    const std::wstring* Attribute(const wchar_t* attributeName) const;
};

// Parses a whole document; false when it is not well formed (root stays unspecified then).
bool ParseXml(const std::wstring& text, XmlNode& root);
