// Qt's colour and font dialogs behind ChooseColor and ChooseFont when no hook answers.
#include <QApplication>
#include <QColorDialog>
#include <QFontDialog>
#include <QTimer>
#include <cstring>
#include "plat/app/commdlg.h"
#include "qt_test_util.h"

using namespace plat;
using namespace qt_test;

namespace {

// Runs `act` on the modal dialog of type D as soon as its loop runs.
template <class D, class F>
void WhenShown(F act) {
    // The chosen dialog call blocks in its own loop, so this must be queued before it; the zero
    // timer then fires inside that loop. `act` is captured by copy because WhenShown has returned
    // by then.
    QTimer::singleShot(0, [act] {
        auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        act(d);
    });
}

}  // namespace

// The first call accepts a new colour, the second cancels: after a cancel rgbResult must still
// hold the caller's (4, 5, 6).
TEST(QtCommonDialogs, ColourChosenAndCustomColoursKept) {
    StartGui();
    WhenShown<QColorDialog>([](QColorDialog* d) {
        EXPECT_EQ(d->currentColor(), QColor(1, 2, 3));  // CC_RGBINIT
        d->setCurrentColor(QColor(10, 20, 30));
        d->accept();
    });
    COLORREF custom[16] = {};
    // One slot is filled with a colour the dialog's user does not touch, so the check after the
    // call shows that the array comes back unchanged.
    custom[2] = RGB(7, 8, 9);
    CHOOSECOLOR cc;
    cc.rgbResult = RGB(1, 2, 3);
    cc.Flags = CC_RGBINIT;
    cc.lpCustColors = custom;
    EXPECT_TRUE(ChooseColor(&cc));
    EXPECT_EQ(cc.rgbResult, RGB(10, 20, 30));
    EXPECT_EQ(custom[2], RGB(7, 8, 9));

    WhenShown<QColorDialog>([](QColorDialog* d) { d->reject(); });
    cc.rgbResult = RGB(4, 5, 6);
    EXPECT_FALSE(ChooseColor(&cc));
    EXPECT_EQ(cc.rgbResult, RGB(4, 5, 6));
}

TEST(QtCommonDialogs, FontChosenBecomesALogFont) {
    StartGui();
    WhenShown<QFontDialog>([](QFontDialog* d) {
        QFont f = d->currentFont();
        EXPECT_EQ(f.family(), "Liberation Sans");  // Arial's installed match
        EXPECT_EQ(f.pointSizeF(), 12.0);           // 16 pixels at 96 per inch
        f.setPointSizeF(14);
        f.setUnderline(true);
        f.setStrikeOut(true);
        d->setCurrentFont(f);
        d->accept();
    });
    LOGFONT lf;
    std::strcpy(lf.lfFaceName, "Arial");
    // A negative height is the character height in pixels: 16 x 72 / 96 gives the 12 points the
    // dialog must open with.
    lf.lfHeight = -16;
    lf.lfWeight = FW_BOLD;
    CHOOSEFONT cf;
    cf.lpLogFont = &lf;
    cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT;
    ASSERT_TRUE(ChooseFont(&cf));
    EXPECT_STREQ(lf.lfFaceName, "Liberation Sans");
    EXPECT_EQ(lf.lfHeight, -19);  // -(14 x 96 / 72) rounded
    // iPointSize counts tenths of a point, so 14 points read 140. The weight was not touched in
    // the dialog and must come back bold.
    EXPECT_EQ(cf.iPointSize, 140);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_EQ(lf.lfItalic, 0);
    EXPECT_EQ(lf.lfUnderline, 1);
    EXPECT_EQ(lf.lfStrikeOut, 1);
}
