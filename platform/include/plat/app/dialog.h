#pragma once
// Dialogs from templates (modal and modeless), dialog units, data exchange, and the file
// dialog. Every modal dialog first asks the modal hook (ModalRequest kind Dialog with the
// template's name or id); a hook answer is pressed as that button of the dialog.
#include <string>
#include <vector>
#include "plat/app/controls.h"
#include "plat/app/wnd.h"
#include "plat/app/resource.h"

namespace plat {

using DLGPROC = std::intptr_t (*)(HWND, UINT, WPARAM, LPARAM);
inline constexpr const char* kDialogClass = "#32770";

PLAT_API std::intptr_t DialogBoxParam(HINSTANCE module, const char* templ, HWND owner, DLGPROC proc, LPARAM param);
PLAT_API HWND CreateDialogParam(HINSTANCE module, const char* templ, HWND owner, DLGPROC proc, LPARAM param);
PLAT_API HWND CreateDialogIndirectParam(const DialogTemplate& templ, HWND owner, DLGPROC proc, LPARAM param);
PLAT_API BOOL EndDialog(HWND dlg, std::intptr_t result);
PLAT_API BOOL IsDialogMessage(HWND dlg, MSG* m);
PLAT_API BOOL MapDialogRect(HWND dlg, RECT* r);
PLAT_API LRESULT DefDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
// The dialog a modal hook is being asked about (to fill or read its controls), or null.
PLAT_API HWND CurrentModalDialog();

PLAT_API BOOL SetDlgItemText(HWND dlg, int id, const char* text);
PLAT_API std::string GetDlgItemTextString(HWND dlg, int id);
PLAT_API UINT GetDlgItemText(HWND dlg, int id, char* buf, int size);
PLAT_API BOOL SetDlgItemInt(HWND dlg, int id, UINT value, BOOL isSigned);
PLAT_API UINT GetDlgItemInt(HWND dlg, int id, BOOL* ok, BOOL isSigned);
PLAT_API BOOL CheckDlgButton(HWND dlg, int id, UINT check);
PLAT_API UINT IsDlgButtonChecked(HWND dlg, int id);
PLAT_API BOOL CheckRadioButton(HWND dlg, int first, int last, int check);
PLAT_API LRESULT SendDlgItemMessage(HWND dlg, int id, UINT msg, WPARAM wp, LPARAM lp);

class Dialog;

// Moves values between a dialog's controls and its members (save: controls to members).
// A failed check shows its message, puts the focus on the control and fails the exchange.
class PLAT_API DataExchange {
public:
    DataExchange(Dialog* dlg, BOOL save) : m_pDlgWnd(dlg), m_bSaveAndValidate(save) {}
    HWND PrepareCtrl(int id);
    void Fail();  // shows nothing more; marks the exchange failed
    Dialog* m_pDlgWnd;
    BOOL m_bSaveAndValidate;
    bool m_failed = false;
    int m_idLastControl = 0;
};
PLAT_API void DDX_Text(DataExchange* dx, int id, std::string& value);
PLAT_API void DDX_Text(DataExchange* dx, int id, int& value);
PLAT_API void DDX_Text(DataExchange* dx, int id, double& value);
PLAT_API void DDX_Check(DataExchange* dx, int id, int& value);
PLAT_API void DDX_Radio(DataExchange* dx, int firstId, int& value);  // index in the group, -1 none
PLAT_API void DDX_LBIndex(DataExchange* dx, int id, int& index);
PLAT_API void DDX_CBIndex(DataExchange* dx, int id, int& index);
PLAT_API void DDX_LBString(DataExchange* dx, int id, std::string& value);
PLAT_API void DDX_CBString(DataExchange* dx, int id, std::string& value);
PLAT_API void DDV_MinMaxInt(DataExchange* dx, int value, int min, int max);
PLAT_API void DDV_MinMaxDouble(DataExchange* dx, double value, double min, double max);
PLAT_API void DDV_MaxChars(DataExchange* dx, const std::string& value, int max);

class PLAT_API Dialog : public Wnd {
public:
    explicit Dialog(UINT templateId = 0, Wnd* parent = nullptr);
    Dialog(const char* templateName, Wnd* parent);
    ~Dialog() override;

    virtual std::intptr_t DoModal();
    // Runs a dialog made with Create modally from here on, as DoModal runs its own (the modal
    // hook answers first); the window goes when the loop ends. The result of EndDialog.
    std::intptr_t RunModalLoop();
    // Modeless: the window stays until DestroyWindow.
    [[nodiscard]] virtual BOOL Create(UINT templateId, Wnd* parent = nullptr);
    BOOL CreateIndirect(const DialogTemplate& templ, Wnd* parent = nullptr);
    void EndDialog(std::intptr_t result);
    BOOL UpdateData(BOOL save = TRUE);

    virtual BOOL OnInitDialog();  // runs UpdateData(FALSE); true: focus to the first control
    virtual void OnOK();          // UpdateData(TRUE), then EndDialog(IDOK)
    virtual void OnCancel();      // EndDialog(IDCANCEL)
    virtual void DoDataExchange(DataExchange* dx);

    BOOL OnCmdMsg(UINT id, int code, void* extra, CmdHandlerInfo* info) override;
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
    LRESULT DefWindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
    BOOL PreTranslateMessage(MSG* m) override;

    std::string m_templateName;  // the id in decimal for an id
    UINT m_nIDTemplate = 0;
    Wnd* m_pParentWnd = nullptr;
    const DialogTemplate* m_pTemplate = nullptr;  // an in-memory template in place of a resource

    // The template used: the in-memory one, else the resource.
    const DialogTemplate* Template() const;
    static DLGPROC DialogObjectProcAddress();

protected:
    static std::intptr_t DialogObjectProc(HWND, UINT, WPARAM, LPARAM);
};

enum : DWORD {
    OFN_READONLY = 0x1,
    OFN_OVERWRITEPROMPT = 0x2,
    OFN_HIDEREADONLY = 0x4,
    OFN_NOCHANGEDIR = 0x8,
    OFN_ENABLEHOOK = 0x20,
    OFN_ALLOWMULTISELECT = 0x200,
    OFN_PATHMUSTEXIST = 0x800,
    OFN_FILEMUSTEXIST = 0x1000,
    OFN_EXPLORER = 0x80000,
    OFN_LONGNAMES = 0x200000,
    OFN_PICKFOLDERS = 0x10000000  // the layer's: a folder is chosen, not a file
};

// The open and save dialogs. The filter is "name\0pattern\0..." pairs.
class PLAT_API FileDialog {
public:
    explicit FileDialog(BOOL open, const char* defExt = nullptr, const char* fileName = nullptr,
                        DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char* filter = nullptr,
                        HWND owner = nullptr);
    virtual ~FileDialog() = default;
    virtual std::intptr_t DoModal();
    std::string GetPathName() const { return m_fileName; }
    // The chosen name's offset of its file part (as Windows reports it).
    int GetFileOffset() const;
    // Every chosen file's path. With OFN_ALLOWMULTISELECT the answer is Windows' own: one file as
    // its path, several as the folder and then the names, separated by blanks (or, explorer style,
    // by null characters); a name holding a folder of its own stands as it is.
    std::vector<std::string> GetPathNames() const;
    BOOL m_bOpen;
    std::string m_title, m_initialDir, m_fileName, m_defExt, m_filter;
    DWORD m_flags;
    int m_filterIndex = 1;
    HWND m_owner;
    // With OFN_ENABLEHOOK the dialog shown is a dialog window of the layer holding the chooser,
    // and the hook sees its messages first: WM_INITDIALOG with this record in lParam, WM_DESTROY
    // as it goes (a hook that keeps the dialog's place reads and writes it there).
    DLGPROC m_hook = nullptr;

private:
    std::vector<std::string> m_paths;  // the files the real dialog chose, whatever their names hold
};
// Answers the file dialog a modal hook is being asked about with this path.
PLAT_API void AnswerFileDialog(const char* path);

}  // namespace plat
