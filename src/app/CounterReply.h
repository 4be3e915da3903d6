// The modem's answer to "AT+QGDCNT?": after its first colon, the bytes sent and the bytes
// received as two unsigned decimal numbers separated by a comma, as in
//   AT+QGDCNT?\r\r\n+QGDCNT: 1024,2097152\r\n\r\nOK\r\n
// The bytes come from the modem and are not trusted: a number is taken only when it fits in 64
// bits and a comma or the line end follows it within the reply (a number at the very end may have
// been cut off, one run into other bytes may be the front of a reply split across reads).
#pragma once

#include <windows.h>

#include <stddef.h>

struct CounterReply
{
    int hasColon;        // 0: no counter reply at all
    int numbers;         // how many of the two numbers were read (0, 1 or 2), in order
    ULONGLONG sent;      // valid when numbers >= 1
    ULONGLONG received;  // valid when numbers == 2
};

// Reads at most `count` bytes of `reply`, which need not be terminated; the text ends at the
// first NUL byte, as the reply converted to text would.
CounterReply ParseCounterReply(const char* reply, size_t count);
