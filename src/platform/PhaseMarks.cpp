#include "platform/PhaseMarks.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

struct Mark
{
    const char* name;
    LONGLONG counter;
};

const int MAX_MARKS = 16;
Mark marks[MAX_MARKS];
int markCount = 0;

}  // namespace

void MarkPhase(const char* name)
{
    if (markCount >= MAX_MARKS)
        return;
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    marks[markCount].name = name;
    marks[markCount].counter = now.QuadPart;
    ++markCount;
}

void WritePhaseMarks()
{
    wchar_t path[MAX_PATH];
    DWORD length = GetEnvironmentVariableW(L"VEROMARK_PHASE_FILE", path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return;
    FILE* out = _wfopen(path, L"w");
    if (!out)
        return;
    for (int i = 0; i < markCount; ++i) {
        char counter[24];
        _i64toa(marks[i].counter, counter, 10);
        std::fprintf(out, "%s %s\n", marks[i].name, counter);
    }
    std::fclose(out);
}
