// Which threads of this process have started running. Wine kills a thread that is still starting
// when its process ends with a signal that thread cannot take yet, and the whole process then
// dies with a segmentation fault (exit code 139) after its work is done. A test process that has
// just made a thread (GoogleTest makes one at a thread's first SCOPED_TRACE or failure, to watch
// for its end) waits for it to have started before it ends.
#pragma once

#include <windows.h>

namespace testsupport {

// True once every other thread of this process has run its start-up (the loader has told the
// process of it), or has ended.
bool AllThreadsStarted();

// Waits, at most `timeoutMs`, for AllThreadsStarted(); false if it did not come.
bool WaitForThreadStarts(DWORD timeoutMs);

}  // namespace testsupport
