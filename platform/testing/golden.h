#pragma once
// Golden files are read by the tests, never written: where a test's text differs from its golden
// file, the text is kept in the build folder (golden/, below the golden file's path in the
// sources) and scripts/update-goldens copies what was kept over the golden files, for a review
// with git diff. A text that matches takes away what an earlier run kept. Header only.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace brvtest {

// Where a test keeps what it got in place of `golden` (a file below the source folder).
inline std::filesystem::path GoldenActualPath(const std::filesystem::path& golden) {
    const std::filesystem::path rel =
        std::filesystem::weakly_canonical(golden).lexically_relative(std::filesystem::weakly_canonical(BRV_SOURCE_DIR));
    return std::filesystem::path(BRV_BINARY_DIR) / "golden" / rel;
}

// Whether `text` is the golden file's; keeps it for scripts/update-goldens when it is not.
inline bool MatchesGolden(const std::string& text, const std::filesystem::path& golden) {
    std::ifstream in(golden, std::ios::binary);
    const std::string want{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::filesystem::path kept = GoldenActualPath(golden);
    std::error_code ec;
    if (in && text == want) {
        std::filesystem::remove(kept, ec);
        return true;
    }
    std::filesystem::create_directories(kept.parent_path(), ec);
    std::ofstream(kept, std::ios::binary) << text;
    return false;
}

}  // namespace brvtest
