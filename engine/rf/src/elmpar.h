#pragma once
// The component statement parser of the element model library. Texts come one character per
// 32-bit word: the keyword in 4 words, each given parameter name in 4 words.
#include <cstdint>

enum : int32_t {
    ELMPAR_NO_KEYWORD = -1,
    ELMPAR_FEW_NODES = -2,
    ELMPAR_MANY_NODES = -3,
    ELMPAR_NO_MATCH = -5,
    ELMPAR_MAX_GIVEN = 20,
};

// Matches the given parameters against the keyword's parameter sets. values (room for at least
// 20) holds the given values in statement order and, on success, the matched list set by set
// with defaults filled in; count in: given, out: matched; nodes in: given, out: the row's
// maximum; set: the chosen alternative (1 for a row without alternatives); map: per given
// parameter, negative when untracked, else replaced by its position in the matched list.
// Returns the element code 1..84, or one of the negative codes above.
int32_t ELMPAR(const int32_t* keyword, const int32_t* names, double* values, int32_t* count, int32_t* nodes,
               int32_t* set, int32_t* map);

// The maximum node count of an element code's row (0 outside 1..84).
int32_t elmpar_max_nodes(int32_t code);
