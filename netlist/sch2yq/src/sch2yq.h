/*
 * Joins the writers of one run through shared globals and lists instead of a context object. The
 * run opens ckt_out and ckt_por, and the writers then add to them block by block. Instances met in
 * the circuit blocks leave records, such as sources, data references and statistics, for blocks
 * written later. Each group keeps its own state, which its reset function clears at the start of a
 * run.
 */
#pragma once
// The netlister to Pellucane: run state shared by its writers.
#include <cstdio>
#include <string>
#include <vector>

#include "elttab.h"
#include "nlrun.h"
#include "pnl/pnl.h"

// ---- run (run.cpp) ------------------------------------------------------------------------
extern const char* const kSch2YqCaption;
int Sch2YqMain(int argc, char** argv);
extern bool ckt_nonlinear;                          // the analysis type; only ever turns to nonlinear
extern int (*ckt_nonlinear_udm)(const char* part);  // the outside engine's answer, when bound
extern std::string ckt_schematic_dir;

// ---- the CircuitNetlist and the PortFile (cktfile.cpp) ---------------------------------------
extern FILE* ckt_out;
// Its first line is the number of nets, written by Run before any port line.
extern FILE* ckt_por;
extern PnlHandle ckt_current;  // the instance whose line is being written
extern bool ckt_blank_split;   // the FREQ block's line-writer mode
void CktLineOut(const char* text);
void CktLine(const std::string& text);
// The attribute lets the compiler check the arguments against the format, so ready-made text has
// to be passed through "%s".
void CktDirect(const char* format, ...) __attribute__((format(printf, 1, 2)));
int MarkInactiveCkt(PnlHandle inst);
inline bool CktInactive(PnlHandle inst) { return nl_inactive(inst); }
struct NodeTable {
    Listing nodes;
    std::vector<int> numbers;
    int of(PnlHandle node) const;
};
// Nets n#5, a5, GND and f#1 on one element come out as 5, 6, 0 and 1: ground is 0 and a number in
// a generated name is kept.
void NumberNodes(PnlHandle net, NodeTable& nt);
int NodeNumberFromName(const char* name, PnlHandle node, int* highest);
// May add nets to the design, so a net table fetched before the call can be out of date.
void ReadStateCircuits(PnlHandle net);
struct StateCkt {
    std::string label;
    int level = 0;
    std::vector<std::pair<std::string, std::string>> pairs;
};
const std::vector<StateCkt>& StateCircuits();
// Entry i is the level of nets[i]. Run writes levels from *highest down to 0, so a net outside
// that range would be left out.
std::vector<int> CktHierTbl(PnlHandle top, const PnlHandle* nets, int count, int* highest);
void WriteBlkBlock(PnlHandle net, PnlHandle top);
void cktfile_reset();

// ---- elements (elements.cpp) -----------------------------------------------------------
const NlVariant* SelectModelVariant(PnlHandle inst, const NlElement& element);
int WriteCircuitElement(PnlHandle inst, const char* part);

// ---- parameters (params.cpp) ------------------------------------------------------------
int printModelProperties(PnlHandle inst, const char* part, int option, int kind, const NlVariant& variant);
int FindModelIndex(const char* part);
int KeywordSuppressed(const char* part, const char* name);
int KeywordEnabled(PnlHandle inst, const char* part, const char* name);
int WriteModOption(PnlHandle inst);
int WriteDeviceModel(PnlHandle inst, const char* part);
int WriteDataElement(PnlHandle inst, const char* part);
int WriteNportData(PnlHandle inst, const char* part, const char* label);
int WriteOptimizationData(PnlHandle inst, const char* part);
void AddStatistics(PnlHandle inst);
int WriteGenericElement(PnlHandle inst);
// Both flags start false; an empty string alone could not tell a missing value from an empty one.
struct DataEntry {
    std::string label, device, file, intp, reflabel, noise;
    bool hasDevice = false, hasFile = false;
};
// inst has no default, so whoever adds an entry must set it.
struct StatEntry {
    PnlHandle inst;
    std::string reflabel;
    bool used = false;
};
std::vector<DataEntry>& DataRecordList();   // newest first
std::vector<DataEntry>& DeviceModelList();  // newest first
std::vector<StatEntry>& StatisticsList();   // newest first
void params_reset();

// ---- the DATA block (datablock.cpp) -------------------------------------------------------
void WriteCircuitDataBlock(PnlHandle top);
int IsSubstrateInstance(PnlHandle inst);

// ---- control statements (control.cpp) ------------------------------------------------------
extern std::string ckt_separator;
extern int ckt_tones;
int WriteDataRecord(PnlHandle inst, const char* part, int option);
// One head and one tail go out per instance, with the separator before each property: two ctrl
// instances give two CTRL blocks, each closed by END.
int WritePrimitiveBlock(PnlHandle net, const char* primitive, const char* separator, const char* head,
                        const char* tail);
int WriteVariableBlock(PnlHandle net, const char* primitive, const char* assign, const char* separator,
                       const char* head, const char* tail);
void WritePortTerms(PnlHandle net, const char* end);
void WriteOutputBlock(PnlHandle top);
void WriteGoalBlock(PnlHandle top, const char* primitive, const char* separator, const char* end, const char* head,
                    const char* tail);
void AddPortTerms(PnlHandle net, const Listing& ports);
bool HasPortTermValue(PnlHandle net);
int RecordSource(PnlHandle inst, const NodeTable& nt);
int FindExctModelNode(PnlHandle inst, const NodeTable& nt);
void EndExcitationBlock(PnlHandle net, const std::vector<int>& portNodes);
bool HasSources();
bool HasExcitations();
void WriteDrivingSources(PnlHandle top);
void WriteExcitations();
void control_reset();
