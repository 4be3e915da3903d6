// Resource identifiers shared by the resource script and the program.
#pragma once

#define IDR_MANIFEST 1
