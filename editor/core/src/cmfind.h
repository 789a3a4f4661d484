#pragma once
// Finding things in the design and bringing them into view: instances by the start of their
// label (":findlabel", then ":next") or by their whole label (":findsymbol"), objects by a
// property (":findbyprop"), the wires of a net (":node"); starting another program (":exec");
// and ":block", which makes a rectangular block symbol on the spot and starts placing it.
void cm_next(const char* args);
void cm_findlabel(const char* args);
void cm_findsymbol(const char* args);
void cm_findbyprop(const char* args);
void cm_node(const char* args);
void cm_exec(const char* args);
void cm_block(const char* args);

void find_state_reset();
