// Marks of the start-up phases, for measuring where the time to the first paint goes: each mark
// is a name and the performance counter at that point. They cost a counter read each; they are
// written out only when the environment variable VEROMARK_PHASE_FILE names a file.
#pragma once

// Records that the phase ending here is done. `name` must be a literal; later marks than the
// table holds are dropped. Main (user-interface) thread only.
void MarkPhase(const char* name);
// Writes "<name> <counter>" lines to the file named by VEROMARK_PHASE_FILE, if it is set.
void WritePhaseMarks();
