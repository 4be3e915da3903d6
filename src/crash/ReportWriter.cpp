#include "crash/ReportWriter.h"

#include <stdio.h>
#include <string.h>

namespace {

// What a cut formatting call leaves: the count written, the whole buffer when it did not fit.
int FittedLength(int length, int capacity) { return (length < 0 || length > capacity) ? capacity : length; }

}  // namespace

ReportWriter::ReportWriter(HANDLE file) : file(file), copy(nullptr), copyCapacity(0), copyLength(0)
{
    piece[0] = 0;
    widePiece[0] = 0;
}

void ReportWriter::KeepCopy(char* buffer, unsigned capacity)
{
    copy = buffer;
    copyCapacity = capacity;
    copyLength = 0;
    if (copy && capacity)
        copy[0] = 0;
}

void ReportWriter::Write(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    int length = FittedLength(_vsnprintf(piece, PIECE_LENGTH, format, arguments), PIECE_LENGTH);
    va_end(arguments);
    piece[length] = 0;
    WritePiece(piece, length);
}

void ReportWriter::WriteWide(const wchar_t* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    int length = FittedLength(_vsnwprintf(widePiece, PIECE_LENGTH, format, arguments), PIECE_LENGTH);
    va_end(arguments);
    widePiece[length] = 0;
    int bytes = WideCharToMultiByte(CP_ACP, 0, widePiece, length, piece, PIECE_LENGTH, nullptr, nullptr);
    if (bytes < 0)
        bytes = 0;
    piece[bytes] = 0;
    WritePiece(piece, bytes);
}

void ReportWriter::WritePiece(const char* text, int length)
{
    if (length <= 0)
        return;
    if (file && file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file, text, static_cast<DWORD>(length), &written, nullptr);
    }
    if (copy && copyCapacity > 1) {
        unsigned room = copyCapacity - 1 - copyLength;
        unsigned count = static_cast<unsigned>(length) < room ? static_cast<unsigned>(length) : room;
        memcpy(copy + copyLength, text, count);
        copyLength += count;
        copy[copyLength] = 0;
    }
}
