#pragma once
// Commands of the table whose work this editor does not do yet: each says so when run, so that
// the table holds every command word and abbreviations resolve against all of them.
void cm_cd(const char* args);
void cm_cload(const char* args);
void cm_color(const char* args);
void cm_copyclip(const char* args);
void cm_delpathdir(const char* args);
void cm_import(const char* args);
void cm_linestyle(const char* args);
void cm_modtext(const char* args);
void cm_movetext(const char* args);
void cm_note(const char* args);
// ":option" of an editor whose settings the Preferences pages do not know.
void cm_option_unavailable(const char* args);
void cm_plot(const char* args);
void cm_relabel(const char* args);
void cm_remmenu(const char* args);
void cm_setupplotter(const char* args);
void cm_sleep(const char* args);
void cm_text(const char* args);
void cm_txtdlg(const char* args);
void cm_txtsizedlg(const char* args);
void cm_toolbar(const char* args);
void cm_transferfocus(const char* args);
void cm_writepath(const char* args);
void cm_writerc(const char* args);
void cm_analyse(const char* args);
void cm_block(const char* args);
void cm_exec(const char* args);
void cm_findlabel(const char* args);
void cm_findsymbol(const char* args);
void cm_findbyprop(const char* args);
void cm_next(const char* args);
void cm_node(const char* args);
void cm_qcheck(const char* args);
void cm_return(const char* args);
void cm_smithtool(const char* args);
void cm_filtertool(const char* args);
void cm_subedit(const char* args);
