#include "colourtab.h"

#include <algorithm>

namespace {

const ColourRecord kInitial[COLOUR_TABLE_SIZE] = {
    {0, 0, 0},     {255, 255, 255}, {0, 255, 0},     {255, 0, 0},     {0, 255, 0},   {255, 255, 0},
    {0, 0, 0},     {255, 255, 0},   {255, 255, 255}, {192, 192, 192}, {128, 128, 0}, {255, 0, 255},
    {0, 255, 255}, {255, 255, 0},   {255, 255, 255}, {0, 0, 255},     {255, 0, 255}, {0, 255, 255},
    {255, 255, 0}, {255, 255, 255}, {255, 255, 255}, {0, 255, 255},
};

ColourRecord g_table[COLOUR_TABLE_SIZE];
[[maybe_unused]] const bool g_filled = (std::copy(kInitial, kInitial + COLOUR_TABLE_SIZE, g_table), true);

}  // namespace

ColourRecord* colour_table() { return g_table; }

void colour_table_reset() { std::copy(kInitial, kInitial + COLOUR_TABLE_SIZE, g_table); }
