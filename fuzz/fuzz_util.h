#pragma once
// Helpers of the fuzz targets: readers that take a file name get the input as a file in a
// private folder of this process.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fuzz {

inline const std::filesystem::path& Folder() {
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("brvfuzz_" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

// Writes the bytes to Folder()/name and answers the full path.
inline std::string WriteFile(const std::string& name, const uint8_t* data, size_t size) {
    const std::string path = (Folder() / name).string();
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return path;
}

// The input as text, stopped at the first NUL as a C string would be.
inline std::string Text(const uint8_t* data, size_t size) {
    std::string s(reinterpret_cast<const char*>(data), size);
    return s.substr(0, s.find('\0'));
}

// The lines of a text, without their line feeds.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

// The next of the parts of an input that lines "%%" separate; *rest keeps what follows it.
inline std::string Part(std::string* rest) {
    const size_t cut = rest->find("\n%%\n");
    const std::string piece = rest->substr(0, cut);
    *rest = cut == std::string::npos ? std::string() : rest->substr(cut + 4);
    return piece;
}

}  // namespace fuzz
