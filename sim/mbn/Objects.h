// The stand-in's COM classes, created by the class factory of Module.cpp.
#pragma once

#include "mbn/MbnApi.h"

IUnknown* NewInterfaceManager();
IUnknown* NewConnectionManager();
IUnknown* NewConnectionProfileManager();
// Starts watching the scenario for changes made from outside (once per process).
void StartScenarioWatch();
// The scenario file's last-write time as the watch saw it at its newest look (0 before the first).
ULONGLONG WatchLookedAt();
