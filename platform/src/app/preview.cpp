// The print preview: the pages of a preview context, one or two at a time, fitted to the
// window and zoomed, with the buttons to print them, to go from page to page and to close.
#include <QDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <vector>

#include "app/app_internal.h"
#include "gdi/gdi_internal.h"
#include "gdi/qt_backend.h"
#include "plat/msgbox.h"
#include "plat/print.h"
#include "plat/unattended.h"

namespace plat::app {

// Shows the pages held by a preview context in a modal window and answers true when the user asks
// to print them. The modal hook is asked first; only when it gives no answer are the pages counted
// and the widgets built. Three locals hold the state: the first page shown, the zoom step and
// whether two pages are side by side. The page and zoom buttons change them and call show(), which
// works out the picture, the label and the enabled buttons afresh. Nothing is printed here, as the
// Print button just closes the dialog and leaves the printing to the caller.
bool RunPrintPreview(HWND owner, HDC dc, const std::string& title) {
    ModalRequest req;
    req.kind = ModalRequest::OtherDialog;
    req.owner = owner;
    req.templateName = "PrintPreview";
    req.caption = title;
    const int answer = CallModalHook(req);
    // -1 means the hook gave no answer. Another value ends the preview before a page is looked at,
    // and only IDOK counts as a wish to print.
    if (answer != -1) return answer == IDOK;
    if (!PreviewPage(dc, 0) || !MayShowModal(req, IDCANCEL)) return false;
    // PreviewPage answers null past the last page, so pages are counted by asking for them. The
    // test above has already seen page 0, so count is at least 1 and show() has something to draw.
    int count = 0;
    while (PreviewPage(dc, count)) ++count;

    QDialog dlg(DialogParent(owner));
    dlg.setWindowTitle(QString::fromStdString(title.empty() ? "Print Preview" : title + " - Print Preview"));
    auto* print = new QPushButton(QStringLiteral("&Print..."));
    auto* next = new QPushButton(QStringLiteral("&Next Page"));
    auto* prev = new QPushButton(QStringLiteral("Pre&v Page"));
    auto* pages = new QPushButton(QStringLiteral("&Two Page"));
    auto* zoomIn = new QPushButton(QStringLiteral("Zoom &In"));
    auto* zoomOut = new QPushButton(QStringLiteral("Zoom &Out"));
    auto* close = new QPushButton(QStringLiteral("&Close"));
    auto* where = new QLabel;
    auto* picture = new QLabel;
    picture->setAlignment(Qt::AlignCenter);
    auto* scroll = new QScrollArea;
    scroll->setWidget(picture);
    scroll->setWidgetResizable(true);
    scroll->setAlignment(Qt::AlignCenter);
    scroll->setStyleSheet(QStringLiteral("background: gray"));
    auto* buttons = new QHBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(print), static_cast<QWidget*>(next), static_cast<QWidget*>(prev),
                       static_cast<QWidget*>(pages), static_cast<QWidget*>(zoomIn), static_cast<QWidget*>(zoomOut),
                       static_cast<QWidget*>(close), static_cast<QWidget*>(where)})
        buttons->addWidget(w);
    buttons->addStretch();
    // The widgets were made without a parent. These layouts and the scroll area make them
    // descendants of dlg, which deletes them when it goes out of scope.
    auto* layout = new QVBoxLayout(&dlg);
    layout->addLayout(buttons);
    layout->addWidget(scroll, 1);
    dlg.resize(900, 720);
    // One page or two side by side, each fitted into 600 pixels square times the zoom, its
    // paper's shape kept.
    static const double kZooms[] = {1.0, 1.5, 2.0, 3.0};
    int shown = 0, zoom = 0;
    bool two = false;
    auto show = [&] {
        // The first zoom step gives 600 and the second 900. A page shaped 210 by 297 becomes about
        // 424 by 600 at the first.
        const int fit = int(600 * kZooms[zoom]);
        std::vector<QImage> side;
        for (int k = 0; k < (two ? 2 : 1) && shown + k < count; ++k)
            side.push_back(PreviewPage(dc, shown + k)->scaled(fit, fit, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        int width = 0, height = 0;
        for (const QImage& i : side) {
            width += i.width();
            height = std::max(height, i.height());
        }
        // The gap of 16 goes only between pages: two that are 424 wide need 424 + 424 + 16 = 864,
        // a single one just its own width.
        QImage both(width + 16 * int(side.size() - 1), height, QImage::Format_RGB32);
        both.fill(Qt::gray);
        QPainter p(&both);
        int x = 0;
        for (const QImage& i : side) {
            p.drawImage(x, 0, i);
            x += i.width() + 16;
        }
        // The painter has to let go of the image before the pixmap is made from it.
        p.end();
        picture->setPixmap(QPixmap::fromImage(both));
        where->setText(two && shown + 1 < count
                           ? QStringLiteral("Pages %1-%2 of %3").arg(shown + 1).arg(shown + 2).arg(count)
                           : QStringLiteral("Page %1 of %2").arg(shown + 1).arg(count));
        // With 5 pages two at a time, shown goes 0, 2, 4. At 4 the test 4 + 2 < 5 fails, so Next
        // is off, and the label reads "Page 5 of 5".
        next->setEnabled(shown + (two ? 2 : 1) < count);
        prev->setEnabled(shown > 0);
        pages->setText(two ? QStringLiteral("&One Page") : QStringLiteral("&Two Page"));
        pages->setEnabled(count > 1);
        zoomIn->setEnabled(zoom + 1 < int(std::size(kZooms)));
        zoomOut->setEnabled(zoom > 0);
    };
    // The handlers hold these locals by reference, which works because exec() below does not
    // return until the dialog is closed.
    QObject::connect(next, &QPushButton::clicked, [&] {
        if (shown + (two ? 2 : 1) < count) shown += two ? 2 : 1;
        show();
    });
    QObject::connect(prev, &QPushButton::clicked, [&] {
        // Switching to two pages while shown is 1 and then going back would give -1, hence the
        // floor of 0.
        shown = std::max(0, shown - (two ? 2 : 1));
        show();
    });
    QObject::connect(pages, &QPushButton::clicked, [&] {
        two = !two;
        show();
    });
    QObject::connect(zoomIn, &QPushButton::clicked, [&] {
        zoom = std::min(zoom + 1, int(std::size(kZooms)) - 1);
        show();
    });
    QObject::connect(zoomOut, &QPushButton::clicked, [&] {
        zoom = std::max(zoom - 1, 0);
        show();
    });
    QObject::connect(print, &QPushButton::clicked, &dlg, &QDialog::accept);
    QObject::connect(close, &QPushButton::clicked, &dlg, &QDialog::reject);
    show();
    close->setDefault(true);
    return dlg.exec() == QDialog::Accepted;
}

}  // namespace plat::app
