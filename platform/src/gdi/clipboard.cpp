// The clipboard over Qt's, with a store of its own while headless.
#include "plat/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace plat {

namespace {

bool g_open = false;
std::string g_text;  // while no toolkit runs

QClipboard* Desktop() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

}  // namespace

BOOL OpenClipboard(HWND) {
    if (g_open) return 0;
    g_open = true;
    return 1;
}

BOOL EmptyClipboard() {
    if (!g_open) return 0;
    g_text.clear();
    if (QClipboard* c = Desktop()) c->clear();
    return 1;
}

BOOL SetClipboardText(const char* text) {
    if (!g_open || !text) return 0;
    g_text = text;
    if (QClipboard* c = Desktop()) c->setText(QString::fromUtf8(text));
    return 1;
}

BOOL CloseClipboard() {
    if (!g_open) return 0;
    g_open = false;
    return 1;
}

std::string GetClipboardText() {
    if (QClipboard* c = Desktop()) return c->text().toStdString();
    return g_text;
}

}  // namespace plat
