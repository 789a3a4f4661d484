#pragma once
// ":option", the Preferences dialog over the editor's settings, and the editors' answers to the layer's dialogs (its settings by name, its command runner, its help and its
// simulator link).
class EditorSettings;

EditorSettings* schematic_settings();
// The symbol editor's answers: its port base names and line style shown, its properties'
// visibility where the schematic editor has the sub-cells'.
EditorSettings* symbol_settings();

void cm_option(const char* args);
