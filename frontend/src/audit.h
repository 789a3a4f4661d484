#pragma once
// The audit file beside the circuit ("name.aud"): a stamp when the circuit opens, the analysis's
// warnings, and, in command-test mode, the tables of the circuit's print requests after a run.
#include <limits>
#include <string>
#include <vector>

#include "graphreport.h"
#include "plat/types.h"
#include "report.h"

namespace jq {

std::string AuditFileName(const std::string& circuit);
// Creates or empties the audit file and writes the stamp.
void WriteAuditStamp();
// Appends a message when the audit file exists.
void AppendAuditMessage(const std::string& text);
// The notice block: a line end, then the program's notice lines, none after the last.
std::string AuditNotice(const char* eol);
// The notice block appended to an existing file (the circuit's audit file when path is empty).
void WriteAuditHeader(const std::string& path, bool crlf);
// A table window's grid as the audit file takes it: the banner and the table, LF line ends.
std::string AuditTableText(plat::HWND grid, const char* date, const char* time);
// Every open table window appended to the audit file, each followed by two LF; 0 when the file
// could not be written.
int AppendTableWindowsToAudit();

// One "PRI" line of the circuit's "OUT" block.
struct PrintRequest {
    std::string circuit;
    int kind = 0;              // 1 S, 2 SdB, 3 S2, 4 S4, 5 SK, 6 Y, 7 Z, 8 VG, 9 S GD, 10 VG GD; 0 none
    std::string delay;         // kind 9: the delay response ("GD21")
    std::string terminations;  // "R1=50 Z2=25+j10"
    double perturbation = 0.001;
};
// False when the line is no print request.
[[nodiscard]] bool ParsePrintRequest(const std::string& line, PrintRequest* out);
// The ports of a circuit as its definition, the first line before the "OUT" block that holds
// "N:", gives them: the count after "N:" (0 when there is none) and how many port nodes follow
// it on that line and on the lines that go on after a "+".
struct CircuitPorts {
    int declared = 0;
    int listed = 0;
};
CircuitPorts CircuitPortsOf(const std::string& text, const std::string& name);
// The ports a request can use: the count, but no more than the nodes listed for them.
int CircuitPortCount(const std::string& text, const std::string& name);
// The responses a request asks for with n ports, in order, at most `limit` of them; empty when
// the kind needs other ports.
std::vector<std::string> PrintRequestResponses(const PrintRequest& request, int ports,
                                               size_t limit = std::numeric_limits<size_t>::max());
// The table of a request's evaluated report: rules, terminations, perturbation, titles, units
// and one line per point, each column 24 wide.
std::string PrintRequestTable(const GraphReport* report, const PrintRequest& request);
// A request's response as the report dialog asks the engine for it: "Mag(S21(CKT=F))" is the
// response S21 with the function Mag. False for a function the engine does not know.
[[nodiscard]] bool EngineResponseOf(const std::string& expression, ResponseSpec* out);
// The tables of the circuit's print requests appended to the audit file; 1 when it wrote.
int LoadAuditReports();

}  // namespace jq
