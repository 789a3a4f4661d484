#pragma once
// The keys typed on the canvas that act as commands, and panning with the keys and ":pan".

void cm_pan(const char* args);
int command_key(const char* typed);
int pan_key(int key, int digits_only);
// Forgets the last typed command line (tests, editor end).
void command_keys_reset();
