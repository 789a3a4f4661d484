#pragma once
// The editors' print dialog: the class library's print dialog over one of the main program's two
// templates. In set-up mode ("Print Setup", 27936) it adds the page margins in inches or
// millimetres with spin buttons, the border, the windowed portion and a fit to so many pages
// wide and tall; in print mode ("Print", 27937) the choice of the current or all schematics.
#include "plat/app.h"

enum : int { PRINT_SETUP_TEMPLATE = 27936, PRINT_TEMPLATE = 27937 };

class CCustomPrintDlg : public plat::PrintDialog {
public:
    CCustomPrintDlg(plat::BOOL setupMode, plat::DWORD flags, plat::Wnd* parent = nullptr);

    int m_printBorder = 0;
    int m_windowedPortion = 0;
    int m_setupMode;
    int m_allSchematics = 0;
    int m_units = 1;                     // 1 inches, 0 millimetres
    double m_margins[4] = {1, 1, 1, 1};  // top, bottom, left, right, in the units
    int m_fitWide = 1, m_fitTall = 1;
    int m_firstPaint = 1;

    void DoDataExchange(plat::DataExchange* dx) override;
    plat::BOOL OnInitDialog() override;
    plat::BOOL OnCommand(plat::WPARAM wp, plat::LPARAM lp) override;
    plat::BOOL OnNotify(plat::WPARAM wp, plat::LPARAM lp, plat::LRESULT* result) override;
    plat::LRESULT WindowProc(plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp) override;

private:
    void Initialise();
    void Fill();
    void PageRange(bool on);
    void MarginEdited(int index);
    void SetUnits(int units);
    bool m_filling = false;
};
