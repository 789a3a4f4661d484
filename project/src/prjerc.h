#pragma once
// The Error Checking Result dialog: made modeless while the check runs ("PLEASE WAIT!"), then
// run modally over the reports it lists; Continue and Cancel only before an analysis.
#include <string>

#include "plat/app.h"

namespace prj {

class CErcResultDialog : public plat::Dialog {
public:
    explicit CErcResultDialog(int askContinue);
    plat::BOOL OnInitDialog() override;
    void ShowReport(const std::string& text);
    // 1 (OK) or 2 (Cancel); -1 when it ended otherwise.
    int RunModal();
    void EndIfRunning();
    bool Running() const { return m_running; }
    void OnOK() override { Finish(plat::IDOK); }
    void OnCancel() override { Finish(plat::IDCANCEL); }

private:
    plat::HWND Item(int id) const;
    void Finish(int result);
    int m_ask;
    int m_result = -1;
    bool m_running = false;
};

}  // namespace prj
