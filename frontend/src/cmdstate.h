#pragma once
// The command state table: whether each of fifteen commands is enabled and checked; the
// command procedure and the graph glue write it, the enable handlers read it.
#include "plat/types.h"

namespace jq {

// Every entry enabled and unchecked, Accumulate and Lock checked as their settings are.
void InitCommandStates(int accumulate, int locked);
// 0 enabled and unchecked; 1 enabled and checked; 2 disabled, check kept; else enabled, check kept.
void SetCommandState(plat::UINT id, int state);
// Copies both flags (nothing written for a command outside the table); answers the check.
int GetCommandState(plat::UINT id, int* enabled, int* checked);
void PutCommandState(plat::UINT id, int enabled, int checked);
bool InCommandStateTable(plat::UINT id);

// The open and save dialogs' hook: their position kept between uses.
std::intptr_t FileDialogHook(plat::HWND dialog, plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp);

}  // namespace jq
