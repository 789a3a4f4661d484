#pragma once
// The document of one open schematic: titles, paths, the modified state, the save and close
// protocol, the companion symbol beside the schematic and the parent of a sub-edit.
#include <string>

#include "plat/app.h"
#include "plugkit/plugmsg.h"

class CSymbolView;

class CSymbolDoc : public plat::Document {
public:
    CSymbolDoc();
    ~CSymbolDoc() override;

    std::string m_subeditParent;
    std::string m_unused;
    std::string m_companion;  // the ".sym" beside the schematic, or empty
    int m_saving = 0;
    int m_pagesAcross = 1, m_pagesDown = 1;
    double m_marginTop = 1, m_marginBottom = 1, m_marginLeft = 1, m_marginRight = 1;
    int m_inches = 1;

    void SetTitle(const char* title) override;
    plat::BOOL IsModified() override;
    void SetModifiedFlag(plat::BOOL modified = plat::TRUE) override;
    plat::BOOL OnNewDocument() override;
    plat::BOOL OnOpenDocument(const char* path) override;
    plat::BOOL OnSaveDocument(const char* path) override;
    void OnCloseDocument() override;
    plat::BOOL SaveModified() override;
    int AskToSave(plat::BOOL exiting) override;
    plat::BOOL SaveBeforeClose() override;
    void PreCloseFrame(plat::FrameWnd* frame) override;
    plat::BOOL DoSave(const char* path, plat::BOOL replace = plat::TRUE) override;
    plat::BOOL DoFileSave() override;
    const plat::MessageMap* GetMessageMap() const override;

    void ImportProjectSearchPaths();
    void RefreshFrameMenu(CSymbolView* view);
    // The margins of the application profile (section "Settings", key "Margins").
    void ReadMargins();
    void WriteMargins();
    CSymbolView* FirstEditorView() const;

protected:
    // The symbol file that goes with the document's file and follows it to a new name (the
    // ".sym" beside a schematic), or empty for none.
    virtual std::string CompanionOf(const std::string& path) const;

private:
    void OnSaveCommand() { DoFileSave(); }
    void OnSaveAsCommand() { DoSave(nullptr); }
    // Page set-up: the print set-up dialog with the printing choices of the document.
    void OnPageSetup();
};

// The editor's save dialog for a design of the default extension: the chosen name, or empty.
std::string editor_save_dialog(const char* extension, const char* filter, const char* pattern);
// The editor's open dialog for a file that exists: the chosen name, or empty.
std::string editor_open_dialog(const char* filter, const char* pattern);

// Copies the companion symbol to its new name, with the symbol's name label renamed; false
// when the old file cannot be read or the new one cannot be written.
bool copy_companion_symbol(const std::string& from, const std::string& to);
