#include "cmpending.h"

#include "edhooks.h"

namespace {

void not_yet(const char* word) { message_outf("\n'%s': not available in this editor yet", word); }

}  // namespace

void cm_cd(const char*) { not_yet(":cd"); }
void cm_cload(const char*) { not_yet(":cload"); }
void cm_color(const char*) { not_yet(":color"); }
void cm_copyclip(const char*) { not_yet(":copyclip"); }
void cm_delpathdir(const char*) { not_yet(":delpathdir"); }
void cm_import(const char*) { not_yet(":import"); }
void cm_linestyle(const char*) { not_yet(":linestyle"); }
void cm_modtext(const char*) { not_yet(":modtext"); }
void cm_movetext(const char*) { not_yet(":movetext"); }
void cm_note(const char*) { not_yet(":note"); }
void cm_option_unavailable(const char*) { not_yet(":option"); }
void cm_plot(const char*) { not_yet(":plot"); }
void cm_relabel(const char*) { not_yet(":relabel"); }
void cm_remmenu(const char*) { not_yet(":remmenu"); }
void cm_setupplotter(const char*) { not_yet(":setupplotter"); }
void cm_sleep(const char*) { not_yet(":sleep"); }
void cm_text(const char*) { not_yet(":text"); }
void cm_txtdlg(const char*) { not_yet(":txtdlg"); }
void cm_txtsizedlg(const char*) { not_yet(":txtsizedlg"); }
void cm_toolbar(const char*) { not_yet(":toolbar"); }
void cm_transferfocus(const char*) { not_yet(":transferfocus"); }
void cm_writepath(const char*) { not_yet(":writepath"); }
void cm_writerc(const char*) { not_yet(":writerc"); }
void cm_analyse(const char*) { not_yet(":analyse"); }
void cm_block(const char*) { not_yet(":block"); }
void cm_exec(const char*) { not_yet(":exec"); }
void cm_findlabel(const char*) { not_yet(":findlabel"); }
void cm_findsymbol(const char*) { not_yet(":findsymbol"); }
void cm_findbyprop(const char*) { not_yet(":findbyprop"); }
void cm_next(const char*) { not_yet(":next"); }
void cm_node(const char*) { not_yet(":node"); }
void cm_qcheck(const char*) { not_yet(":qcheck"); }
void cm_return(const char*) { not_yet(":return"); }
void cm_smithtool(const char*) { not_yet(":smithtool"); }
void cm_filtertool(const char*) { not_yet(":filtertool"); }
void cm_subedit(const char*) { not_yet(":subedit"); }
