// The vector stroke font: 137 glyphs (ASCII, nine Latin-1 letters and signs, an empty one)
// in a cell 12 units wide with capitals 16 high. Each glyph is written here as moves (M) and
// draws (L) to absolute points of its cell; the table keeps them as relative strokes that end
// with a move to the next character's origin.
#include <cstdlib>
#include <vector>

#include "display.h"

namespace {

// Valid glyph indexes run from 0 to 136: 0 and 136 are empty, 1 to 32 only advance, and 33 to 135
// are drawn from kShapes. A new shape goes at the end of kShapes, and then this count, kEmpty and
// the last code of the loop in Font() must grow with it.
constexpr int kGlyphs = 137;
// Stands for the characters without a shape. Its stroke count is zero, so it does not even
// advance, whereas the space (32) has one stroke that moves 12 units right.
constexpr int kEmpty = 136;

// Printable ASCII from 33 ("!") to 126 ("~"), then codes 127 to 135.
const char* const kShapes[] = {
    "M4 0 L4 2 M4 6 L4 16",                                                                   // !
    "M2 16 L2 12 M6 16 L6 12",                                                                // "
    "M2 0 L2 16 M6 0 L6 16 M0 5 L8 5 M0 11 L8 11",                                            // #
    "M8 13 L6 15 L2 15 L0 13 L0 10 L2 8 L6 8 L8 6 L8 3 L6 1 L2 1 L0 3 M4 16 L4 0",            // $
    "M0 0 L8 16 M1 16 L3 16 L3 14 L1 14 L1 16 M5 2 L7 2 L7 0 L5 0 L5 2",                      // %
    "M8 0 L1 10 L1 14 L3 16 L5 14 L5 12 L0 5 L0 2 L2 0 L5 0 L8 4",                            // &
    "M4 16 L4 12",                                                                            // '
    "M6 16 L4 14 L3 10 L3 6 L4 2 L6 0",                                                       // (
    "M2 16 L4 14 L5 10 L5 6 L4 2 L2 0",                                                       // )
    "M4 4 L4 12 M0 8 L8 8 M1 5 L7 11 M1 11 L7 5",                                             // *
    "M4 3 L4 13 M0 8 L8 8",                                                                   // +
    "M3 -3 L4 0 L4 2",                                                                        // ,
    "M0 8 L8 8",                                                                              // -
    "M4 0 L4 2",                                                                              // .
    "L8 16",                                                                                  // /
    "M2 0 L0 2 L0 14 L2 16 L6 16 L8 14 L8 2 L6 0 L2 0 M0 2 L8 14",                            // 0
    "M2 0 L6 0 M4 0 L4 16 L2 14",                                                             // 1
    "M0 14 L2 16 L6 16 L8 14 L8 10 L0 0 L8 0",                                                // 2
    "M0 14 L2 16 L6 16 L8 14 L8 10 L6 8 L8 6 L8 2 L6 0 L2 0 L0 2 M3 8 L6 8",                  // 3
    "M6 0 L6 16 L0 4 L8 4",                                                                   // 4
    "M8 16 L0 16 L0 9 L6 9 L8 7 L8 2 L6 0 L2 0 L0 2",                                         // 5
    "M7 16 L3 16 L0 13 L0 2 L2 0 L6 0 L8 2 L8 7 L6 9 L0 9",                                   // 6
    "M0 16 L8 16 L3 0",                                                                       // 7
    "M2 8 L0 10 L0 14 L2 16 L6 16 L8 14 L8 10 L6 8 L2 8 L0 6 L0 2 L2 0 L6 0 L8 2 L8 6 L6 8",  // 8
    "M1 0 L5 0 L8 3 L8 14 L6 16 L2 16 L0 14 L0 9 L2 7 L8 7",                                  // 9
    "M4 3 L4 5 M4 10 L4 12",                                                                  // :
    "M3 -2 L4 1 L4 3 M4 10 L4 12",                                                            // ;
    "M8 14 L0 8 L8 2",                                                                        // <
    "M0 5 L8 5 M0 11 L8 11",                                                                  // =
    "M0 14 L8 8 L0 2",                                                                        // >
    "M0 13 L2 16 L6 16 L8 14 L8 11 L4 7 L4 5 M4 2 L4 0",                                      // ?
    "M6 6 L4 6 L3 8 L3 10 L5 11 L6 10 L6 6 L8 6 L8 14 L6 16 L2 16 L0 14 L0 2 L2 0 L7 0",      // @
    "L0 14 L2 16 L6 16 L8 14 L8 0 M0 8 L8 8",                                                 // A
    "L0 16 L6 16 L8 14 L8 10 L6 8 L0 8 M6 8 L8 6 L8 2 L6 0 L0 0",                             // B
    "M8 14 L6 16 L2 16 L0 14 L0 2 L2 0 L6 0 L8 2",                                            // C
    "L0 16 L5 16 L8 13 L8 3 L5 0 L0 0",                                                       // D
    "M8 0 L0 0 L0 16 L8 16 M0 8 L5 8",                                                        // E
    "L0 16 L8 16 M0 8 L5 8",                                                                  // F
    "M8 14 L6 16 L2 16 L0 14 L0 2 L2 0 L6 0 L8 2 L8 7 L5 7",                                  // G
    "L0 16 M8 0 L8 16 M0 8 L8 8",                                                             // H
    "M2 0 L6 0 M4 0 L4 16 M2 16 L6 16",                                                       // I
    "M0 2 L2 0 L4 0 L6 2 L6 16 M4 16 L8 16",                                                  // J
    "L0 16 M8 16 L0 6 M3 9 L8 0",                                                             // K
    "L0 16 M0 0 L8 0",                                                                        // L
    "L0 16 L4 8 L8 16 L8 0",                                                                  // M
    "L0 16 L8 0 L8 16",                                                                       // N
    "M2 0 L0 2 L0 14 L2 16 L6 16 L8 14 L8 2 L6 0 L2 0",                                       // O
    "L0 16 L6 16 L8 14 L8 10 L6 8 L0 8",                                                      // P
    "M2 0 L0 2 L0 14 L2 16 L6 16 L8 14 L8 2 L6 0 L2 0 M5 3 L8 0",                             // Q
    "L0 16 L6 16 L8 14 L8 10 L6 8 L0 8 M4 8 L8 0",                                            // R
    "M8 14 L6 16 L2 16 L0 14 L0 10 L2 8 L6 8 L8 6 L8 2 L6 0 L2 0 L0 2",                       // S
    "M0 16 L8 16 M4 16 L4 0",                                                                 // T
    "M0 16 L0 2 L2 0 L6 0 L8 2 L8 16",                                                        // U
    "M0 16 L4 0 L8 16",                                                                       // V
    "M0 16 L2 0 L4 8 L6 0 L8 16",                                                             // W
    "L8 16 M0 16 L8 0",                                                                       // X
    "M0 16 L4 8 L8 16 M4 8 L4 0",                                                             // Y
    "M0 16 L8 16 L0 0 L8 0",                                                                  // Z
    "M6 16 L3 16 L3 -2 L6 -2",                                                                // [
    "M0 16 L8 0",                                                                             // backslash
    "M2 16 L5 16 L5 -2 L2 -2",                                                                // ]
    "M1 11 L4 15 L7 11",                                                                      // ^
    "M0 -3 L8 -3",                                                                            // _
    "M3 16 L5 13",                                                                            // `
    "M1 10 L6 10 L8 8 L8 0 M8 5 L2 5 L0 4 L0 1 L1 0 L6 0 L8 2",                               // a
    "M0 16 L0 0 M0 2 L2 0 L6 0 L8 2 L8 8 L6 10 L2 10 L0 8",                                   // b
    "M8 9 L7 10 L2 10 L0 8 L0 2 L2 0 L7 0 L8 1",                                              // c
    "M8 16 L8 0 M8 2 L6 0 L2 0 L0 2 L0 8 L2 10 L6 10 L8 8",                                   // d
    "M0 5 L8 5 L8 8 L6 10 L2 10 L0 8 L0 2 L2 0 L7 0",                                         // e
    "M8 15 L7 16 L5 16 L3 14 L3 0 M0 10 L6 10",                                               // f
    "M8 10 L8 -2 L6 -4 L2 -4 L0 -3 M8 8 L6 10 L2 10 L0 8 L0 2 L2 0 L6 0 L8 2",                // g
    "M0 16 L0 0 M0 8 L2 10 L6 10 L8 8 L8 0",                                                  // h
    "M4 0 L4 10 M4 13 L4 15",                                                                 // i
    "M5 10 L5 -2 L3 -4 L1 -4 M5 13 L5 15",                                                    // j
    "M0 16 L0 0 M7 10 L0 4 M2 6 L8 0",                                                        // k
    "M3 16 L4 16 L4 1 L5 0 L6 0",                                                             // l
    "L0 10 M0 8 L2 10 L3 10 L4 8 L4 0 M4 8 L6 10 L7 10 L8 8 L8 0",                            // m
    "M0 10 L0 0 M0 8 L2 10 L6 10 L8 8 L8 0",                                                  // n
    "M2 0 L0 2 L0 8 L2 10 L6 10 L8 8 L8 2 L6 0 L2 0",                                         // o
    "M0 10 L0 -4 M0 8 L2 10 L6 10 L8 8 L8 2 L6 0 L2 0 L0 2",                                  // p
    "M8 10 L8 -4 M8 8 L6 10 L2 10 L0 8 L0 2 L2 0 L6 0 L8 2",                                  // q
    "M0 10 L0 0 M0 7 L3 10 L6 10 L8 9",                                                       // r
    "M8 9 L7 10 L1 10 L0 9 L0 6 L1 5 L7 5 L8 4 L8 1 L7 0 L1 0 L0 1",                          // s
    "M3 16 L3 1 L4 0 L7 0 M0 10 L6 10",                                                       // t
    "M0 10 L0 2 L2 0 L6 0 L8 2 M8 10 L8 0",                                                   // u
    "M0 10 L4 0 L8 10",                                                                       // v
    "M0 10 L2 0 L4 6 L6 0 L8 10",                                                             // w
    "L8 10 M0 10 L8 0",                                                                       // x
    "M0 10 L4 0 M8 10 L3 -4 L1 -4",                                                           // y
    "M0 10 L8 10 L0 0 L8 0",                                                                  // z
    "M6 16 L4 15 L4 9 L2 7 L4 5 L4 -1 L6 -2",                                                 // {
    "M4 16 L4 -2",                                                                            // |
    "M2 16 L4 15 L4 9 L6 7 L4 5 L4 -1 L2 -2",                                                 // }
    "M0 12 L2 14 L6 12 L8 14",                                                                // ~
    "M2 16 L4 16 L5 15 L5 13 L4 12 L2 12 L1 13 L1 15 L2 16",                                  // 127 degree
    "M7 15 L5 16 L2 16 L1 14 L7 9 L7 6 L5 5 M1 11 L1 8 L3 7 L7 3 L6 1 L3 0 L1 1",             // 128 section
    "L0 14 L2 16 L5 16 L7 14 L7 11 L4 9 L7 7 L7 2 L5 0 L3 0",                                 // 129 sharp s
    "M0 10 L0 2 L2 0 L6 0 L8 2 M8 10 L8 0 M2 13 L2 14 M6 13 L6 14",                           // 130 u umlaut
    "M0 14 L0 2 L2 0 L6 0 L8 2 L8 14 M2 16 L2 17 M6 16 L6 17",                                // 131 U umlaut
    "M2 0 L0 2 L0 8 L2 10 L6 10 L8 8 L8 2 L6 0 L2 0 M2 13 L2 14 M6 13 L6 14",                 // 132 o umlaut
    "M2 0 L0 2 L0 12 L2 14 L6 14 L8 12 L8 2 L6 0 L2 0 M2 16 L2 17 M6 16 L6 17",               // 133 O umlaut
    "M1 10 L6 10 L8 8 L8 0 M8 5 L2 5 L0 4 L0 1 L1 0 L6 0 L8 2 M2 13 L2 14 M6 13 L6 14",       // 134 a umlaut
    "L0 12 L2 14 L6 14 L8 12 L8 0 M0 7 L8 7 M2 16 L2 17 M6 16 L6 17",                         // 135 A umlaut
};

// All glyphs share one array of strokes, and each entry holds a position in it rather than a
// pointer, because the vector may move its memory while the constructor is still appending. An
// entry's count includes the closing move.
struct Font {
    struct Entry {
        int first = 0, count = 0;
    };
    // Indexed by the result of stroke_glyph_index, not by the raw character: the degree sign, byte
    // 176, is entry 127.
    Entry entries[kGlyphs];
    std::vector<Stroke> strokes;

    // Gives a code a single pen-up stroke across the cell, so that control characters take the
    // same room in a line as a blank.
    void add_moves_only(int code) {
        entries[code] = Entry{int(strokes.size()), 1};
        strokes.push_back(Stroke{12, 0, 0});
    }
    // Parses one shape and appends it as differences between successive points. The apostrophe,
    // "M4 16 L4 12", becomes a move (4, 16), a draw (0, -4) and a closing move (8, -12); the three
    // add up to (12, 0), as the strokes of each shape must.
    void add_shape(int code, const char* shape) {
        const int first = int(strokes.size());
        // The pen starts at the left end of the baseline, so a shape may begin with a draw: the
        // slash, "L8 16", gives a draw (8, 16) and then the closing move (4, -16).
        int x = 0, y = 0;
        const char* p = shape;
        while (*p) {
            while (*p == ' ') ++p;
            // Blanks at the end of a shape stop here; otherwise the terminating null would be
            // taken as a letter and the reading would go on past the string.
            if (!*p) break;
            const char op = *p++;
            char* end = nullptr;
            // strtol skips the blank before a number and accepts a sign, as in "L4 -2", and leaves
            // end behind the digits, where the second call picks up.
            const int nx = int(std::strtol(p, &end, 10));
            const int ny = int(std::strtol(end, &end, 10));
            p = end;
            // The points in the table lie between 0 and 8 across and between -4 and 17 up, so a
            // difference is at most 21 either way and fits a signed char. Any letter but L counts
            // as a move.
            strokes.push_back(Stroke{static_cast<signed char>(nx - x), static_cast<signed char>(ny - y),
                                     static_cast<signed char>(op == 'L' ? 1 : 0)});
            x = nx;
            y = ny;
        }
        // Takes the pen from the last point to (12, 0). Without it the next character would start
        // wherever this shape ended, for g at (8, 2) instead of the next cell.
        strokes.push_back(Stroke{static_cast<signed char>(12 - x), static_cast<signed char>(-y), 0});
        // The exclamation mark has four strokes and the closing move. As the first shape after the
        // 32 codes that only advance, it gets first 32 and count 5, and the next character starts
        // at 37.
        entries[code] = Entry{first, int(strokes.size()) - first};
    }
    Font() {
        for (int code = 1; code <= 32; ++code) add_moves_only(code);
        // The string is found by its place in kShapes, so A (65) takes element 32. A string left
        // out or added in the middle would shift the glyph of every later code.
        for (int code = 33; code <= 135; ++code) add_shape(code, kShapes[code - 33]);
        // The empty glyphs begin at the end of the array and have no strokes. The pointer made
        // from such an entry is one past the last stroke and must not be read.
        entries[0] = Entry{int(strokes.size()), 0};
        entries[kEmpty] = Entry{int(strokes.size()), 0};
    }
};

// Builds the table at the first request and keeps it until the program ends. C++ runs this
// initialisation once even when threads arrive together, and since the strokes are not changed
// afterwards, pointers into them stay valid.
const Font& font() {
    static const Font f;
    return f;
}

}  // namespace

// Maps a Latin-1 byte to a glyph index that is in range for any input. ASCII codes are their own
// index, so byte 127 shows the degree sign just as 176 does, while bytes 128 to 135 do not reach
// the glyphs with those numbers and come out empty.
int stroke_glyph_index(unsigned char c) {
    if (c < 128) return c;
    switch (c) {
    case 167: return 128;  // section sign
    case 176: return 127;  // degree sign
    // The umlauts and the sharp s are stored in an order unlike that of their Latin-1 codes, so
    // each needs its own case: 196 is the capital A umlaut and 228 the small one.
    case 196: return 135;
    case 214: return 133;
    case 220: return 131;
    case 223: return 129;
    case 228: return 134;
    case 246: return 132;
    case 252: return 130;
    default: return kEmpty;
    }
}

// Returns the first of *count strokes of a glyph. The caller has to go by the count, since no end
// mark is stored, and count must not be null. The strokes belong to the font and are not to be
// freed.
const Stroke* stroke_glyph(int index, int* count) {
    const Font& f = font();
    // An index outside 0 to 136, negative ones included, is answered as the empty glyph.
    if (index < 0 || index >= kGlyphs) index = kEmpty;
    *count = f.entries[index].count;
    return f.strokes.data() + f.entries[index].first;
}
