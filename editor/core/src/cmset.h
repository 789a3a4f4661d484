#pragma once
// The commands that change the variables: ":set", ":toggle" and ":prompt".

void cm_set(const char* args);
void cm_toggle(const char* args);
void cm_prompt(const char* args);
