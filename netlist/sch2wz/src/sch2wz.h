#pragma once
// The netlister to the system simulator: run state shared by its writers.
#include <cstdio>
#include <string>

#include "pnl/pnl.h"

// ---- run (run.cpp) ------------------------------------------------------------------------
extern const char* const kSch2WzCaption;
int Sch2WzMain(int argc, char** argv);  // the tool's entry, guarded

// ---- the SystemNetlist (sphfile.cpp) --------------------------------------------------------
// Besides blanks and control characters, what a name on a system netlist line may not hold:
// the label's ':' and the parameter's '='.
inline constexpr const char kNotInAName[] = ":=";
extern FILE* sph_out;
// A parameter's name and value that the engine reads as one word each; else a warning and false.
bool ValueFits(PnlHandle inst, const std::string& name, const char* value);
// A label the engine reads as one word; else a warning and false.
bool NameFits(PnlHandle inst, const char* name);  // the netlist being written
extern int sph_digital_count;                     // digital elements of the current sub-circuit
extern PnlHandle sph_current;                     // the instance whose line is being written

int SphLineOut(const char* text);
void SphDirect(const char* format, ...) __attribute__((format(printf, 1, 2)));
int MarkInactive(PnlHandle inst);
int NumberSystemNodes(PnlHandle net, const PnlHandle* nodes, int* numbers, int count);
int WriteVarBlock(PnlHandle net, const char* primitive, const char* separator, const char* lineEnd, const char* head,
                  const char* tail);
void WriteSysBlock(PnlHandle net, int level);
void WriteSystemDataBlock(PnlHandle top);
void WriteSweepBlock(PnlHandle top);
void WriteSourceBlock(PnlHandle top);
void sph_reset();

// ---- element parameters (sysparams.cpp) ----------------------------------------------------
int WriteSystemElement(PnlHandle inst, const char* part);
int WriteGenericElement(PnlHandle inst);
struct DataRef {
    std::string label, device, file;
    bool hasDevice = false;
};
// The n-port data references, newest first; the DATA block writes and empties them.
const DataRef* sph_data_ref(int i);
int sph_data_ref_count();
void sph_data_refs_clear();

// ---- element catalogue (catalog.cpp) -------------------------------------------------------
enum CatalogKind { CAT_NONE = 0, CAT_RECORD = 1, CAT_RF = 2 };
struct CatalogParam {
    std::string name;  // padded to the record's width
    int type;
    std::string def;
};
struct CatalogRecord {
    char name[9];
    unsigned family;
    int inputs, outputs, pins, options, firstSlot;
    unsigned long mask;
    int width;
    int firstParam, nparams;  // into the parameter list; -1 and 0 without parameters
};
struct RfParam {
    const char* name;
    int type;
};
struct RfModel {
    int number;  // RF model number
    int type;    // 11 for lines on a substrate
    int options;
    const RfParam* const* slots;  // per option, ended by a null name
};
int FindCatalogEntry(const char* part, int* kind);
const CatalogRecord& CatalogRecordAt(int index);
const CatalogParam& CatalogParamAt(int index);
const RfModel* RfModelOf(int number);
int ParseElementCatalog();
const char* NextCatalogLine(const char* text);
void catalog_reset_cache();
// The engine's own record texts, 1 to 190, and the RF name list as entry 191.
const char* CatalogText(int entry);
bool IsCatalogName(const char* key8);  // an element name the engine would take before a system
