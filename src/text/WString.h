// The program's growable UTF-16 string: an owned, NUL-terminated buffer that also serves as an
// output buffer for system calls. Capacity and size both count the terminator.
#pragma once

#include <windows.h>
#include <oleauto.h>
#include <stdarg.h>

// A BSTR in a reference-counted holder; the string is freed when the last holder goes.
class ComString
{
public:
    ComString();
    explicit ComString(BSTR adopted);
    ComString(const ComString& other);
    ComString& operator=(const ComString& other);
    ~ComString();

    BSTR Get() const;
    operator BSTR() const { return Get(); }

private:
    struct Shared
    {
        BSTR text;
        LONG references;
    };
    void Release();

    Shared* shared;
};

class WString
{
public:
    static const unsigned DEFAULT_CAPACITY = 260;

    WString();
    explicit WString(unsigned initialCapacity);
    WString(const WString& other);
    ~WString();

    // Lifetime and capacity
    int Reserve(unsigned n);
    void Reset(unsigned n = DEFAULT_CAPACITY);
    unsigned MaxLength() const;
    unsigned Length() const;
    unsigned Capacity() const { return capacity; }
    unsigned Size() const { return size; }
    int SetSize(unsigned n);
    unsigned UpdateLength();
    wchar_t* Text(wchar_t* out = nullptr) const;
    wchar_t* CopyTo(wchar_t* out) const;
    wchar_t* At(int i) const;
    wchar_t CharAt(int i) const;
    bool IsEmpty() const { return size <= 1; }
    operator const wchar_t*() const { return buffer; }

    // Assignment and appending
    int Assign(const wchar_t* text, unsigned count);
    int Assign(const wchar_t* text);
    WString& operator=(const wchar_t* text);
    WString& operator=(const WString& other);
    WString& operator=(const char* text);
    int AssignNarrow(const char* text);
    int AssignNarrow(const char* text, unsigned count, int mode, UINT codePage);
    int AppendChar(wchar_t ch);
    int Append(const wchar_t* text);
    int Append(const WString& text);
    WString& operator+=(const wchar_t* text);
    WString& operator+=(const WString& text);
    int Format(const wchar_t* format, ...);
    int FormatV(const wchar_t* format, va_list arguments);

    // Comparison and search
    int Compare(const wchar_t* text) const;
    int CompareNoCase(const wchar_t* text) const;
    int CompareNoCaseN(const wchar_t* text, unsigned n) const;
    int FindChar(wchar_t ch) const;
    int FindLastChar(wchar_t ch) const;
    wchar_t* Find(const wchar_t* text) const;
    wchar_t* FindNoCase(const wchar_t* text) const;
    int IndexOfNoCase(const wchar_t* text) const;
    int IndexOfNoCase(const wchar_t* text, int from) const;
    int ExtractBetween(const wchar_t* startMark, const wchar_t* endMark, WString* out, int from, int limit) const;

    // Editing in place
    wchar_t* TrimLeft();
    wchar_t* TrimRight();
    wchar_t* Truncate(int n);
    wchar_t* Mid(int start);
    wchar_t* Mid(int start, int count);
    wchar_t* Insert(unsigned index, const wchar_t* text);
    wchar_t* Delete(unsigned index, unsigned count);
    wchar_t* Replace(const wchar_t* find, const wchar_t* replacement, int inPlace);
    wchar_t* ReplaceNoCase(const wchar_t* find, const wchar_t* replacement);
    wchar_t* EnsureTrailingChar(wchar_t ch);
    wchar_t* RemoveTrailingChar(wchar_t ch);
    wchar_t* Tokenize(int first, const wchar_t* delimiters);
    int FirstLine(WString& out);
    int NextLine(WString& out);

    // Narrow and COM conversions: the ANSI code page (mode NARROW_ANSI), every code unit's low
    // byte (NARROW_LOW_BYTES) or UTF-8 (NARROW_UTF8); the copy lives until the next call.
    enum : int
    {
        NARROW_ANSI = 0,
        NARROW_LOW_BYTES = 1,
        NARROW_UTF8 = 2
    };
    char* ToNarrow(int mode = NARROW_ANSI);
    ComString ToComString() const;

private:
    int AssignOrReset(const wchar_t* text, unsigned count);
    int ReplaceReallocating(const wchar_t* find, const wchar_t* replacement, bool noCase);
    void Free();

    wchar_t* buffer;
    char* narrowCopy;
    unsigned capacity;
    unsigned size;
    wchar_t* lineCursor;
};

// Free text functions on plain NUL-terminated wide arrays.
int IsSpaceChar(wchar_t ch);
void TrimTrailingBlanks(wchar_t* text);
void LineBreaksToSpaces(wchar_t* text);
void CutExtension(wchar_t* text, unsigned maxExtension);
const wchar_t* FileNamePart(const wchar_t* path);
int WideToNarrow(const wchar_t* text, char* out, int outBytes);
// 1 when the ANSI code page holds every character of the text as it is (no character replaced
// or swapped for a look-alike), so that the text comes back unchanged from its narrow form.
int AnsiCodePageCarries(const wchar_t* text);
// Reads "<number>.<number>" as swscanf's "%u.%u" would: the count of numbers read (0, 1 or 2);
// a number not there leaves its variable unchanged.
int ScanUnsignedPair(const wchar_t* text, unsigned* first, unsigned* second);
// `out` holds at least 260 code units.
wchar_t* SystemErrorText(DWORD code, wchar_t* out);

// Overwrites the whole buffer of a secret (a PIN, a password) before the memory is reused or
// freed; the text is empty afterwards.
void WipeText(WString& text);

// Case-insensitive comparison that folds only the ASCII letters A-Z.
int CompareNoCaseAscii(const wchar_t* a, const wchar_t* b);
int CompareNoCaseAsciiN(const wchar_t* a, const wchar_t* b, unsigned n);
