#pragma once
// The busy state: while long work runs (the analysis sets 0x1F, a graph being made 8) the
// registered commands and their menu items are greyed, the accelerators blocked, the editor
// locked and the report dialog kept out of the way; idle again, everything is as it was.
#include "plat/types.h"

namespace jq {

enum : unsigned { kBusyAnalysis = 0x1F, kBusyGraph = 0x8 };

// Sets (or clears) bits of the mask; set with bits 0 clears it. The previous mask.
unsigned SetBusyState(unsigned bits, int set);
unsigned BusyMask();
// Mode 0: pairs (id, state) ended by id 0; mode 1: triples (first id, count, state) ended by 0.
int RegisterBusyCommands(int mode, const int* values);
void RegisterStandardBusyCommands();
void FreeBusyCommandList();
int ResetBusyState();

}  // namespace jq
