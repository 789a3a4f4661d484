#pragma once
// The page frame that text and table pages share: 90 % of the device's resolution, moved in from
// its corner, lines of the selected font, the header's company line and the page footer.
#include <string>

#include "plat/plat.h"

namespace jq {

struct PageGeometry {
    int width = 0, height = 0;  // the printable part
    int lineHeight = 1, linesPerPage = 1, averageChar = 1;
};

// With the page font selected.
PageGeometry MeasurePage(plat::HDC dc);
// Origin and clip of a page; EndPageFrame undoes them.
void BeginPageFrame(plat::HDC dc, const PageGeometry& g);
void EndPageFrame(plat::HDC dc);
void DrawTextAt(plat::HDC dc, const PageGeometry& g, int line, int x, const std::string& text);
void DrawTextRight(plat::HDC dc, const PageGeometry& g, int line, int right, const std::string& text);
int TextWidth(plat::HDC dc, const std::string& text);
// "Tolvex Corporation - Brevinor", the date and the time, `gap` between them.
std::string CompanyLine(const std::string& gap);
// "File: " and the output file for the output window, the circuit file otherwise.
std::string FileLine(plat::HWND window);
// The footer one line below the page's last line, right-aligned.
void DrawFooter(plat::HDC dc, const PageGeometry& g, const std::string& text);
// The page ended and the next started; false when the printer refused either.
bool NextPage(plat::HDC dc);

}  // namespace jq
