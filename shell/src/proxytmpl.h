#pragma once
// A document template that knows one Template List entry and binds the plug-in library
// that serves it on first use, then forwards the document operations to the plug-in's
// own template.
#include <string>

#include "plat/app.h"
#include "plat/module.h"

namespace shell {

using AttachDllFn = plat::DocTemplate* (*)();

class CProxyDocTemplate : public plat::MultiDocTemplate {
public:
    CProxyDocTemplate();
    ~CProxyDocTemplate() override;
    // Stores the entry (fields separated by newlines) and reads "AutoUnloadDll".
    bool Create(const std::string& entryText);

    plat::BOOL OnCmdMsg(plat::UINT id, int code, void* extra, plat::CmdHandlerInfo* info) override;
    plat::POSITION GetFirstDocPosition() const override;
    plat::Document* GetNextDoc(plat::POSITION& pos) const override;
    void RemoveDocument(plat::Document* doc) override;
    Confidence MatchDocType(const char* path, plat::Document*& match) override;
    plat::BOOL SaveAllModified() override;
    void CloseAllDocuments(plat::BOOL endSession) override;
    plat::Document* OpenDocumentFile(const char* path, plat::BOOL makeVisible = plat::TRUE) override;
    void OnIdle() override;
    const plat::MessageMap* GetMessageMap() const override;

    plat::DocTemplate* PluginTemplate() const { return m_pPlugin; }
    plat::HMODULE Library() const { return m_hLibrary; }
    bool AutoUnload() const { return m_bAutoUnload; }
    std::string Field(int index) const;

private:
    bool Bind(bool* loadedNow);
    void Unbind();
    void OnAutoUnloadOn() { m_bAutoUnload = true; }

    plat::DocTemplate* m_pPlugin = nullptr;
    AttachDllFn m_pAttach = nullptr;
    plat::HMODULE m_hLibrary = nullptr;
    bool m_bAutoUnload = false;
};

// Finds a file as the system's file search would: as given, then in the program's folder,
// the library folder and along PATH.
bool SearchFile(const std::string& name);
// Before a plug-in library goes: the main frame's modeless slot and the menu properties
// that still point into it are cleared.
void ForgetPointersInto(plat::HMODULE lib);

}  // namespace shell
