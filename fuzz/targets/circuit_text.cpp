// The circuit text as the front end reads it: the file read and its line ends told, the element
// map built and asked for every line, engine messages (the part after a line "%%") placed by the
// lines they name, the print requests of its OUT block expanded, and the text saved with its
// line ends, compared and read back, which must give the same text.
#include <cstdlib>
#include <string>
#include <vector>

#include "audit.h"
#include "circuit.h"
#include "fuzz_util.h"
#include "jqeng/msglist.h"
#include "scanner.h"

namespace {

void Messages(const std::string& said) {
    std::vector<std::string> texts = fuzz::Lines(said);
    if (texts.size() > SYSMSG_LIST_MAX) texts.resize(SYSMSG_LIST_MAX);
    std::vector<SysMessageEntry> entries(texts.size());
    std::vector<SysMessageEntry*> pointers;
    for (size_t i = 0; i < texts.size(); ++i) {
        entries[i] = SysMessageEntry{i % 3 == 0   ? SYSMSG_ERROR
                                     : i % 3 == 1 ? SYSMSG_WARNING
                                                  : SYSMSG_INFO,
                                     0, texts[i].data()};
        pointers.push_back(&entries[i]);
        (void)jq::ComposeEngineMessage(texts[i]);
    }
    SysMessageList list{int32_t(pointers.size()), pointers.data()};
    (void)jq::ComposeEngineMessages(&list, false);
    (void)jq::ComposeEngineMessages(&list, true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string all(reinterpret_cast<const char*>(data), size);
    const size_t cut = all.find("\n%%\n");
    const std::string file = all.substr(0, cut), said = cut == std::string::npos ? "" : all.substr(cut + 4);
    const std::string path = fuzz::WriteFile("c.sph", reinterpret_cast<const uint8_t*>(file.data()), file.size());
    jq::LineEnds ends = jq::LineEnds::LF;
    (void)jq::CheckTextFormat(path, &ends);
    std::string text, message;
    if (!jq::ReadCircuitText(path, &text, &message)) return 0;

    if (jq::BuildElementMap(text)) {
        std::string system, element;
        const std::vector<std::string> lines = fuzz::Lines(text);
        for (int line = 0; line <= int(lines.size()) + 1 && line < 4096; ++line)
            (void)jq::FindElementByLine(&system, &element, line);
        Messages(said);
        jq::FreeElementMap();
    }
    for (const std::string& line : fuzz::Lines(text)) {
        jq::PrintRequest q;
        if (!jq::ParsePrintRequest(line, &q)) continue;
        (void)jq::CircuitPortsOf(text, q.circuit);
        (void)jq::PrintRequestResponses(q, jq::CircuitPortCount(text, q.circuit), 502);
    }

    // Saved in its own line ends, the file holds the text, and reading it gives the text again.
    const std::string copy = (fuzz::Folder() / "saved.sph").string();
    if (!jq::SaveCircuitText(copy, text, ends, &message)) std::abort();
    if (!jq::CircuitFileHolds(copy, text, ends)) std::abort();
    std::string again;
    if (!jq::ReadCircuitText(copy, &again, &message) || again != text) std::abort();
    return 0;
}
