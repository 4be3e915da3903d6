#include "text/WString.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include <new>

namespace {

const unsigned FORMAT_GIVE_UP_CAPACITY = 3145728;

unsigned TextLength(const wchar_t* text) { return text ? static_cast<unsigned>(wcslen(text)) : 0; }

wchar_t FoldAscii(wchar_t ch) { return (ch >= L'A' && ch <= L'Z') ? static_cast<wchar_t>(ch + (L'a' - L'A')) : ch; }

unsigned FormatGrowth(unsigned capacity)
{
    if (capacity > 409600)
        return 409600;
    if (capacity > 102400)
        return 102400;
    if (capacity > 10240)
        return 10240;
    return 260;
}

// Tokenizer position, one per thread like the C library's.
thread_local wchar_t* tokenPosition = nullptr;

}  // namespace

// ---------------------------------------------------------------------------------------------
// ComString

ComString::ComString() : shared(nullptr) {}

ComString::ComString(BSTR adopted) : shared(new (std::nothrow) Shared{adopted, 1})
{
    // Without a holder the copy is freed now; a null BSTR is the empty COM string.
    if (!shared)
        SysFreeString(adopted);
}

ComString::ComString(const ComString& other) : shared(other.shared)
{
    if (shared)
        InterlockedIncrement(&shared->references);
}

// The new reference is taken before the old one goes, which keeps a self-assignment whole.
ComString& ComString::operator=(const ComString& other)  // NOLINT(bugprone-unhandled-self-assignment)
{
    if (other.shared)
        InterlockedIncrement(&other.shared->references);
    Release();
    shared = other.shared;
    return *this;
}

ComString::~ComString() { Release(); }

BSTR ComString::Get() const { return shared ? shared->text : nullptr; }

void ComString::Release()
{
    if (shared && InterlockedDecrement(&shared->references) == 0) {
        SysFreeString(shared->text);
        delete shared;
    }
    shared = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Free functions

int CompareNoCaseAsciiN(const wchar_t* a, const wchar_t* b, unsigned n)
{
    for (unsigned i = 0; i < n; ++i) {
        wchar_t ca = FoldAscii(a[i]);
        wchar_t cb = FoldAscii(b[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
    return 0;
}

int CompareNoCaseAscii(const wchar_t* a, const wchar_t* b) { return CompareNoCaseAsciiN(a, b, 0xFFFFFFFFu); }

int IsSpaceChar(wchar_t ch)
{
    WORD type = 0;
    if (!GetStringTypeExW(GetThreadLocale(), CT_CTYPE1, &ch, 1, &type))
        return 0;
    return (type & C1_SPACE) ? 1 : 0;
}

void TrimTrailingBlanks(wchar_t* text)
{
    if (!text)
        return;
    size_t length = wcslen(text);
    while (length > 0 && text[length - 1] == L' ')
        text[--length] = 0;
}

void LineBreaksToSpaces(wchar_t* text)
{
    for (; text && *text; ++text) {
        if (*text == L'\r' || *text == L'\n')
            *text = L' ';
    }
}

void CutExtension(wchar_t* text, unsigned maxExtension)
{
    if (!text)
        return;
    wchar_t* dot = wcsrchr(text, L'.');
    if (dot && wcslen(dot + 1) <= maxExtension)
        *dot = 0;
}

const wchar_t* FileNamePart(const wchar_t* path)
{
    if (!path)
        return path;
    const wchar_t* part = path;
    for (const wchar_t* p = path; *p; ++p) {
        if ((*p == L'\\' || *p == L'/') && p[1] != 0)
            part = p + 1;
    }
    return part;
}

int WideToNarrow(const wchar_t* text, char* out, int outBytes)
{
    if (!text || !out || outBytes <= 0)
        return 0;
    int written = WideCharToMultiByte(CP_ACP, 0, text, -1, out, outBytes, nullptr, nullptr);
    return (written > 0 && written <= outBytes) ? 1 : 0;
}

int AnsiCodePageCarries(const wchar_t* text)
{
    if (!text || !*text)
        return 1;
    // A UTF-8 ANSI code page carries everything (and takes none of the flags below).
    if (GetACP() == CP_UTF8)
        return 1;
    BOOL replaced = FALSE;
    int bytes = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text, -1, nullptr, 0, nullptr, &replaced);
    return bytes > 0 && !replaced ? 1 : 0;
}

int ScanUnsignedPair(const wchar_t* text, unsigned* first, unsigned* second)
{
    if (!text)
        return 0;
    wchar_t* end = nullptr;
    unsigned long value = wcstoul(text, &end, 10);
    if (end == text)
        return 0;
    if (first)
        *first = static_cast<unsigned>(value);
    if (*end != L'.')
        return 1;
    const wchar_t* rest = end + 1;
    value = wcstoul(rest, &end, 10);
    if (end == rest)
        return 1;
    if (second)
        *second = static_cast<unsigned>(value);
    return 2;
}

wchar_t* SystemErrorText(DWORD code, wchar_t* out)
{
    if (!out)
        return nullptr;
    const DWORD flags = FORMAT_MESSAGE_IGNORE_INSERTS;
    const DWORD language = MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT);
    DWORD length = FormatMessageW(flags | FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code, language, out, 260, nullptr);
    if (length == 0) {
        // Internet errors live in WinINet's message table; only ask it when it is already loaded.
        HMODULE wininet = GetModuleHandleW(L"wininet.dll");
        if (wininet)
            length = FormatMessageW(flags | FORMAT_MESSAGE_FROM_HMODULE, wininet, code, language, out, 260, nullptr);
    }
    if (length == 0)
        return nullptr;
    LineBreaksToSpaces(out);
    TrimTrailingBlanks(out);
    return out;
}

// ---------------------------------------------------------------------------------------------
// WString: lifetime and capacity

WString::WString() : WString(DEFAULT_CAPACITY) {}

WString::WString(unsigned initialCapacity)
    : buffer(nullptr), narrowCopy(nullptr), capacity(0), size(0), lineCursor(nullptr)
{
    Reserve(initialCapacity);
}

WString::WString(const WString& other) : WString(DEFAULT_CAPACITY) { *this = other; }

WString::~WString()
{
    Free();
    free(narrowCopy);
}

void WString::Free()
{
    free(buffer);
    buffer = nullptr;
    capacity = 0;
    size = 0;
    lineCursor = nullptr;
}

int WString::Reserve(unsigned n)
{
    if (n == 0)
        n = 1;
    bool first = (buffer == nullptr);
    wchar_t* grown = static_cast<wchar_t*>(realloc(buffer, n * sizeof(wchar_t)));
    if (!grown) {
        Free();
        return 0;
    }
    buffer = grown;
    capacity = n;
    lineCursor = nullptr;
    if (first) {
        buffer[0] = 0;
        size = 1;
    } else if (size > n) {
        buffer[n - 1] = 0;
        size = n;
    }
    return 1;
}

void WString::Reset(unsigned n)
{
    if (Reserve(n)) {
        buffer[0] = 0;
        size = 1;
    }
}

unsigned WString::MaxLength() const { return capacity ? capacity - 1 : 0; }

unsigned WString::Length() const { return size ? size - 1 : 0; }

int WString::SetSize(unsigned n)
{
    if (!buffer || n < 1 || n > capacity - 1)
        return 0;
    size = n;
    buffer[n - 1] = 0;
    return 1;
}

unsigned WString::UpdateLength()
{
    size = buffer ? TextLength(buffer) + 1 : 0;
    return size;
}

wchar_t* WString::Text(wchar_t* out) const
{
    if (out)
        memcpy(out, buffer ? buffer : L"", (buffer ? size : 1) * sizeof(wchar_t));
    return buffer;
}

wchar_t* WString::CopyTo(wchar_t* out) const
{
    if (!out)
        return buffer;
    Text(out);
    return out;
}

wchar_t* WString::At(int i) const { return buffer + i; }

wchar_t WString::CharAt(int i) const
{
    if (!buffer || i < 0 || static_cast<unsigned>(i) > Length())
        return 0;
    return buffer[i];
}

// ---------------------------------------------------------------------------------------------
// Assignment and appending

int WString::AssignOrReset(const wchar_t* text, unsigned count)
{
    if (capacity < count + 1 && !Reserve(count + 1)) {
        Reset();
        return 0;
    }
    if (!buffer)
        Reset();
    if (!buffer)
        return 0;
    if (text && count)
        memmove(buffer, text, count * sizeof(wchar_t));
    buffer[text ? count : 0] = 0;
    UpdateLength();
    return 1;
}

int WString::Assign(const wchar_t* text, unsigned count) { return AssignOrReset(text, text ? count : 0); }

int WString::Assign(const wchar_t* text) { return Assign(text, TextLength(text)); }

WString& WString::operator=(const wchar_t* text)
{
    Assign(text);
    return *this;
}

WString& WString::operator=(const WString& other)
{
    if (this == &other)
        return *this;
    if (!other.buffer)
        Reset();
    else
        Assign(other.buffer, other.Length());
    return *this;
}

WString& WString::operator=(const char* text)
{
    AssignNarrow(text);
    return *this;
}

int WString::AssignNarrow(const char* text)
{
    return AssignNarrow(text, text ? static_cast<unsigned>(strlen(text)) : 0, 0, 0);
}

int WString::AssignNarrow(const char* text, unsigned count, int mode, UINT codePage)
{
    if ((capacity < count + 1 || !buffer) && !Reserve(count + 1)) {
        Reset();
        return 0;
    }
    if (!text || count == 0) {
        buffer[0] = 0;
        size = 1;
        return 1;
    }
    int converted = 0;
    if (mode == 1) {
        for (unsigned i = 0; i < count; ++i)
            buffer[i] = static_cast<unsigned char>(text[i]);
        converted = static_cast<int>(count);
    } else {
        int room = static_cast<int>(capacity - 1);
        converted = MultiByteToWideChar(codePage ? codePage : CP_ACP, 0, text, static_cast<int>(count), buffer, room);
        if (converted == 0 && codePage != 0 && GetLastError() == ERROR_INVALID_PARAMETER)
            converted = MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(count), buffer, room);
        if (converted == 0) {
            Reset();
            return 0;
        }
    }
    buffer[converted] = 0;
    UpdateLength();
    return 1;
}

int WString::AppendChar(wchar_t ch)
{
    if (!buffer)
        Reset();
    unsigned need = size + 1;
    if (capacity < need && !Reserve(need + 20)) {
        Reset();
        return 0;
    }
    buffer[size - 1] = ch;
    buffer[size] = 0;
    ++size;
    return 1;
}

int WString::Append(const wchar_t* text)
{
    if (!text)
        return 1;
    if (!buffer)
        Reset();
    // Without memory for even the terminator there is nothing to append to (an empty text would
    // otherwise be written before the buffer).
    if (!buffer)
        return 0;
    unsigned length = TextLength(text);
    unsigned need = size + length;
    if (capacity < need) {
        // The text may live in our own buffer, which the reallocation moves.
        bool own = buffer && text >= buffer && text < buffer + capacity;
        size_t offset = own ? static_cast<size_t>(text - buffer) : 0;
        if (!Reserve(need + 20)) {
            Reset();
            return 0;
        }
        if (own)
            text = buffer + offset;
    }
    memmove(buffer + size - 1, text, length * sizeof(wchar_t));
    buffer[need - 1] = 0;
    size = need;
    return 1;
}

int WString::Append(const WString& text)
{
    if (&text == this) {
        WString copy(*this);
        return Append(copy.buffer);
    }
    return Append(text.buffer);
}

WString& WString::operator+=(const wchar_t* text)
{
    Append(text);
    return *this;
}

WString& WString::operator+=(const WString& text)
{
    Append(text);
    return *this;
}

int WString::Format(const wchar_t* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    int result = FormatV(format, arguments);
    va_end(arguments);
    return result;
}

int WString::FormatV(const wchar_t* format, va_list arguments)
{
    if (!buffer)
        Reset();
    if (!buffer || !format)
        return 0;
    for (;;) {
        va_list pass;
        va_copy(pass, arguments);
        int written = _vsnwprintf(buffer, capacity - 1, format, pass);
        va_end(pass);
        if (written >= 0 && static_cast<unsigned>(written) <= capacity - 1) {
            buffer[written] = 0;
            UpdateLength();
            return 1;
        }
        if (capacity >= FORMAT_GIVE_UP_CAPACITY) {
            Reset();
            return 0;
        }
        if (!Reserve(capacity + FormatGrowth(capacity))) {
            Reset();
            return 0;
        }
        memset(buffer, 0, capacity * sizeof(wchar_t));
        size = 1;
    }
}

// ---------------------------------------------------------------------------------------------
// Comparison and search

int WString::Compare(const wchar_t* text) const
{
    if (!text)
        return size <= 1 ? 0 : -1;
    return wcscmp(buffer ? buffer : L"", text);
}

int WString::CompareNoCase(const wchar_t* text) const
{
    if (!text)
        return size <= 1 ? 0 : -1;
    return CompareNoCaseAscii(buffer ? buffer : L"", text);
}

int WString::CompareNoCaseN(const wchar_t* text, unsigned n) const
{
    if (!text)
        return size <= 1 ? 0 : -1;
    return CompareNoCaseAsciiN(buffer ? buffer : L"", text, n);
}

int WString::FindChar(wchar_t ch) const
{
    for (unsigned i = 0; buffer && i < Length(); ++i) {
        if (buffer[i] == ch)
            return static_cast<int>(i);
    }
    return -1;
}

int WString::FindLastChar(wchar_t ch) const
{
    for (unsigned i = Length(); buffer && i > 0; --i) {
        if (buffer[i - 1] == ch)
            return static_cast<int>(i - 1);
    }
    return -1;
}

wchar_t* WString::Find(const wchar_t* text) const
{
    if (!buffer || !text)
        return nullptr;
    return const_cast<wchar_t*>(wcsstr(buffer, text));
}

wchar_t* WString::FindNoCase(const wchar_t* text) const
{
    int index = IndexOfNoCase(text, 0);
    return index < 0 ? nullptr : buffer + index;
}

int WString::IndexOfNoCase(const wchar_t* text) const { return IndexOfNoCase(text, 0); }

int WString::IndexOfNoCase(const wchar_t* text, int from) const
{
    if (!text || !buffer || from < 0 || static_cast<unsigned>(from) + 1 >= size)
        return -1;
    unsigned length = TextLength(text);
    // Step by characters so that a match never starts on a combining mark.
    for (wchar_t* p = buffer + from; *p; p = CharNextW(p)) {
        if (CompareNoCaseAsciiN(p, text, length) == 0)
            return static_cast<int>(p - buffer);
    }
    return -1;
}

int WString::ExtractBetween(const wchar_t* startMark, const wchar_t* endMark, WString* out, int from, int limit) const
{
    int start = from;
    unsigned markLength = 0;
    if (startMark) {
        start = IndexOfNoCase(startMark, from);
        if (start < 0)
            return -1;
        markLength = TextLength(startMark);
    }
    if (limit != -1 && start > limit)
        return -1;
    int end = endMark ? IndexOfNoCase(endMark, start + static_cast<int>(markLength)) : static_cast<int>(Length());
    if (out && end >= 0) {
        int begin = start + static_cast<int>(markLength);
        out->Assign(buffer + begin, end > begin ? static_cast<unsigned>(end - begin) : 0);
    }
    return end;
}

// ---------------------------------------------------------------------------------------------
// Editing in place

wchar_t* WString::TrimLeft()
{
    if (!buffer)
        return buffer;
    wchar_t* p = buffer;
    while (*p && IsSpaceChar(*p))
        p = CharNextW(p);
    if (p != buffer)
        memmove(buffer, p, (TextLength(p) + 1) * sizeof(wchar_t));
    UpdateLength();
    return buffer;
}

wchar_t* WString::TrimRight()
{
    if (!buffer)
        return buffer;
    wchar_t* end = buffer;
    for (wchar_t* p = buffer; *p;) {
        wchar_t* next = CharNextW(p);
        if (!IsSpaceChar(*p))
            end = next;
        p = next;
    }
    *end = 0;
    UpdateLength();
    return buffer;
}

wchar_t* WString::Truncate(int n)
{
    if (!buffer)
        return buffer;
    if (n < 0)
        n = 0;
    if (static_cast<unsigned>(n) < Length()) {
        buffer[n] = 0;
        size = static_cast<unsigned>(n) + 1;
    }
    return buffer;
}

wchar_t* WString::Mid(int start) { return Mid(start, static_cast<int>(Length())); }

wchar_t* WString::Mid(int start, int count)
{
    if (!buffer)
        return buffer;
    unsigned length = Length();
    unsigned first = start < 0 ? 0 : static_cast<unsigned>(start);
    unsigned kept = count < 0 ? 0 : static_cast<unsigned>(count);
    if (first > length)
        first = length;
    if (kept > length - first)
        kept = length - first;
    memmove(buffer, buffer + first, kept * sizeof(wchar_t));
    buffer[kept] = 0;
    size = kept + 1;
    return buffer;
}

wchar_t* WString::Insert(unsigned index, const wchar_t* text)
{
    if (!buffer)
        Reset();
    if (!buffer)
        return nullptr;
    unsigned length = TextLength(text);
    if (length == 0)
        return buffer;
    if (index > Length())
        index = Length();
    unsigned need = size + length;
    if (capacity < need && !Reserve(need)) {
        Reset();
        return nullptr;
    }
    memmove(buffer + index + length, buffer + index, (size - index) * sizeof(wchar_t));
    memcpy(buffer + index, text, length * sizeof(wchar_t));
    size = need;
    return buffer;
}

wchar_t* WString::Delete(unsigned index, unsigned count)
{
    if (!buffer || index >= Length())
        return buffer;
    if (count > Length() - index)
        count = Length() - index;
    memmove(buffer + index, buffer + index + count, (size - index - count) * sizeof(wchar_t));
    size -= count;
    return buffer;
}

int WString::ReplaceReallocating(const wchar_t* find, const wchar_t* replacement, bool noCase)
{
    unsigned findLength = TextLength(find);
    unsigned replacementLength = TextLength(replacement);
    for (;;) {
        wchar_t* hit = noCase ? FindNoCase(find) : Find(find);
        if (!hit)
            return 1;
        unsigned at = static_cast<unsigned>(hit - buffer);
        unsigned newCapacity = capacity + replacementLength - findLength;
        wchar_t* fresh = static_cast<wchar_t*>(malloc(newCapacity * sizeof(wchar_t)));
        if (!fresh) {
            Free();
            return 0;
        }
        memcpy(fresh, buffer, at * sizeof(wchar_t));
        if (replacementLength)
            memcpy(fresh + at, replacement, replacementLength * sizeof(wchar_t));
        memcpy(fresh + at + replacementLength, hit + findLength, (size - at - findLength) * sizeof(wchar_t));
        free(buffer);
        buffer = fresh;
        capacity = newCapacity;
        size = size + replacementLength - findLength;
        lineCursor = nullptr;
    }
}

wchar_t* WString::Replace(const wchar_t* find, const wchar_t* replacement, int inPlace)
{
    unsigned findLength = TextLength(find);
    if (!buffer || findLength == 0)
        return buffer;
    unsigned replacementLength = TextLength(replacement);
    if (!inPlace || replacementLength > findLength) {
        ReplaceReallocating(find, replacement, false);
        UpdateLength();
        return buffer;
    }
    while (wchar_t* hit = Find(find)) {
        if (replacementLength)
            memcpy(hit, replacement, replacementLength * sizeof(wchar_t));
        wchar_t* rest = hit + findLength;
        memmove(hit + replacementLength, rest, (TextLength(rest) + 1) * sizeof(wchar_t));
    }
    UpdateLength();
    return buffer;
}

wchar_t* WString::ReplaceNoCase(const wchar_t* find, const wchar_t* replacement)
{
    if (!buffer || TextLength(find) == 0)
        return buffer;
    ReplaceReallocating(find, replacement, true);
    UpdateLength();
    return buffer;
}

wchar_t* WString::EnsureTrailingChar(wchar_t ch)
{
    if (!buffer)
        return nullptr;
    if (Length() == 0 || buffer[Length() - 1] != ch)
        AppendChar(ch);
    return buffer;
}

wchar_t* WString::RemoveTrailingChar(wchar_t ch)
{
    if (buffer && Length() > 0 && buffer[Length() - 1] == ch) {
        buffer[Length() - 1] = 0;
        --size;
    }
    return buffer;
}

wchar_t* WString::Tokenize(int first, const wchar_t* delimiters)
{
    if (first == 1)
        tokenPosition = buffer;
    wchar_t* token = nullptr;
    if (tokenPosition && delimiters) {
        wchar_t* p = tokenPosition + wcsspn(tokenPosition, delimiters);
        if (*p) {
            token = p;
            p += wcscspn(p, delimiters);
            if (*p)
                *p++ = 0;
            tokenPosition = p;
        } else {
            tokenPosition = nullptr;
        }
    }
    UpdateLength();
    return token;
}

int WString::FirstLine(WString& out)
{
    lineCursor = buffer;
    return NextLine(out);
}

int WString::NextLine(WString& out)
{
    if (!lineCursor || !*lineCursor)
        return 0;
    wchar_t* lineFeed = wcschr(lineCursor, L'\n');
    wchar_t* end = lineFeed ? lineFeed : lineCursor + wcslen(lineCursor);
    wchar_t* start = lineCursor;
    while (start < end && *start == L'\r')
        ++start;
    wchar_t* last = end;
    while (last > start && last[-1] == L'\r')
        --last;
    lineCursor = lineFeed ? lineFeed + 1 : end;
    if (!lineFeed && last == start)
        return 0;  // a remainder of CRs only
    out.Assign(start, static_cast<unsigned>(last - start));
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Narrow and COM conversions

char* WString::ToNarrow(int mode)
{
    free(narrowCopy);
    narrowCopy = nullptr;
    const wchar_t* text = buffer ? buffer : L"";
    unsigned units = buffer ? size : 1;
    if (mode == NARROW_LOW_BYTES) {
        narrowCopy = static_cast<char*>(malloc(units));
        if (narrowCopy) {
            for (unsigned i = 0; i < units; ++i)
                narrowCopy[i] = static_cast<char>(text[i] & 0xFF);
        }
        return narrowCopy;
    }
    // A code unit takes at most two bytes in an ANSI code page and three in UTF-8.
    UINT codePage = mode == NARROW_UTF8 ? CP_UTF8 : CP_ACP;
    int room = static_cast<int>((mode == NARROW_UTF8 ? 3 : 2) * units);
    narrowCopy = static_cast<char*>(malloc(room));
    if (narrowCopy &&
        WideCharToMultiByte(codePage, 0, text, static_cast<int>(units), narrowCopy, room, nullptr, nullptr) == 0) {
        free(narrowCopy);
        narrowCopy = nullptr;
    }
    return narrowCopy;
}

ComString WString::ToComString() const
{
    BSTR copy = SysAllocString(buffer ? buffer : L"");
    if (!copy)
        copy = SysAllocString(L"");
    return ComString(copy);
}

void WipeText(WString& text)
{
    if (text.Text() && text.Capacity()) {
        SecureZeroMemory(text.Text(), text.Capacity() * sizeof(wchar_t));
        text.UpdateLength();
    }
}
