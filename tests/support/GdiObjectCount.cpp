#include "support/GdiObjectCount.h"

#include <windows.h>

namespace testsupport {

int GdiObjectCount()
{
    int count = 0;
    for (ULONG_PTR value = 1; value <= 0xFFFF; ++value) {
        if (GetObjectType(reinterpret_cast<HGDIOBJ>(value)) != 0)
            ++count;
    }
    return count;
}

}  // namespace testsupport
