#pragma once
// Reading a Windows bitmap file: the block after the 14-byte file header, checked against
// its own sizes before any pixel is touched, and its pixels turned into 32-bit rows.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace splash {

struct PaletteEntry {
    std::uint8_t red = 0, green = 0, blue = 0, flags = 0;
};

struct Dib {
    std::vector<std::uint8_t> block;  // the file after its 14-byte header
    int width = 1, height = 1;
    int bitsPerPixel = 0;
    int headerSize = 0;
    int colourCount = 0;
    std::size_t bitsOffset = 0;  // from the start of the block
    std::vector<PaletteEntry> palette;
};

// The colour count and palette size rules of the bitmap format.
int DibNumColors(const std::uint8_t* header, std::size_t headerSize);
std::size_t DibPaletteSize(const std::uint8_t* header, std::size_t headerSize);

// Parses a whole bitmap file; false when it is not one or its sizes do not fit its data.
[[nodiscard]] bool ReadDibFile(const std::vector<std::uint8_t>& file, Dib* out);
// 32-bit rows (blue, green, red, unused), top row first, as the layer's bitmaps take them.
std::vector<std::uint8_t> DibToRows(const Dib& dib);

}  // namespace splash
