#pragma once
// Copy and Archive Project: the files a project's netlist refers to, and where each is copied
// from and to in the target folder.
#include <optional>
#include <string>

namespace prj {

// The file a netlist line refers to: the word after ".LIB" (starting five characters after it),
// else the word after "FILE=" or "file="; empty when the line names none.
std::string NetlistReference(const std::string& line);

struct ReferenceCopy {
    std::string from, to;
    bool flattened = false;  // its relative path left the target: copied under its bare name
};

// Where a reference is copied (nothing when it is skipped). A reference holding "$KTPARTBANK"
// is taken from the device library folder; any other must have a file of its name in the
// source folder; one with a root or a drive goes under its bare name, a relative one keeps
// its folders below the target, unless they climb out of it.
std::optional<ReferenceCopy> PlanReferenceCopy(const std::string& reference, const std::string& source,
                                               const std::string& target, const std::string& deviceLibrary);

}  // namespace prj
