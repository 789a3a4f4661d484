// Fonts and text: faces mapped to installed metric-compatible ones, TextOut with its
// alignment, DrawText with its formatting flags, extents and metrics.
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QStringDecoder>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include "gdi/gdi_internal.h"
#include "gdi/qt_backend.h"

namespace plat {

// The name is trimmed and lower-cased only for the lookup, so " ARIAL " finds "arial" and gives
// Liberation Sans. A name outside the table comes back trimmed but in its own case. Pitch and
// family decide only when the name is blank: roman gives the serif face, modern or fixed pitch the
// mono one, the rest the sans.
QString FaceFor(const LOGFONT& lf) {
    const QString face = QString::fromLatin1(lf.lfFaceName).trimmed().toLower();
    static const std::pair<const char*, const char*> map[] = {
        {"arial", "Liberation Sans"},          {"helvetica", "Liberation Sans"},
        {"ms sans serif", "Liberation Sans"},  {"ms shell dlg", "Liberation Sans"},
        {"ms shell dlg 2", "Liberation Sans"}, {"system", "Liberation Sans"},
        {"courier new", "Liberation Mono"},    {"times new roman", "Liberation Serif"},
        {"times", "Liberation Serif"},         {"ms serif", "Liberation Serif"},
        {"fixedsys", "DejaVu Sans Mono"},      {"terminal", "DejaVu Sans Mono"},
        {"courier", "DejaVu Sans Mono"},
    };
    for (auto& [from, to] : map)
        if (face == QLatin1String(from)) return QString::fromLatin1(to);
    if (!face.isEmpty()) return QString::fromLatin1(lf.lfFaceName).trimmed();
    const int family = lf.lfPitchAndFamily & 0xF0;
    if (family == FF_ROMAN) return QStringLiteral("Liberation Serif");
    if (family == FF_MODERN || (lf.lfPitchAndFamily & 3) == FIXED_PITCH) return QStringLiteral("Liberation Mono");
    return QStringLiteral("Liberation Sans");
}

QFont RealiseFont(const LOGFONT& lf, double scaleY) {
    EnsureQtApp();
    static std::unordered_map<std::string, QFont> cache;
    const double hDev = std::fabs(lf.lfHeight * scaleY);
    // The key is the raw bytes of the whole LOGFONT, followed by the device height. Bytes left
    // after the end of the face name count too, so fonts that look equal may hold separate
    // entries.
    std::string key(reinterpret_cast<const char*>(&lf), sizeof lf);
    key.append(reinterpret_cast<const char*>(&hDev), sizeof hDev);
    if (auto it = cache.find(key); it != cache.end()) return it->second;

    QFont f(FaceFor(lf));
    f.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::PreferMatch));
    f.setKerning(false);
    // A weight of zero means "don't care" and becomes normal; other values are held to 100 to 900.
    f.setWeight(QFont::Weight(std::clamp<int>(lf.lfWeight ? lf.lfWeight : FW_NORMAL, 100, 900)));
    f.setItalic(lf.lfItalic != 0);
    f.setUnderline(lf.lfUnderline != 0);
    f.setStrikeOut(lf.lfStrikeOut != 0);
    if (lf.lfHeight < 0) {
        // Negative: the character height (the em).
        f.setPixelSize(std::max(1, int(std::lround(hDev))));
    } else {
        // Positive or zero: the cell height, ascent plus descent.
        const int cell = lf.lfHeight == 0 ? 16 : std::max(1, int(std::lround(hDev)));
        int px = cell;
        f.setPixelSize(px);
        // The pixel size whose cell is as tall as asked is searched for, since height() grows with
        // the face's own proportions. With a cell of 16, a first try at 16 that measures 18 leads
        // to 16 * 16 / 18, or 14. Where rounding gives the same size again, it steps by one
        // towards the goal. After at most four tries, the loop below shrinks a font that is still
        // too tall.
        for (int i = 0; i < 4; ++i) {
            const int h = QFontMetrics(f).height();
            if (h == cell) break;
            int next = std::max(1, int(std::lround(double(px) * cell / std::max(1, h))));
            if (next == px) next = h > cell ? px - 1 : px + 1;
            if (next < 1) break;
            px = next;
            f.setPixelSize(px);
        }
        while (px > 1 && QFontMetrics(f).height() > cell) f.setPixelSize(--px);
    }
    // Runs after the size is settled, because the stretch is a percentage of the average width at
    // that size: an average of 6 with 9 wanted gives 150. A width of zero keeps the face's natural
    // proportions.
    if (lf.lfWidth > 0) {
        const int avg = QFontMetrics(f).averageCharWidth();
        const double want = std::fabs(lf.lfWidth * scaleY);
        if (avg > 0) f.setStretch(std::clamp(int(std::lround(100.0 * want / avg)), 1, 4000));
    }
    // The cache is emptied whole rather than trimmed. Callers get a copy of the font, so nothing
    // they hold depends on the entry.
    if (cache.size() > 256) cache.clear();
    cache.emplace(std::move(key), f);
    return f;
}

// A negative length means the text ends at its NUL; otherwise exactly len bytes are read. Null
// text gives an empty string.
QString DecodeText(const char* text, int len) {
    if (!text) return QString();
    const qsizetype n = len < 0 ? qsizetype(std::strlen(text)) : qsizetype(len);
    // UTF-8 where it is valid, otherwise the single-byte ANSI text of older files.
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = dec(QByteArrayView(text, n));
    // One bad sequence turns the whole text to Latin-1, not just the bad byte: "caf" followed by
    // the byte E9 reads as "café". Being stateless, the decoder also reports a sequence cut off at
    // the end as an error.
    if (dec.hasError()) return QString::fromLatin1(text, n);
    return s;
}

namespace {

// A font that is no longer live gives way to the stock system font, which must itself be live, as
// its pointer is used unchecked. The reference points into the font object and is good only while
// that object exists.
const LOGFONT& CurrentLogFont(const DcState& s) {
    GdiObj* f = LiveObj(s.font, GdiKind::Font);
    if (!f) f = LiveObj(GetStockObject(SYSTEM_FONT), GdiKind::Font);
    return f->font;
}

QFont DcFont(const DcState& s) { return RealiseFont(CurrentLogFont(s), ScaleY(s)); }

// One run of text: its left end on the baseline, in device pixels before rotation.
struct Piece {
    QPoint pos;
    QString text;
    int underline = -1;  // index of a prefixed character to underline
};

// The key of a font in the text caches. QFont::key() spells the font out anew at each call:
// the last font asked keeps its key.
const QString& FontKey(const QFont& f) {
    static QFont last;
    static QString key;
    static bool known = false;
    // The flag covers the first call: a default QFont could equal the one asked for, and the key
    // would then still be empty. The returned reference changes with the next different font, so
    // callers copy it at once.
    if (!known || !(f == last)) {
        last = f;
        key = f.key();
        known = true;
    }
    return key;
}

// A run's width in a font: laid out once, then looked up (a pane's texts, its lines measured for
// their alignment at each paint).
int Advance(const QFont& f, const QFontMetrics& fm, const QString& text) {
    static std::unordered_map<QString, int> cache;
    QString key = FontKey(f);
    // The separator keeps the end of the font's key from running into the text, so that two
    // different pairs cannot form the same key.
    key += QChar(0x1f);
    key += text;
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    const int w = fm.horizontalAdvance(text);
    if (cache.size() >= 16384) cache.clear();
    cache.emplace(std::move(key), w);
    return w;
}

// The pixels a run of the given advance may cover with its pen at `pen`: its cell, widened for
// glyphs that reach out of it.
QRect RunBox(const QFontMetrics& fm, QPoint pen, int advance) {
    // With an ascent of 12, a height of 15 and an advance of 40, a pen at 0,0 gives a box from
    // -15,-14 that is 70 wide and 19 high.
    return QRect(pen.x(), pen.y() - fm.ascent(), advance, fm.height()).adjusted(-fm.height(), -2, fm.height(), 2);
}

// The underline of a prefixed character of a run whose pen is at `pen`.
void DrawUnderline(QPainter& p, const QFontMetrics& fm, const Piece& pc, QPoint pen, const QColor& colour = Qt::white) {
    if (pc.underline < 0 || pc.underline >= pc.text.size()) return;
    // The character's edges come from the widths of the text before it and of the text including
    // it, so the line sits under the character as laid out in the run.
    const int x0 = pen.x() + fm.horizontalAdvance(pc.text.left(pc.underline));
    const int x1 = pen.x() + fm.horizontalAdvance(pc.text.left(pc.underline + 1));
    const int y = pen.y() + std::max(1, fm.underlinePos());
    p.fillRect(QRect(x0, y, std::max(1, x1 - x0), std::max(1, fm.lineWidth())), colour);
}

// The glyphs of one unrotated run drawn with its pen at the origin, and its advance. Aliased
// glyphs drawn at whole pixels are the same wherever they go, so a run painted again (a pane's
// lines, a status text, a graph's labels) is copied rather than laid out and drawn again.
struct GlyphRun {
    QRect box;   // the pixels the run may cover, from its pen position
    QImage img;  // Format_Alpha8 over box
    int advance = 0;
};

struct RunCache {
    std::unordered_map<QString, GlyphRun> runs;
    // Bytes of the held images, row padding included. RunOf adds to it and TrimRuns resets it
    // together with the map; the two must change together or the limit loses its meaning.
    qsizetype pixels = 0;
};
RunCache& Runs() {
    static RunCache c;
    return c;
}

// Emptied only between texts, never while one holds its runs: a text of many lines holds
// them all until it is drawn.
void TrimRuns() {
    RunCache& c = Runs();
    // The limits are 4096 runs or 16 MB of images. They are tested only before a text is drawn, so
    // a single large text may go past them until the next one starts.
    if (c.runs.size() >= 4096 || c.pixels > (qsizetype(16) << 20)) {
        c.runs.clear();
        c.pixels = 0;
    }
}

// The reference stays good while more runs are added, because an unordered_map does not move its
// elements when it grows; only clearing the map ends it. RenderText relies on this to hold
// pointers to all its runs. The underline index is part of the key, as the line is drawn into the
// image.
const GlyphRun& RunOf(const QFont& f, const QFontMetrics& fm, const Piece& pc) {
    std::unordered_map<QString, GlyphRun>& cache = Runs().runs;
    QString key = FontKey(f);
    key += QChar(0x1f);
    key += QString::number(pc.underline);
    key += QChar(0x1f);
    key += pc.text;
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    GlyphRun run;
    run.advance = Advance(f, fm, pc.text);
    run.box = RunBox(fm, QPoint(0, 0), run.advance);
    run.img = QImage(run.box.size(), QImage::Format_Alpha8);
    // A new QImage has undefined contents, and glyphs cover only some of its pixels.
    run.img.fill(0);
    {
        QPainter p(&run.img);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setRenderHint(QPainter::TextAntialiasing, false);
        // Moves the pen into the image: with a box starting at -15,-14 the pen lands on pixel
        // 15,14. The painter's block closes before the image is moved into the cache, since a
        // QImage must not be moved while it is being painted.
        p.translate(-run.box.left(), -run.box.top());
        p.setPen(QPen(Qt::white, 1));
        p.setFont(f);
        p.drawText(QPoint(0, 0), pc.text);
        DrawUnderline(p, fm, pc, QPoint(0, 0));
    }
    Runs().pixels += qsizetype(run.img.sizeInBytes());
    return cache.emplace(std::move(key), std::move(run)).first->second;
}

// Draws runs of text and, in opaque mode, their background boxes; rotated by angle
// (degrees counter-clockwise) around pivot.
void RenderText(OpTarget& t, const QFont& f, const std::vector<Piece>& pieces, QPoint pivot, double angle,
                const QRect* clipTo) {
    const QFontMetrics fm(f);
    const bool straight = angle == 0.0;
    // Must come before the first RunOf, because clearing the cache later would leave the pointers
    // in runs dangling. Rotated text does not use the images and needs only the advances.
    if (straight) TrimRuns();
    std::vector<const GlyphRun*> runs;
    std::vector<int> advances;
    runs.reserve(straight ? pieces.size() : 0);
    advances.reserve(pieces.size());
    for (const Piece& pc : pieces) {
        if (straight) runs.push_back(&RunOf(f, fm, pc));
        advances.push_back(straight ? runs.back()->advance : Advance(f, fm, pc.text));
    }
    QTransform tr;
    tr.translate(pivot.x(), pivot.y());
    // Qt turns clockwise for positive angles, as y runs down, so the counter-clockwise angle is
    // negated. The two translations keep the pivot in place.
    tr.rotate(-angle);
    tr.translate(-pivot.x(), -pivot.y());
    QRect bounds;
    for (size_t i = 0; i < pieces.size(); ++i) bounds |= tr.mapRect(RunBox(fm, pieces[i].pos, advances[i]));
    if (clipTo) bounds &= *clipTo;
    if (bounds.isEmpty()) return;
    // Comes after the test for empty bounds, so text wholly outside clipTo is not recorded for the
    // printer.
    if (t.dc->kind == DcObj::Printer)
        for (const Piece& pc : pieces) RecordPrintedText(t.dc, f, tr, pc.pos, pc.text);
    Mask glyphs = NewMask(t, bounds);
    if (glyphs.empty()) return;
    const bool opaque = t.dc->s.bkMode == OPAQUE;
    Mask back = opaque ? NewMask(t, bounds) : Mask{};
    if (straight) {
        for (size_t i = 0; i < pieces.size(); ++i) {
            const GlyphRun& run = *runs[i];
            // Cut to the mask's box so that both row pointers stay inside their images. For a run
            // box starting at -15 with its pen at 100 and a mask starting at 90, copying begins at
            // x 90: column 5 of the run and column 0 of the mask.
            const QRect to = run.box.translated(pieces[i].pos) & glyphs.box;
            for (int y = to.top(); y <= to.bottom(); ++y) {
                const uchar* from = run.img.constScanLine(y - pieces[i].pos.y() - run.box.top()) +
                                    (to.left() - pieces[i].pos.x() - run.box.left());
                uchar* into = glyphs.img.scanLine(y - glyphs.box.top()) + (to.left() - glyphs.box.left());
                // Combined with OR because the widened boxes of neighbouring runs overlap; a plain
                // copy would wipe out a neighbour's glyphs with empty pixels.
                for (int x = 0; x < to.width(); ++x) into[x] |= from[x];
            }
        }
    } else {
        QPainter p(&glyphs.img);
        SetupMaskPainter(p, glyphs);
        if (clipTo) p.setClipRect(*clipTo);
        p.setTransform(tr, true);
        p.setFont(f);
        for (const Piece& pc : pieces) {
            p.drawText(pc.pos, pc.text);
            DrawUnderline(p, fm, pc, pc.pos);
        }
    }
    if (opaque) {
        QPainter p(&back.img);
        SetupMaskPainter(p, back);
        if (clipTo) p.setClipRect(*clipTo);
        p.setTransform(tr, true);
        p.setPen(Qt::NoPen);
        for (size_t i = 0; i < pieces.size(); ++i)
            p.drawRect(QRect(pieces[i].pos.x(), pieces[i].pos.y() - fm.ascent(), advances[i], fm.height()));
        p.end();
        // The glyphs are taken out of the background so that each pixel is combined with the
        // target once. With an XOR raster operation, painting both over the same pixel would mix
        // the two colours. The painter has to end first, as the mask's image is changed here.
        SubtractMask(back, glyphs);
        ApplySolid(t, back, t.dc->s.bkColor, t.dc->s.rop2);
    }
    ApplySolid(t, glyphs, t.dc->s.textColor, t.dc->s.rop2);
    // On a printer's page the text is text, over its background box when opaque.
    if (QPainter* v = VectorFor(t)) {
        // Intersected with the clip already set on the page's painter, so it can only narrow that
        // clip.
        if (clipTo) v->setClipRect(*clipTo, Qt::IntersectClip);
        v->setTransform(tr, true);
        const COLORREF fg = t.dc->s.textColor, bg = t.dc->s.bkColor;
        if (opaque)
            for (size_t i = 0; i < pieces.size(); ++i)
                v->fillRect(QRect(pieces[i].pos.x(), pieces[i].pos.y() - fm.ascent(), advances[i], fm.height()),
                            QColor(GetRValue(bg), GetGValue(bg), GetBValue(bg)));
        const QColor ink(GetRValue(fg), GetGValue(fg), GetBValue(fg));
        v->setPen(ink);
        v->setFont(f);
        for (const Piece& pc : pieces) {
            v->drawText(pc.pos, pc.text);
            // The text colour is passed because the default white is meant for masks, where it
            // marks coverage.
            DrawUnderline(*v, fm, pc, pc.pos, ink);
        }
        VectorDone(v);
    }
}

// Converts a length, not a position: the absolute scale keeps it positive on a flipped axis, and
// no origin is involved. At two pixels a unit, 7 pixels give 4.
int LogicalX(const DcState& s, int dev) { return int(std::lround(dev / std::fabs(ScaleX(s)))); }
int LogicalY(const DcState& s, int dev) { return int(std::lround(dev / std::fabs(ScaleY(s)))); }

// A line of DrawText with its prefix resolved and its tabs expanded into pieces.
struct Line {
    QString text;  // as shown, prefix characters removed
    int underline = -1;
};

QString ExpandTabs(const QString& s, const QFontMetrics& fm) {
    if (!s.contains(QLatin1Char('\t'))) return s;
    // Tab stops every eight average characters, filled with spaces to the next stop.
    const int stop = std::max(1, fm.averageCharWidth() * 8),
              space = std::max(1, fm.horizontalAdvance(QLatin1Char(' ')));
    QString out;
    for (QChar c : s) {
        if (c != QLatin1Char('\t')) {
            out += c;
            continue;
        }
        const int w = fm.horizontalAdvance(out);
        // A tab always moves on, even from exactly on a stop. With stops every 48 pixels and
        // spaces of 3, a text 50 wide aims for 96 and gets 15 spaces, ending at 95: half a space
        // short is accepted, as spaces cannot hit each stop exactly.
        const int next = (w / stop + 1) * stop;
        do out += QLatin1Char(' ');
        while (fm.horizontalAdvance(out) < next - space / 2);
    }
    return out;
}

// "&File" becomes "File" with underline 0, and "A && B" becomes "A & B" with none. The index
// counts in the stripped text. Only the first prefixed character is underlined, and a lone "&" at
// the end is dropped.
Line StripPrefix(const QString& s, bool noPrefix) {
    Line l;
    if (noPrefix) {
        l.text = s;
        return l;
    }
    for (int i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('&') && i + 1 < s.size()) {
            ++i;
            if (s[i] != QLatin1Char('&') && l.underline < 0) l.underline = int(l.text.size());
        } else if (s[i] == QLatin1Char('&')) {
            continue;
        }
        l.text += s[i];
    }
    return l;
}

// Breaks only at spaces, so a word wider than the width gets a line of its own and sticks out.
// Empty text still gives one empty line, which keeps blank lines of the source.
std::vector<QString> WrapWords(const QString& s, const QFontMetrics& fm, int width) {
    std::vector<QString> out;
    QString line;
    int i = 0;
    while (i < s.size()) {
        int j = i;
        while (j < s.size() && s[j] != QLatin1Char(' ')) ++j;
        while (j < s.size() && s[j] == QLatin1Char(' ')) ++j;
        // The word carries the spaces after it, which preserves the spacing inside a line. The
        // width is measured trimmed, so trailing spaces do not force a break.
        const QString word = s.mid(i, j - i);
        if (!line.isEmpty() && fm.horizontalAdvance((line + word).trimmed()) > width) {
            out.push_back(line.trimmed());
            line = word;
        } else {
            line += word;
        }
        i = j;
    }
    out.push_back(line.trimmed());
    return out;
}

// Characters go one at a time from the end until the rest fits with the dots. When not even the
// dots fit, they are returned alone and exceed the width.
QString EndEllipsis(const QString& s, const QFontMetrics& fm, int width) {
    if (fm.horizontalAdvance(s) <= width) return s;
    const QString dots = QStringLiteral("...");
    QString cut = s;
    while (!cut.isEmpty() && fm.horizontalAdvance(cut + dots) > width) cut.chop(1);
    return cut + dots;
}

}  // namespace

BOOL TextOut(HDC dc, int x, int y, const char* text, int len) {
    if (!IsLiveDc(dc) || !text) return 0;
    DcState& s = dc->s;
    const QString str = DecodeText(text, len);
    const QFont f = DcFont(s);
    const QFontMetrics fm(f);
    const int width = Advance(f, fm, str);
    const bool updateCp = (s.align & TA_UPDATECP) != 0;
    const QPoint ref = updateCp ? ToDevice(s, s.cp.x, s.cp.y) : ToDevice(s, x, y);
    int left = ref.x();
    // TA_CENTER contains the bit of TA_RIGHT, so it serves as the mask and the field is compared
    // whole; a plain test for the right-align bit would also catch centred text. TA_BASELINE and
    // TA_BOTTOM are related in the same way below.
    const UINT h = s.align & TA_CENTER;
    if (h == TA_CENTER)
        left -= width / 2;
    else if (h == TA_RIGHT)
        left -= width;
    // With the default top alignment the reference point is the top of the cell, so the baseline
    // lies one ascent lower.
    int base = ref.y() + fm.ascent();
    const UINT v = s.align & TA_BASELINE;
    if (v == TA_BASELINE)
        base = ref.y();
    else if (v == TA_BOTTOM)
        base = ref.y() - fm.descent();
    // Escapement is in tenths of a degree, so 900 is 90 degrees. The alignment offsets above are
    // unrotated; turning around the reference point carries them along.
    const double angle = CurrentLogFont(s).lfEscapement / 10.0;
    OpTarget t;
    if (BeginOp(dc, t)) {
        RenderText(t, f, {Piece{QPoint(left, base), str, -1}}, ref, angle, nullptr);
        EndOp(t);
    }
    if (updateCp) {
        // The position moves past the text, along its direction.
        const int adv = h == TA_CENTER ? 0 : (h == TA_RIGHT ? -width : width);
        // Device y runs down, hence the minus for ny: a width of 40 at 90 degrees moves the
        // position 40 pixels up. Right-aligned text moves it back by its width and centred text
        // leaves it in place.
        const double a = angle * M_PI / 180.0;
        const int nx = ref.x() + int(std::lround(adv * std::cos(a)));
        const int ny = ref.y() - int(std::lround(adv * std::sin(a)));
        s.cp = ToLogical(s, nx, ny);
    }
    return 1;
}

// Layout is done in device pixels: split into lines, resolve prefixes, expand tabs, wrap, then
// shorten. Results turn back to logical units only at the end, so rounding does not add up from
// line to line.
int DrawText(HDC dc, const char* text, int len, RECT* r, UINT format) {
    if (!IsLiveDc(dc) || !text || !r) return 0;
    DcState& s = dc->s;
    const QFont f = DcFont(s);
    const QFontMetrics fm(f);
    const QRect box = DeviceRect(s, r->left, r->top, r->right, r->bottom);
    const QPoint topLeft = ToDevice(s, r->left, r->top);
    const int lineH = fm.height();
    QString all = DecodeText(text, len);
    const bool single = (format & DT_SINGLELINE) != 0;

    std::vector<QString> raw;
    if (single) {
        // Line breaks are removed, not replaced by spaces: "a\r\nb" is drawn as "ab".
        all.remove(QLatin1Char('\r'));
        all.remove(QLatin1Char('\n'));
        raw.push_back(all);
    } else {
        // Pairs are replaced first; otherwise each "\r\n" would become two line ends and add a
        // blank line.
        all.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        all.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        for (const QString& l : all.split(QLatin1Char('\n'))) raw.push_back(l);
    }
    std::vector<Line> lines;
    for (const QString& l0 : raw) {
        Line l = StripPrefix(l0, (format & DT_NOPREFIX) != 0);
        if (format & DT_EXPANDTABS) l.text = ExpandTabs(l.text, fm);
        if ((format & DT_WORDBREAK) && !single) {
            int consumed = 0;
            for (const QString& part : WrapWords(l.text, fm, box.width())) {
                Line p{part, -1};
                // Finds where the wrapped part lies in the full line, to shift the underline index
                // into it. Searching from consumed keeps repeated words apart: for "one one" split
                // in two, the second part is found at 4, so an underline at 4 becomes 0 there.
                const int at = int(l.text.indexOf(part, consumed));
                if (l.underline >= 0 && at >= 0 && l.underline >= at && l.underline < at + part.size())
                    p.underline = l.underline - at;
                if (at >= 0) consumed = at + int(part.size());
                lines.push_back(p);
            }
        } else {
            lines.push_back(l);
        }
    }
    if (format & DT_END_ELLIPSIS)
        for (Line& l : lines) {
            const QString e = EndEllipsis(l.text, fm, box.width());
            if (e != l.text) {
                l.text = e;
                // An underlined character that was cut away would otherwise put the line under the
                // dots. In "Fi..." an index of 2 or more is dropped.
                if (l.underline >= l.text.size() - 3) l.underline = -1;
            }
        }

    int maxW = 0;
    for (const Line& l : lines) maxW = std::max(maxW, Advance(f, fm, l.text));
    const int total = lineH * int(lines.size());

    // Nothing is drawn. Wrapping and shortening have already used the width passed in, so with
    // DT_WORDBREAK the caller must set a sensible width beforehand.
    if (format & DT_CALCRECT) {
        // The rectangle grows or shrinks to the text; its top-left corner stays.
        int w = maxW;
        if ((format & DT_WORDBREAK) && !single) w = std::max(maxW, 0);
        const POINT br = ToLogical(s, topLeft.x() + w, topLeft.y() + total);
        r->right = br.x;
        r->bottom = br.y;
        return LogicalY(s, total);
    }

    int y0 = box.top();
    // Vertical alignment applies to single-line text only. For a box with top 10 and height 20 and
    // a line of 15, centring starts at 12 and bottom alignment at 15. QRect's bottom() is the last
    // row inside the box, hence the added 1.
    if (single && (format & DT_VCENTER))
        y0 = box.top() + (box.height() - lineH) / 2;
    else if (single && (format & DT_BOTTOM))
        y0 = box.bottom() + 1 - lineH;
    std::vector<Piece> pieces;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int w = Advance(f, fm, lines[i].text);
        int x = box.left();
        if (format & DT_CENTER)
            x = box.left() + (box.width() - w) / 2;
        else if (format & DT_RIGHT)
            x = box.right() + 1 - w;
        pieces.push_back(Piece{QPoint(x, y0 + int(i) * lineH + fm.ascent()), lines[i].text, lines[i].underline});
    }
    OpTarget t;
    if (BeginOp(dc, t)) {
        // The angle is fixed at zero, so the font's escapement has no effect here and the lines
        // take the path through cached runs.
        RenderText(t, f, pieces, box.topLeft(), 0.0, (format & DT_NOCLIP) ? nullptr : &box);
        EndOp(t);
    }
    const int bottomOffset = (y0 - box.top()) + total;
    // For centred or bottom-aligned single lines the result runs from the top of the box to the
    // bottom of the text: 2 above plus a line of 15 gives 17 pixels before conversion.
    return LogicalY(s, (format & (DT_VCENTER | DT_BOTTOM)) && single ? bottomOffset : total);
}

BOOL GetTextExtentPoint32(HDC dc, const char* text, int len, SIZE* out) {
    if (!IsLiveDc(dc) || !out) return 0;
    const QFont f = DcFont(dc->s);
    const QFontMetrics fm(f);
    // Null text measures as empty: zero width, but still the height of a line. The escapement is
    // not taken into account.
    out->cx = LogicalX(dc->s, Advance(f, fm, DecodeText(text, len)));
    out->cy = LogicalY(dc->s, fm.height());
    return 1;
}

BOOL GetTextMetrics(HDC dc, TEXTMETRIC* out) {
    if (!IsLiveDc(dc) || !out) return 0;
    const DcState& s = dc->s;
    const LOGFONT& lf = CurrentLogFont(s);
    const QFont f = DcFont(s);
    const QFontMetrics fm(f);
    const int em = f.pixelSize() > 0 ? f.pixelSize() : fm.height();
    TEXTMETRIC tm;
    tm.tmHeight = LogicalY(s, fm.height());
    tm.tmAscent = LogicalY(s, fm.ascent());
    // Taken as a difference so that ascent and descent add up to the height after rounding. At two
    // pixels a unit, a height of 14 and an ascent of 11 give 7 and 6, so the descent is 1;
    // rounding its 3 pixels separately would give 2.
    tm.tmDescent = tm.tmHeight - tm.tmAscent;
    tm.tmInternalLeading = LogicalY(s, std::max(0, fm.height() - em));
    tm.tmExternalLeading = LogicalY(s, std::max(0, fm.leading()));
    tm.tmAveCharWidth = LogicalX(s, fm.averageCharWidth());
    tm.tmMaxCharWidth = LogicalX(s, fm.maxWidth());
    tm.tmWeight = lf.lfWeight ? lf.lfWeight : FW_NORMAL;
    tm.tmItalic = lf.lfItalic;
    tm.tmUnderlined = lf.lfUnderline;
    tm.tmStruckOut = lf.lfStrikeOut;
    // Low bit set means variable pitch, as text metrics have it; 6: outline (TrueType) font.
    const bool fixed = QFontInfo(f).fixedPitch();
    tm.tmPitchAndFamily = BYTE((fixed ? 0 : 1) | 6 | (lf.lfPitchAndFamily & 0xF0));
    tm.tmCharSet = lf.lfCharSet;
    *out = tm;
    return 1;
}

int GetTextFace(HDC dc, int size, char* out) {
    if (!IsLiveDc(dc)) return 0;
    const LOGFONT& lf = CurrentLogFont(dc->s);
    // Reports the name the font was asked for, not the installed face that stands in for it; only
    // a font without a name reports the mapped one.
    const QByteArray face = lf.lfFaceName[0] ? QByteArray(lf.lfFaceName) : FaceFor(lf).toLatin1();
    // Without a buffer the result is the size needed, NUL included; with one it is the number of
    // characters copied, NUL excluded. A size of 4 turns "Arial" into "Ari" and returns 3.
    if (!out) return int(face.size()) + 1;
    if (size <= 0) return 0;
    const int n = std::min<int>(int(face.size()), size - 1);
    std::memcpy(out, face.constData(), std::size_t(n));
    out[n] = 0;
    return n;
}

std::vector<std::string> InstalledFaces() {
    std::vector<std::string> out{"Arial", "Courier New", "Times New Roman"};
    // The font database needs a running QGuiApplication; without one, only the three fixed names
    // are listed.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        for (const QString& f : QFontDatabase::families()) out.push_back(f.toStdString());
    std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
        return QString::compare(QString::fromStdString(a), QString::fromStdString(b), Qt::CaseInsensitive) < 0;
    });
    // unique removes only neighbours, so it depends on the sort above using the same
    // case-insensitive comparison.
    out.erase(std::unique(out.begin(), out.end(),
                          [](const std::string& a, const std::string& b) {
                              return QString::compare(QString::fromStdString(a), QString::fromStdString(b),
                                                      Qt::CaseInsensitive) == 0;
                          }),
              out.end());
    return out;
}

int EnumFontFamiliesEx(HDC, const LOGFONT* lf, FONTENUMPROC proc, LPARAM data, DWORD) {
    if (!proc) return 0;
    EnsureQtApp();
    // An empty family means the font database is not asked, and the face is reported as normal and
    // upright. Both structures live only for the duration of the call, so the callback must copy
    // what it wants to keep. Its answer is passed on, and zero ends the enumeration.
    auto tell = [&](const std::string& face, const QString& family, const QString& style, int points, DWORD type) {
        ENUMLOGFONTEX e;
        std::snprintf(e.elfLogFont.lfFaceName, sizeof e.elfLogFont.lfFaceName, "%s", face.c_str());
        std::snprintf(e.elfStyle, sizeof e.elfStyle, "%s", style.toUtf8().constData());
        std::snprintf(e.elfFullName, sizeof e.elfFullName, "%s %s", face.c_str(), style.toUtf8().constData());
        std::snprintf(e.elfScript, sizeof e.elfScript, "Western");
        e.elfLogFont.lfHeight = points;
        e.elfLogFont.lfWeight = family.isEmpty()                                      ? FW_NORMAL
                                : QFontDatabase::weight(family, style) >= QFont::Bold ? FW_BOLD
                                                                                      : FW_NORMAL;
        e.elfLogFont.lfItalic = !family.isEmpty() && QFontDatabase::italic(family, style) ? 1 : 0;
        e.elfLogFont.lfCharSet = ANSI_CHARSET;
        NEWTEXTMETRICEX m;
        m.ntmTm.tmHeight = points;
        m.ntmTm.tmWeight = e.elfLogFont.lfWeight;
        m.ntmTm.tmItalic = e.elfLogFont.lfItalic;
        return proc(&e, &m, type, data);
    };
    const std::string wanted = lf ? std::string(lf->lfFaceName) : std::string();
    const bool gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    int answer = 1;
    // A null or nameless LOGFONT asks for the list of faces: one call for each, with a height of
    // 0.
    if (wanted.empty()) {
        for (const std::string& face : InstalledFaces())
            if (!(answer = tell(face, QString(), QStringLiteral("Regular"), 0, TRUETYPE_FONTTYPE))) break;
        return answer;
    }
    // A face the suite's files name is the installed family it maps to.
    LOGFONT named;
    std::snprintf(named.lfFaceName, sizeof named.lfFaceName, "%s", wanted.c_str());
    const QString family = FaceFor(named);
    const QStringList styles = gui ? QFontDatabase::styles(family) : QStringList();
    // Reached without a GUI application or when the mapped family is not installed; the face is
    // still reported once, under the name asked for.
    if (styles.isEmpty()) return tell(wanted, QString(), QStringLiteral("Regular"), 72, TRUETYPE_FONTTYPE);
    for (const QString& style : styles) {
        if (QFontDatabase::isSmoothlyScalable(family, style) || QFontDatabase::isScalable(family, style)) {
            if (!(answer = tell(wanted, family, style, 72, TRUETYPE_FONTTYPE))) return answer;
            continue;
        }
        // A bitmap style exists only at certain sizes, so it is reported once for each, while a
        // scalable style is reported once at 72.
        for (int points : QFontDatabase::pointSizes(family, style))
            if (!(answer = tell(wanted, family, style, points, RASTER_FONTTYPE))) return answer;
    }
    return answer;
}

}  // namespace plat
