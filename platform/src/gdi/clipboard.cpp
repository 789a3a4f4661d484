// The clipboard over Qt's, with a store of its own while headless.
#include "plat/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <map>

#include "plat/gdi.h"

namespace plat {

namespace {

// Keeps a clipboard of its own, as text and as blocks of bytes by format, and mirrors text and
// pictures to Qt's clipboard when a GUI application runs. Emptying and setting need OpenClipboard
// first, while reading does not ask for it.
bool g_open = false;
std::string g_text;  // while no toolkit runs
std::map<UINT, std::vector<unsigned char>> g_blocks;

QClipboard* Desktop() {
    // Null without an application or with one that has no GUI, where QGuiApplication::clipboard
    // cannot be used.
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
    g_blocks.clear();
    if (QClipboard* c = Desktop()) c->clear();
    return 1;
}

BOOL SetClipboardText(const char* text) {
    if (!g_open || !text) return 0;
    // Text on this desktop's clipboard has LF line ends, whatever the caller built it with.
    g_text.clear();
    // Drops a CR only when an LF follows: "a\r\nb" becomes "a\nb", and a lone CR stays.
    for (const char* p = text; *p; ++p)
        if (!(p[0] == '\r' && p[1] == '\n')) g_text += *p;
    if (QClipboard* c = Desktop()) c->setText(QString::fromUtf8(g_text.c_str()));
    return 1;
}

BOOL SetClipboardData(UINT format, const void* data, size_t size) {
    if (!g_open || !data) return 0;
    const auto* bytes = static_cast<const unsigned char*>(data);
    g_blocks[format].assign(bytes, bytes + size);
    if (format == CF_DIB)
        if (QClipboard* c = Desktop()) {
            // Other programs get a picture only if the block can be read as one; the bytes are
            // kept either way.
            const QImage img = ImageFromPackedDib(data, size);
            if (!img.isNull()) c->setImage(img);
        }
    return 1;
}

std::vector<unsigned char> GetClipboardData(UINT format) {
    auto it = g_blocks.find(format);
    return it == g_blocks.end() ? std::vector<unsigned char>() : it->second;
}

BOOL IsClipboardFormatAvailable(UINT format) {
    if (format == CF_TEXT) return !GetClipboardText().empty();
    return g_blocks.count(format) ? 1 : 0;
}

BOOL CloseClipboard() {
    if (!g_open) return 0;
    g_open = false;
    return 1;
}

std::string GetClipboardText() {
    // Asks the desktop first, so text copied in other programs is seen.
    if (QClipboard* c = Desktop()) return c->text().toStdString();
    return g_text;
}

}  // namespace plat
