#pragma once
// Xrdio: report files. Each record is one GraphReport (responses, plot type, kind, texts, axes,
// labels, per-trace styles, a table's layout, a graph's data marker and tags, not the trace data)
// with the placement of its window. What it reads comes back in GetMem blocks: the report (freed
// with FreeTraceVectors and FreeGraph, which frees a table's layout), its placement and each saved
// trace record (FreeMem).
#include <string>
#include <vector>

#include "graphreport.h"
#include "plat/types.h"

// A data table's layout (its tableData block), saved whole with the table's record.
#define XRDIO_TABLE_DATA_SIZE 1284

// One report with its placement (left, top, right, bottom) appended to *out as a record.
void XRDIOEncode(const GraphReport* report, const plat::RECT* placement, std::string* out);
// The start of every report file.
std::string XRDIOHeader();
// Writes one report: appended to the reports in the file (append 1) or as the file anew (0).
// The file is replaced whole or left as it was. Non-zero when written.
[[nodiscard]] int XRDIOWrite(const char* file, const GraphReport* report, const plat::RECT* placement, int append);
// Reads at most `max` reports into the first entries of both arrays; the number read (0 when
// the file is missing or holds none). A damaged record ends the reading; those before it stay.
[[nodiscard]] int XRDIORead(const char* file, int max, GraphReport** reports, plat::RECT** placements);
// The data files that the reports of a report file are drawn from, appended to *files (at most
// `max`): the results store of their circuit's analysis, which the reports are evaluated against
// again and which lies beside the report file under its name, with the extension ".sig". The
// number appended; 0 for a file that holds no report or whose results are not kept.
int XRDIOGetDataFileList(const char* file, int max, std::vector<std::string>* files);
