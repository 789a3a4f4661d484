// The project manager's texts: the input is up to five parts separated by lines "%%" -- a tree
// file, a schematic, a netlist, a rules-check report and the machine part of the registry --
// then names, one a line: the old and new name of a rename, paths for the work files, tool
// arguments and the simulators' descriptors. The tree becomes the rename map; the schematic has
// the name replaced in its text and in its file, alone and with the rewrites of several files;
// the netlist's references get their Copy/Archive plans; the report is counted and listed; the
// names make a DDE link record, which reads back as it was written.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "ercreport.h"
#include "fuzz_util.h"
#include "linkmsg.h"
#include "plat/registry.h"
#include "rename.h"
#include "siminfo.h"
#include "textfile.h"
#include "toolargs.h"
#include "transfer.h"
#include "treefile.h"
#include "workfiles.h"

namespace {

std::string Write(const std::string& name, const std::string& text) {
    return fuzz::WriteFile(name, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

std::string Line(const std::vector<std::string>& lines, size_t i) { return i < lines.size() ? lines[i] : ""; }

void Rename(const std::string& tree, const std::string& schematic, const std::string& from, const std::string& to) {
    prj::HierarchyMap map;
    if (map.Read(Write("p.st%", tree))) {
        std::vector<std::string> lines;
        if (prj::ReadTextLines((fuzz::Folder() / "p.st%").string(), &lines)) {
            const prj::TreeFile parsed = prj::ParseTreeFile(lines);
            for (const prj::TreeNode& n : parsed.nodes) {
                (void)map.GetParents(n.name);
                (void)map.GetParents(n.path);
            }
            (void)map.GetParents(parsed.rootName);
        }
    }
    (void)prj::ReplaceNameInText(schematic, from, to);
    const std::string one = Write("one.sch", schematic), two = Write("two.sch", schematic);
    (void)prj::ReplaceNameInFile(one, from, to);
    prj::FileRewrites rewrites;
    std::string failed;
    if (rewrites.Add(one, to, from, &failed) && rewrites.Add(two, from, to, &failed)) (void)rewrites.Commit(&failed);
}

void Plans(const std::string& netlist) {
    const std::string source = fuzz::Folder().string(), target = (fuzz::Folder() / "copy").string();
    for (const std::string& line : fuzz::Lines(netlist)) {
        const std::string reference = prj::NetlistReference(line);
        if (!reference.empty()) (void)prj::PlanReferenceCopy(reference, source, target, source + "/lib");
    }
}

// The record read back from its bytes is the record written, each text cut to its field.
void Link(const std::string& sender, const std::string& item, const std::string& argument) {
    const prj::LinkMessage m{sender, item, argument};
    const std::vector<unsigned char> bytes = prj::WriteLinkMessage(m);
    const prj::LinkMessage back = prj::ReadLinkMessage(bytes.data(), bytes.size());
    const auto cut = [](const std::string& s, size_t field) { return s.substr(0, std::min(s.find('\0'), field - 1)); };
    if (back.sender != cut(sender, prj::kLinkSenderSize) || back.item != cut(item, prj::kLinkItemSize) ||
        back.argument != cut(argument, prj::kLinkArgumentSize))
        std::abort();
    // Written again, it is the same record.
    const std::vector<unsigned char> again = prj::WriteLinkMessage(back);
    const prj::LinkMessage twice = prj::ReadLinkMessage(again.data(), again.size());
    if (twice.sender != back.sender || twice.item != back.item || twice.argument != back.argument) std::abort();
    (void)prj::ReadLinkMessage(argument.data(), argument.size());
    (void)prj::AutoGenerateCommand(argument);
}

void Names(const std::vector<std::string>& words) {
    const std::string work = prj::WorkDirectoryFor(fuzz::Folder().string() + "/", Line(words, 2));
    prj::WorkFileMap map;
    for (const std::string& w : words) {
        const std::string copy = prj::WorkFileOf(work, w);
        map[copy] = w;
        (void)prj::IsWorkFileName(w);
        (void)prj::IsOutputExtension(w);
        (void)prj::IsDeletedOutput(w);
        bool found = false;
        (void)prj::MapWorkFileBack(map, w, &found);
        (void)prj::MapWorkFileBack(map, copy, &found);
        (void)prj::ToolLogPath(w, w.size() % 2 ? unsigned(prj::kToolDebugLog) : 0u);
        (void)prj::SimulatorIndexOfChoice(w);
    }
    prj::ToolRun run;
    run.library = Line(words, 0);
    run.flags = unsigned(Line(words, 1).size() * 37u);
    run.searchList = Line(words, 2);
    run.output = Line(words, 3);
    run.input = Line(words, 4);
    run.extra = words;
    (void)prj::ToolArguments(run);
    prj::SearchListParts parts;
    parts.workDir = Line(words, 0);
    parts.currentDir = Line(words, 1);
    parts.topLevelDir = Line(words, 2);
    parts.location = Line(words, 3);
    parts.projectPaths = words;
    parts.p3 = Line(words, 4);
    (void)prj::BuildSearchList(parts);
}

void Registry(const std::string& machine, const std::vector<std::string>& words) {
    plat::SetRegistryFiles(Write("machine.reg", machine), (fuzz::Folder() / "user.reg").string());
    for (int n : {0, 1, 2}) {
        const prj::CSimulatorInfo info(n);
        (void)info.GetLibrary();
    }
    (void)prj::GetMachineSetting(Line(words, 0), Line(words, 1), Line(words, 2));
    (void)prj::ReadProductSetting(Line(words, 0), Line(words, 1), Line(words, 2));
    plat::SetRegistryFiles("", "");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string rest(reinterpret_cast<const char*>(data), size);
    const std::string tree = fuzz::Part(&rest), schematic = fuzz::Part(&rest), netlist = fuzz::Part(&rest),
                      report = fuzz::Part(&rest), machine = fuzz::Part(&rest);
    const std::vector<std::string> words = fuzz::Lines(rest);
    Rename(tree, schematic, Line(words, 0), Line(words, 1));
    Plans(netlist);
    (void)prj::ErcErrorCount(Write("p.erc", report));
    (void)prj::ErcListLines(report);
    Link(Line(words, 0), Line(words, 1), Line(words, 2));
    Names(words);
    Registry(machine, words);
    return 0;
}
