#pragma once
// ":option", the Preferences dialog over the editor's settings, and the schematic editor's
// answers to the layer's dialogs (its settings by name, its command runner, its help and its
// simulator link).
class EditorSettings;

EditorSettings* schematic_settings();

void cm_option(const char* args);
