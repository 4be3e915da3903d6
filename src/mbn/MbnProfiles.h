// The connection profiles the Mobile Broadband service stores, and the profile document the
// program writes. Every operation creates its own profile manager and releases it before it
// returns, so no COM reference outlives a call.
#pragma once

#include <windows.h>

#include "core/LockedList.h"
#include "text/WString.h"

// The namespace of the service's profile schema, version 1.
extern const wchar_t* const MBN_PROFILE_NAMESPACE;
// Names of the profiles Windows makes for a modem's provisioned internet context.
extern const wchar_t* const PROVISIONED_PROFILE_NAME;
extern const wchar_t* const PROVISIONED_PROFILE_FORMAT;  // "%s" = the SIM's ICCID

class MbnProfileEntry : public ListItem
{
public:
    // Replaces the document of the service's profile named `name` with `newXml`; 1 when the
    // lookup and the update both succeed. The list is not read again.
    int Update(const wchar_t* newXml) const;

    WString xml;   // the document as the service gave it; empty when it gave none
    WString name;  // the text of its first <Name> element, references resolved; empty when none
};

// Every profile the service knows (for all interfaces), in the service's order.
class MbnProfileList : public LockedListOf<MbnProfileEntry>
{
public:
    // Rebuilds the list from the service. 1 when the profile array was obtained and walked (also
    // when empty); 0 otherwise, with the list empty.
    int ListProfiles();
    // The first entry whose name equals `name` exactly (case matters); null when none. Works on
    // the list as the last ListProfiles left it.
    MbnProfileEntry* FindProfile(const wchar_t* name) const;
    // Hands the document to the service as a new profile; 1 on success. Lists the profiles again
    // afterwards in every case.
    int CreateProfile(const wchar_t* xml);
};

// The profile name of a document: the text between the first "<Name>" and the first "</Name>"
// after it (markers in any ASCII case), with character and entity references resolved. 1 when
// both markers were found.
int ProfileNameOf(const WString& xml, WString& name);

// Appends `text` as XML character data: &, < and > become references. The program puts values
// only into element content, never into attributes, so quotes stay as typed.
void AppendXmlEscaped(WString& out, const wchar_t* text);
// Resolves the five predefined entities and numeric character references; anything else is
// kept as written.
void AppendXmlUnescaped(WString& out, const wchar_t* text, unsigned length);

// The single-line profile document for the profile page's fields. With `authProtocol` exactly
// "NONE" the document carries no credentials and `userName` and `password` are ignored.
WString BuildProfileXml(const wchar_t* name, const wchar_t* accessString, const wchar_t* userName,
                        const wchar_t* password, const wchar_t* authProtocol, const wchar_t* subscriberId);

// Limits of the profile schema, version 1, in characters (a surrogate pair counts once).
const unsigned PROFILE_NAME_MAX_LENGTH = 255;           // Name, Description, UserName
const unsigned PROFILE_ACCESS_STRING_MAX_LENGTH = 100;  // after white space is collapsed
const unsigned PROFILE_PASSWORD_MAX_LENGTH = 255;
const unsigned PROFILE_SUBSCRIBER_ID_MAX_DIGITS = 15;

// Why the profile page's fields cannot make a document the service would accept.
enum ProfileFieldProblem
{
    PROFILE_FIELDS_VALID = 0,
    PROFILE_NAME_EMPTY,
    PROFILE_NAME_TOO_LONG,
    PROFILE_NAME_CHARACTERS,
    PROFILE_APN_BLANK,
    PROFILE_APN_TOO_LONG,
    PROFILE_APN_CHARACTERS,
    PROFILE_USER_TOO_LONG,
    PROFILE_USER_CHARACTERS,
    PROFILE_PASSWORD_TOO_LONG,
    PROFILE_PASSWORD_CHARACTERS,
    PROFILE_TYPE_UNKNOWN,
    PROFILE_SUBSCRIBER_INVALID
};

// Checks the values BuildProfileXml would put into the document against the schema: lengths,
// the four sign-in types, a subscriber ID of digits, and only characters that XML 1.0 allows
// and keeps as typed (no control characters, tab or line breaks, no unpaired surrogates). The
// user name and password are not checked for the type "NONE", whose document leaves them out.
ProfileFieldProblem CheckProfileFields(const wchar_t* name, const wchar_t* accessString, const wchar_t* userName,
                                       const wchar_t* password, const wchar_t* authProtocol,
                                       const wchar_t* subscriberId);
