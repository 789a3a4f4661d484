// The print preview: the pages of a preview context, one at a time and fitted to the window,
// with the buttons to print them, to go from page to page and to close.
#include <QDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/app_internal.h"
#include "gdi/gdi_internal.h"
#include "gdi/qt_backend.h"
#include "plat/msgbox.h"
#include "plat/print.h"
#include "plat/unattended.h"

namespace plat::app {

bool RunPrintPreview(HWND owner, HDC dc, const std::string& title) {
    ModalRequest req;
    req.kind = ModalRequest::OtherDialog;
    req.owner = owner;
    req.templateName = "PrintPreview";
    req.caption = title;
    const int answer = CallModalHook(req);
    if (answer != -1) return answer == IDOK;
    if (!PreviewPage(dc, 0) || !MayShowModal(req, IDCANCEL)) return false;
    int count = 0;
    while (PreviewPage(dc, count)) ++count;

    QDialog dlg(DialogParent(owner));
    dlg.setWindowTitle(QString::fromStdString(title.empty() ? "Print Preview" : title + " - Print Preview"));
    auto* print = new QPushButton(QStringLiteral("&Print..."));
    auto* next = new QPushButton(QStringLiteral("&Next Page"));
    auto* prev = new QPushButton(QStringLiteral("Pre&v Page"));
    auto* close = new QPushButton(QStringLiteral("&Close"));
    auto* where = new QLabel;
    auto* picture = new QLabel;
    picture->setAlignment(Qt::AlignCenter);
    picture->setStyleSheet(QStringLiteral("background: gray"));
    auto* buttons = new QHBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(print), static_cast<QWidget*>(next), static_cast<QWidget*>(prev),
                       static_cast<QWidget*>(close), static_cast<QWidget*>(where)})
        buttons->addWidget(w);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(&dlg);
    layout->addLayout(buttons);
    layout->addWidget(picture, 1);
    int shown = 0;
    auto show = [&] {
        const QImage* page = PreviewPage(dc, shown);
        // The page fitted into about 600 pixels of height, its paper's shape kept.
        picture->setPixmap(QPixmap::fromImage(page->scaled(600, 600, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        where->setText(QStringLiteral("Page %1 of %2").arg(shown + 1).arg(count));
        next->setEnabled(shown + 1 < count);
        prev->setEnabled(shown > 0);
    };
    QObject::connect(next, &QPushButton::clicked, [&] {
        if (shown + 1 < count) ++shown;
        show();
    });
    QObject::connect(prev, &QPushButton::clicked, [&] {
        if (shown > 0) --shown;
        show();
    });
    QObject::connect(print, &QPushButton::clicked, &dlg, &QDialog::accept);
    QObject::connect(close, &QPushButton::clicked, &dlg, &QDialog::reject);
    show();
    close->setDefault(true);
    return dlg.exec() == QDialog::Accepted;
}

}  // namespace plat::app
