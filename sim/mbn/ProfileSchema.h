// What the service checks in a profile document before it stores it: the Mobile Broadband
// profile schema, version 1 (element order, required elements, lengths and enumerations).
#pragma once

#include "Xml.h"

#include <string>

extern const wchar_t PROFILE_NAMESPACE[];

// True when the parsed document is a valid MBNProfile of schema version 1.
bool IsValidProfile(const XmlNode& root);
