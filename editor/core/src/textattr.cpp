/*
 * Turns a typed word into the number of a text attribute and adds it to a running total, so that
 * several words can build one value. Except for scale, which is read as a number, a value is the
 * word's place in a null-ended list chosen by words_of. The two functions at the end go from value
 * to word through the same lists.
 */
#include "textattr.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "edhooks.h"
#include "edstring.h"

namespace {

const char* const kOrientation[] = {"normal", "up", "down", "over", nullptr};
// The order is three times the vertical index plus the horizontal one, which lets the two parts
// add up to a whole: cap (3) and center (1) give 10, capcent.
const char* const kJustification[] = {"baseleft", "basecent", "baseright", "botleft", "botcent", "botright",
                                      "cenleft",  "cencent",  "cenright",  "capleft", "capcent", "capright",
                                      "topleft",  "topcent",  "topright",  nullptr};
const char* const kHorizontal[] = {"left", "center", "right", nullptr};
const char* const kVertical[] = {"base", "bottom", "center", "cap", "top", nullptr};
const char* const kVisibility[] = {"off", "on", nullptr};

const char* const* words_of(int kind) {
    switch (kind) {
    case ATTR_ORIENTATION: return kOrientation;
    case ATTR_JUSTIFICATION: return kJustification;
    case ATTR_HORIZONTAL: return kHorizontal;
    case ATTR_VERTICAL: return kVertical;
    case ATTR_VISIBILITY: return kVisibility;
    default: return nullptr;
    }
}

}  // namespace

int parse_text_attribute(int kind, int* accumulator, const char* text, bool quiet) {
    const char* p = text ? text : "";
    while (*p == ' ' || *p == '\t') ++p;
    const char* start = p;
    while (*p && *p != ' ' && *p != '\t') ++p;
    const std::string word(start, std::size_t(p - start));
    const int consumed = int(p - (text ? text : ""));
    if (kind == ATTR_SCALE) {
        // Five characters are enough for 10000 and keep atoi within the range of int.
        const std::string digits = word.substr(0, 5);
        const int v = std::atoi(digits.c_str());
        if (digits.empty() || !std::isdigit(static_cast<unsigned char>(digits[0])) || v < 20 || v > 10000) {
            if (!quiet) message_outf("\n'%d' is out of range.", v);
            return 0;
        }
        *accumulator += v;
        return consumed;
    }
    const char* const* list = words_of(kind);
    if (!list || word.empty()) {
        if (!quiet) message_outf("\n'%s' is not valid.", word.c_str());
        return 0;
    }
    int found = -1, matches = 0;
    for (int i = 0; list[i]; ++i) {
        if (string_cmpi(list[i], word.c_str()) == 0) {
            found = i;
            matches = 1;
            break;
        }
        // A beginning is enough if only one word has it: for the vertical kind "c" fits both
        // center and cap, while "ca" finds cap and adds 9.
        if (string_ncmpi(list[i], word.c_str(), word.size()) == 0) {
            found = i;
            ++matches;
        }
    }
    if (matches > 1) {
        if (!quiet) message_outf("\n'%s' is ambiguous.", word.c_str());
        return 0;
    }
    if (matches == 0) {
        if (!quiet) message_outf("\n'%s' is not valid.", word.c_str());
        return 0;
    }
    *accumulator += kind == ATTR_VERTICAL ? 3 * found : found;
    return consumed;
}

const char* orientation_word(int orientation) {
    return orientation >= 0 && orientation < 4 ? kOrientation[orientation] : "";
}

const char* justification_word(int justification) {
    return justification >= 0 && justification < 15 ? kJustification[justification] : "";
}
