#pragma once
// Document templates (one per document type: resources, document, frame and view factories)
// and the document manager that holds them.
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "plat/app/document.h"

namespace plat {

class FrameWnd;
class DocTemplate;
using POSITION = void*;  // an opaque place in a list; null at the end

using DocumentFactory = std::function<Document*()>;
using FrameFactory = std::function<FrameWnd*()>;
using ViewFactory = std::function<View*()>;
template <class T>
DocumentFactory DocumentOf() {
    return [] { return static_cast<Document*>(new T); };
}
template <class T>
FrameFactory FrameOf() {
    return [] { return static_cast<FrameWnd*>(new T); };
}
template <class T>
ViewFactory ViewOf() {
    return [] { return static_cast<View*>(new T); };
}

// Handed to a frame's creation: what to put in it.
struct CreateContext {
    ViewFactory newView;
    Document* currentDoc = nullptr;
    DocTemplate* newDocTemplate = nullptr;
    View* lastView = nullptr;
    FrameWnd* currentFrame = nullptr;
};

class PLAT_API DocTemplate : public CmdTarget {
public:
    // Fields of the template's document string (its string resource, fields split by "\n").
    enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };
    enum Confidence {
        noAttempt,
        maybeAttemptForeign,
        maybeAttemptNative,
        yesAttemptForeign,
        yesAttemptNative,
        yesAlreadyOpen
    };

    DocTemplate(UINT resourceId, DocumentFactory doc, FrameFactory frame, ViewFactory view);
    ~DocTemplate() override;

    // Loads the document string, the shared menu and the accelerators of the resource id
    // from the resource chain (the document manager calls it when the template is added).
    virtual void LoadTemplate();
    virtual BOOL GetDocString(std::string& out, DocStringIndex index) const;
    std::string GetDocString(DocStringIndex index) const;

    virtual POSITION GetFirstDocPosition() const = 0;
    virtual Document* GetNextDoc(POSITION& pos) const = 0;
    virtual void AddDocument(Document* doc);
    virtual void RemoveDocument(Document* doc);
    virtual Confidence MatchDocType(const char* path, Document*& match);
    virtual Document* OpenDocumentFile(const char* path, BOOL makeVisible = TRUE) = 0;
    virtual Document* CreateNewDocument();
    virtual FrameWnd* CreateNewFrame(Document* doc, FrameWnd* other);
    virtual void InitialUpdateFrame(FrameWnd* frame, Document* doc, BOOL makeVisible = TRUE);
    virtual void SetDefaultTitle(Document* doc) = 0;
    virtual BOOL SaveAllModified();
    virtual void CloseAllDocuments(BOOL endSession);
    virtual void OnIdle();

    UINT m_nIDResource = 0;
    HMENU m_hMenuShared = nullptr;  // the menu of its frames (MDI)
    HACCEL m_hAccelTable = nullptr;
    std::string m_strDocStrings;  // "\n"-separated fields

protected:
    DocumentFactory m_newDoc;
    FrameFactory m_newFrame;
    ViewFactory m_newView;
    UINT m_nUntitledCount = 0;
};

class PLAT_API MultiDocTemplate : public DocTemplate {
public:
    using DocTemplate::DocTemplate;
    ~MultiDocTemplate() override;
    POSITION GetFirstDocPosition() const override;
    Document* GetNextDoc(POSITION& pos) const override;
    void AddDocument(Document* doc) override;
    void RemoveDocument(Document* doc) override;
    Document* OpenDocumentFile(const char* path, BOOL makeVisible = TRUE) override;
    void SetDefaultTitle(Document* doc) override;
    size_t DocumentCount() const { return m_docList.size(); }

protected:
    std::vector<Document*> m_docList;
};

class PLAT_API SingleDocTemplate : public DocTemplate {
public:
    using DocTemplate::DocTemplate;
    ~SingleDocTemplate() override;
    POSITION GetFirstDocPosition() const override;
    Document* GetNextDoc(POSITION& pos) const override;
    void AddDocument(Document* doc) override;
    void RemoveDocument(Document* doc) override;
    Document* OpenDocumentFile(const char* path, BOOL makeVisible = TRUE) override;
    void SetDefaultTitle(Document* doc) override;

protected:
    Document* m_pOnlyDoc = nullptr;
};

class PLAT_API DocManager {
public:
    DocManager();
    virtual ~DocManager();  // deletes its templates
    DocManager(const DocManager&) = delete;
    DocManager& operator=(const DocManager&) = delete;

    virtual void AddDocTemplate(DocTemplate* t);
    // Takes the template out of the list and deletes it; false when it is not there.
    BOOL RemoveDocTemplate(DocTemplate* t);
    const std::vector<DocTemplate*>& GetTemplates() const { return m_templateList; }
    POSITION GetFirstDocTemplatePosition() const;
    DocTemplate* GetNextDocTemplate(POSITION& pos) const;

    // The template with the best match opens the file (an open document is brought forward).
    virtual Document* OpenDocumentFile(const char* path);
    virtual void OnFileNew();   // one template: new document; several: the New dialog
    virtual void OnFileOpen();  // the open dialog, then OpenDocumentFile
    virtual BOOL DoPromptFileName(std::string& fileName, UINT titleId, DWORD flags, BOOL open, DocTemplate* tmpl);
    virtual BOOL SaveAllModified();
    virtual void CloseAllDocuments(BOOL endSession);
    virtual int GetOpenDocumentCount();
    virtual void OnIdle();
    virtual BOOL OnDDECommand(const char* command);

protected:
    // The template that matches a path best (earlier templates win ties), or null; *open is
    // the document that already holds the path, when one does.
    DocTemplate* MatchTemplate(const std::string& path, Document** open) const;

    std::vector<DocTemplate*> m_templateList;
};

// The filter text "name\0*.ext\0" of one template for a file dialog; empty without one.
PLAT_API std::string TemplateFilter(DocTemplate* t);

}  // namespace plat
