#pragma once
// The map from a data table's responses to its columns: one entry per response (the number of
// columns, that is traces, it made, and its response index), ended by an entry with index -2. A
// table's grid keeps it as its "TraceMap" property.
#include <cstdint>

namespace jq {

struct TraceMapEntry {
    std::uint16_t count;
    std::int32_t index;  // -1 a response deleted in the report dialog, -2 the end
};
inline constexpr const char* kTraceMapProperty = "TraceMap";
inline constexpr std::int32_t kTraceMapEnd = -2;

}  // namespace jq
