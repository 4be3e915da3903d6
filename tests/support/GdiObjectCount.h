// Live GDI objects of this process, counted in-process: GetGuiResources answers 0 under Wine,
// but GetObjectType recognises every live handle among the low-word values 1-0xFFFF.
#pragma once

namespace testsupport {

int GdiObjectCount();

}  // namespace testsupport
