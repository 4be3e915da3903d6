// The narrow text of the debug report, formatted into a fixed buffer and written piece by piece:
// nothing here touches the heap, which may be what failed.
#pragma once

#include <windows.h>
#include <stdarg.h>

class ReportWriter
{
public:
    static const int PIECE_LENGTH = 2048;

    // `file` may be invalid: every write is then dropped. Tests hand a null file and read Text().
    explicit ReportWriter(HANDLE file);
    ReportWriter(const ReportWriter&) = delete;
    ReportWriter& operator=(const ReportWriter&) = delete;

    // printf rules; one piece, cut to PIECE_LENGTH. A failing write is ignored.
    void Write(const char* format, ...);
    // Formatted as wide text, written in the ANSI code page.
    void WriteWide(const wchar_t* format, ...);

    // Also keeps what is written in `buffer` (as much as fits), for tests.
    void KeepCopy(char* buffer, unsigned capacity);
    const char* Copy() const { return copy; }

private:
    void WritePiece(const char* text, int length);

    HANDLE file;
    char piece[PIECE_LENGTH + 1];
    wchar_t widePiece[PIECE_LENGTH + 1];
    char* copy;
    unsigned copyCapacity;
    unsigned copyLength;
};
