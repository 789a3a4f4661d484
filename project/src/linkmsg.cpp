/*
 * Packs three texts into one fixed-size record and unpacks them again, and forms the command text
 * for AutoCAD. Reader and writer each spell out the field offsets 0, 32 and 64, so a change to the
 * layout has to be made in both.
 */
#include "linkmsg.h"

#include <algorithm>
#include <cstring>

namespace prj {

namespace {

std::string Field(const unsigned char* record, size_t offset, size_t size) {
    const char* start = reinterpret_cast<const char*>(record + offset);
    // The field's last byte is never taken as text: a 32-byte field filled without a NUL gives 31
    // characters.
    return std::string(start, strnlen(start, size - 1));
}

void Put(std::vector<unsigned char>& record, size_t offset, size_t size, const std::string& text) {
    // No NUL is written here; it is there because WriteLinkMessage starts from a zeroed record.
    std::memcpy(record.data() + offset, text.data(), std::min(text.size(), size - 1));
}

}  // namespace

LinkMessage ReadLinkMessage(const void* data, size_t size) {
    std::vector<unsigned char> record(kLinkSize, 0);
    if (data) std::memcpy(record.data(), data, std::min(size, kLinkSize));
    return LinkMessage{Field(record.data(), 0, kLinkSenderSize), Field(record.data(), kLinkSenderSize, kLinkItemSize),
                       Field(record.data(), kLinkSenderSize + kLinkItemSize, kLinkArgumentSize)};
}

std::vector<unsigned char> WriteLinkMessage(const LinkMessage& m) {
    std::vector<unsigned char> record(kLinkSize, 0);
    Put(record, 0, kLinkSenderSize, m.sender);
    Put(record, kLinkSenderSize, kLinkItemSize, m.item);
    Put(record, kLinkSenderSize + kLinkItemSize, kLinkArgumentSize, m.argument);
    return record;
}

std::optional<std::string> AutoGenerateCommand(const std::string& netlistPath) {
    if (netlistPath.find('"') != std::string::npos) return std::nullopt;
    std::string path = netlistPath;
    for (char& c : path)
        if (c == '\\') c = '/';
    return "(ddegen \"" + path + "\") ";
}

}  // namespace prj
