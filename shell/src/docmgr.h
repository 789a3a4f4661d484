#pragma once
// The shell's document manager: the Template List turned into proxy templates, the
// templates with special roles, opening by name, the file dialogs and File New.
#include <memory>
#include <string>

#include "plat/app.h"
#include "proxytmpl.h"
#include "templist.h"

namespace shell {

class CShellDocManager : public plat::DocManager {
public:
    CShellDocManager();
    ~CShellDocManager() override;

    // Reads and parses the store; false when a proxy could not be created.
    bool LoadTemplates(const std::string& profileFile, const std::string& programBase);
    CProxyDocTemplate* SimulatorTemplate(int index);
    bool RemoveTemplate(plat::DocTemplate* t) { return RemoveDocTemplate(t) != 0; }

    plat::Document* OpenDocumentFile(const char* path) override;
    plat::BOOL DoPromptFileName(std::string& fileName, plat::UINT titleId, plat::DWORD flags, plat::BOOL open,
                                plat::DocTemplate* tmpl) override;
    void OnFileNew() override;

    CTemplateList* Store() const { return m_pStore.get(); }
    CProxyDocTemplate* m_pSim1 = nullptr;
    CProxyDocTemplate* m_pSim2 = nullptr;
    int m_nCount = CTemplateList::kSize;
    CProxyDocTemplate* m_pHiddenProject = nullptr;
    CProxyDocTemplate* m_pProject = nullptr;
    CProxyDocTemplate* m_pLastSimLookup = nullptr;
    CProxyDocTemplate* m_pTextFiles = nullptr;

private:
    std::unique_ptr<CTemplateList> m_pStore;
};

// The filter of one template for a file dialog; `defExt` and `filterIndex` are set for the
// first template of a list.
void AppendTemplateFilter(plat::DocTemplate* t, std::string& filter, int& count, std::string* defExt, int* filterIndex);

}  // namespace shell
