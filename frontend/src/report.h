#pragma once
// Report building: the report dialog's selection made into a GraphReport whose responses the
// engine evaluates into traces, shown in a new graph window or in place of a modified one.
#include <string>
#include <vector>

#include "graphreport.h"
#include "plat/types.h"

namespace jq {

// Report kinds by domain, and plot types by output type.
struct KindName {
    int kind;
    const char* name;
};
extern const KindName kReportKinds[6];              // 10 "Time", 20 "Mixer Spurs", ...
extern const KindName kPlotTypes[3];                // 1 "Rectangular Plot", 2 "Polar Plot", 3 "Data Table"
int ReportKindOfDomain(const std::string& domain);  // 0 for another name
const char* DomainOfReportKind(int kind);           // "" for another kind
int PlotTypeOfOutput(const std::string& output);    // 1 for another name
const char* OutputOfPlotType(int type);             // "" for another type

// One response as the grid row gives it, and its evaluation texts.
struct ResponseSpec {
    std::string response, function, axisCell;
};
// The main expression: response, a blank, function, then ";" (cut to the field).
std::string ResponseExpression(const ResponseSpec& r);
// The axis of a cell: 1 to 4, else 1.
int AxisOfCell(const std::string& cell);
// The qualifier of a swept variable: "name;" for all values, else "name=values".
std::string SweepQualifier(const std::string& name, const std::string& values);

// The whole selection of the dialog.
struct ReportSelection {
    std::string source, domain, output, title;
    int period = 0;  // 0: no period
    std::string sweep1, values1, sweep2, values2;
    std::vector<ResponseSpec> responses;
};
// Fills a new report's responses from the selection (the qualifiers of each response included).
void FillResponses(GraphReport* report, const ReportSelection& s);

// Makes the report of a selection with its traces: the report, or null after the message that
// says which response failed.
GraphReport* BuildReport(const ReportSelection& s);
// Evaluates response `index` of the report into traces appended to it; 1 when made.
int BuildResponseTraces(GraphReport* report, int axis, int index);
// Carries the old report's presentation over to its replacement; 1 when both are valid.
int CopyReportSettings(GraphReport* old, GraphReport* fresh);
// The graph library's request for one more contour trace.
void AllocContourTrace(GraphReport* report, int points);
// Frees a report with its traces and axes (one the front end still owns).
void FreeReport(GraphReport* report);

}  // namespace jq
