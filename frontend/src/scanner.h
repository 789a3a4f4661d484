#pragma once
// The circuit text scanner: an element map that ties each line of a netlist written from a
// schematic to the system and the element it came from, so that an engine message about a line
// names them; and the display of the engine's messages.
#include <deque>
#include <string>
#include <vector>

#include "jqeng/msglist.h"

namespace jq {

struct ElementRecord {
    int firstLine = 0, lastLine = 0;
    std::string name;
};
struct SystemRecord {
    std::string keyword;  // "SYS", "SOURCE", "DATA", "SWEEP", or empty for the top level
    std::string name;
    int firstLine = 0, lastLine = 0;
    std::deque<ElementRecord> elements;
};

// The tokeniser: the next word from *cursor (empty at the end).
std::string ReadToken(const char** cursor);
bool IsBlockKeyword(const std::string& word);

// Builds the map from the circuit text (lines numbered from 1); false on failure, with the map
// empty.
[[nodiscard]] bool BuildElementMap(const std::string& text);
void FreeElementMap();
const std::deque<SystemRecord>& ElementMap();
// The system and element whose line ranges hold the line; false (both empty) when none does.
bool FindElementByLine(std::string* system, std::string* element, int line);
const std::string& GetCircuitName();

// What the engine's messages become: the text for the error log, the status lines of the
// information messages, and the first line an error or warning names (0 when none).
struct EngineMessageDisplay {
    std::string errorLog;
    std::vector<std::string> status;
    int firstLine = 0;
};
EngineMessageDisplay ComposeEngineMessages(const SysMessageList* list, bool projectMode);
// Shows them: the error log, the status line, and outside project mode the line in the editor.
void ShowEngineMessages(const SysMessageList* list);
// One text for the error log, placed by its line when it names one.
std::string ComposeEngineMessage(const std::string& text);
void FormatEngineMessage(const std::string& text);

}  // namespace jq
