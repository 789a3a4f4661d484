#pragma once
// The symbol editor's document, frame and view: the editor platform's classes with the members
// the symbol editor does differently (its tool table and fly-out panes, its text commands, the
// notices it takes and sends, and the port check before a used symbol is saved).
#include <string>

#include "symdoc.h"
#include "symframe.h"
#include "symview.h"

// One row of the tool table: a button's command id, its fly-out group (-1 none), the command
// text it runs and its label.
struct SymbolTool {
    plat::UINT id;
    int group;
    const char* command;
    const char* label;
};
const SymbolTool* symbol_tool(plat::UINT id);
// The command ids of a fly-out group, in the fly-out table's order.
int symbol_flyout_ids(int group, plat::UINT* ids, int size);

class SymbolEditorDoc : public CSymbolDoc {
protected:
    // A symbol has no companion file.
    std::string CompanionOf(const std::string&) const override { return std::string(); }
};

class SymbolEditorFrame : public CSymbolFrame {
public:
    void OnMDIActivate(plat::BOOL activate, plat::HWND activated, plat::HWND deactivated) override;
    plat::LRESULT WindowProc(plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp) override;
    int OnFlyOutToolBar(plat::UINT id, const void* info);
};

class SymbolEditorView : public CSymbolView {
public:
    int TextCommand(const char* text) override;
    void MenuCommand(plat::UINT id, int code = 0) override;
    plat::BOOL OnNotify(plat::WPARAM wp, plat::LPARAM lp, plat::LRESULT* result) override;
    void OnInitMenuPopup(plat::HMENU popup, plat::UINT index, plat::BOOL sysMenu) override;

protected:
    void StartEditing() override;
    const char* DesignWord() const override { return "symbol"; }
    bool BeforeSave(bool named) override;
    void AfterSave() override;

private:
    bool m_portCheck = false;
};
