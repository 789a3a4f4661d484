#pragma once
// The record poked on the editors' common DDE topic: the sender's service name (32 bytes), the
// item (32) and the argument (1024), each a text ended by NUL in its field.
#include <optional>
#include <string>
#include <vector>

namespace prj {

constexpr unsigned kLinkFormat = 129;
constexpr size_t kLinkSenderSize = 32, kLinkItemSize = 32, kLinkArgumentSize = 1024;
constexpr size_t kLinkSize = kLinkSenderSize + kLinkItemSize + kLinkArgumentSize;

struct LinkMessage {
    std::string sender, item, argument;
};

// The record from the bytes a partner poked: what was not received reads as zeros, and a
// field without its NUL ends at the end of its field.
LinkMessage ReadLinkMessage(const void* data, size_t size);
// The record's bytes; a text longer than its field is cut to leave its NUL.
std::vector<unsigned char> WriteLinkMessage(const LinkMessage& m);

// The command that has AutoCAD build the layout from a netlist: "(ddegen \"path\") " with every
// backslash of the path a slash. Nothing for a path holding a double quote, which would end
// the quoted path.
std::optional<std::string> AutoGenerateCommand(const std::string& netlistPath);

}  // namespace prj
