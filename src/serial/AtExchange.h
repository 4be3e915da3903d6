// One AT command exchange with the modem: the command written and its reply read until the
// modem's final result code has come, instead of waiting out the port's whole read time-out.
// A modem in verbose mode ends every reply with one final result code on a line of its own:
//   AT+QGDCNT?\r\r\n+QGDCNT: 1024,2097152\r\n\r\nOK\r\n
//   \r\n+CME ERROR: 3\r\n
#pragma once

#include <windows.h>

#include <stddef.h>

class SerialPort;

// The final result code of a reply.
enum AtFinalResult
{
    AT_FINAL_NONE = 0,  // none yet: the reply is incomplete, or what came is no reply
    AT_FINAL_OK,        // OK: the modem carried the command out
    AT_FINAL_ERROR      // ERROR, +CME ERROR: <n> or +CMS ERROR: <n>
};

// The first final result code in the first `count` bytes of `bytes`, which need not be
// terminated: "OK", "ERROR", "+CME ERROR: <n>" or "+CMS ERROR: <n>" as a whole line, starting
// where the bytes start or after CR or LF and ended by CR or LF. The echo of the command, noise,
// NUL bytes and a line not ended yet ("O" of an OK still on its way) are none.
AtFinalResult FindAtFinalResult(const char* bytes, size_t count);

struct AtReply
{
    size_t count;         // bytes read into the reply, the terminator not counted
    AtFinalResult final;  // the final result code among them, AT_FINAL_NONE when none came
};

// Drops what the port received and nobody read (a late reply to an earlier command), writes
// `command` and reads what follows into `reply` until the final result code has come, the reply
// holds `capacity` - 1 bytes, or `boundMs` have passed since the write; `reply` is terminated
// whenever `capacity` is not 0. Each read returns as soon as bytes have come and the modem
// pauses; one that brings nothing (the wait ran out, or the port went away) ends the exchange,
// a failed write does not (the reads take what still comes within the bound). The port's
// configured time-outs are in force again afterwards; a closed port is opened for each write
// and read.
AtReply ExchangeAtCommand(SerialPort& port, const char* command, char* reply, size_t capacity, DWORD boundMs);
