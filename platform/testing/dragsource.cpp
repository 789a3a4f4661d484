// A drag source for tests on a real display: a small window that, once the mouse is pressed in
// it, drags the files named on its command line as a file manager does (their URLs over the X
// server's drag-and-drop protocol). It prints "accepted" when the window under the drag takes
// the files and "dropped" or "refused" when the drag ends, and stays until it is ended, for the
// target may ask for the files after the drop.
//   brv_dragsource x y file...
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace {

class Source : public QWidget {
public:
    explicit Source(QList<QUrl> urls) : urls_(std::move(urls)) { setWindowTitle("Drag Source"); }

protected:
    void mousePressEvent(QMouseEvent*) override {
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setUrls(urls_);
        drag->setMimeData(data);
        QObject::connect(drag, &QDrag::actionChanged, [](Qt::DropAction a) {
            std::printf("%s\n", a == Qt::CopyAction ? "accepted" : "not accepted");
            std::fflush(stdout);
        });
        const Qt::DropAction done = drag->exec(Qt::CopyAction);
        std::printf("%s\n", done == Qt::CopyAction ? "dropped" : "refused");
        std::fflush(stdout);
    }

private:
    QList<QUrl> urls_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 4) return 2;
    QList<QUrl> urls;
    for (int i = 3; i < argc; ++i) urls << QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i]));
    Source w(urls);
    w.setGeometry(std::atoi(argv[1]), std::atoi(argv[2]), 160, 90);
    w.show();
    return app.exec();
}
