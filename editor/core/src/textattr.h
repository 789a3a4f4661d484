#pragma once
// Typed values of text attributes: orientation, justification (whole, or its horizontal and
// vertical parts), scale and visibility, read from a word as the user types it.

enum TextAttrKind {
    ATTR_ORIENTATION = 0,
    ATTR_JUSTIFICATION = 1,  // one of the fifteen full words
    ATTR_HORIZONTAL = 2,
    ATTR_VERTICAL = 3,  // adds three times the index
    ATTR_SCALE = 4,     // 20 to 10000
    ATTR_VISIBILITY = 5,
};

// Reads the first word of text as a value of the kind and adds it to *accumulator; the number
// of characters consumed, or 0 after the message that says what is wrong (none when quiet).
int parse_text_attribute(int kind, int* accumulator, const char* text, bool quiet = false);
// The word of a value (orientation 0..3, justification 0..14), for messages and dialogs.
const char* orientation_word(int orientation);
const char* justification_word(int justification);
