#include "serial/AtExchange.h"

#include <string.h>

#include "core/Clock.h"
#include "serial/SerialPort.h"

namespace {

// The most one read asks for: a reply is far shorter.
const DWORD READ_PIECE = 0x10000;

int IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// 1 when the `length` bytes of `line` are `text` exactly.
int LineIs(const char* line, size_t length, const char* text)
{
    size_t textLength = strlen(text);
    return length == textLength && memcmp(line, text, length) == 0 ? 1 : 0;
}

// 1 when the line is `prefix` followed by an error number (or, in the modem's verbose error
// mode, its text): printable characters only, at least one that is not a space.
int LineIsErrorReport(const char* line, size_t length, const char* prefix)
{
    size_t prefixLength = strlen(prefix);
    if (length <= prefixLength || memcmp(line, prefix, prefixLength) != 0)
        return 0;
    int seen = 0;
    for (size_t at = prefixLength; at < length; ++at) {
        unsigned char c = static_cast<unsigned char>(line[at]);
        if (c < 0x20 || c > 0x7E)
            return 0;
        if (c != ' ')
            seen = 1;
    }
    return seen;
}

AtFinalResult LineResult(const char* line, size_t length)
{
    if (LineIs(line, length, "OK"))
        return AT_FINAL_OK;
    if (LineIs(line, length, "ERROR") || LineIsErrorReport(line, length, "+CME ERROR:") ||
        LineIsErrorReport(line, length, "+CMS ERROR:"))
        return AT_FINAL_ERROR;
    return AT_FINAL_NONE;
}

}  // namespace

AtFinalResult FindAtFinalResult(const char* bytes, size_t count)
{
    if (!bytes)
        return AT_FINAL_NONE;
    size_t lineStart = 0;
    for (size_t at = 0; at < count; ++at) {
        if (!IsLineEnd(bytes[at]))
            continue;
        // Only a line whose end has come counts: more of it may still be on its way.
        AtFinalResult result = LineResult(bytes + lineStart, at - lineStart);
        if (result != AT_FINAL_NONE)
            return result;
        lineStart = at + 1;
    }
    return AT_FINAL_NONE;
}

AtReply ExchangeAtCommand(SerialPort& port, const char* command, char* reply, size_t capacity, DWORD boundMs)
{
    AtReply result = {0, AT_FINAL_NONE};
    if (!reply || capacity == 0)
        return result;
    reply[0] = '\0';
    if (!command)
        return result;
    // A reply that came after its own exchange ended would otherwise pass for this one's.
    port.DiscardInput();
    port.Write(command, static_cast<DWORD>(strlen(command)));
    ULONGLONG start = TickCount64();
    size_t room = capacity - 1;
    while (result.count < room) {
        ULONGLONG elapsed = TickCount64() - start;
        if (elapsed >= boundMs)
            break;
        size_t left = room - result.count;
        DWORD wanted = left < READ_PIECE ? static_cast<DWORD>(left) : READ_PIECE;
        DWORD count = 0;
        int read = port.ReadAvailable(reply + result.count, wanted, boundMs - static_cast<DWORD>(elapsed), &count);
        if (count > wanted)
            count = 0;
        result.count += count;
        reply[result.count] = '\0';
        if (count > 0)
            result.final = FindAtFinalResult(reply, result.count);
        // Nothing came within the wait, or the port went away: a port whose reads return empty
        // at once would otherwise be read again and again until the bound.
        if (result.final != AT_FINAL_NONE || !read || count == 0)
            break;
    }
    return result;
}
