#pragma once
// RF sources (SOU blocks), sweeps (SWE blocks) and the frequency line (FRE): what each run of an
// analysis iterates. Sources and sweeps live in the engine name lists 3 and 4 until the next reset.
#include <cstdint>

#include "eqn.h"
#include "eqsweep.h"

// A sweep of a SWE block: its variables (at most two) and the block that sets and restores them.
struct SweepRecord {
    int32_t nvars;
    Sweep* vars;  // owned by spec
    SweepBlock* spec;
};

// An RF source: a sweep record with carriers and a demodulation kind. The carrier table keeps
// its address for the source's life, since carrier values that are equations refer to it.
struct RfSourceRecord : SweepRecord {
    CarrierTable carriers;  // count, frequencies, (power, third value) pairs
    int32_t capacity;       // carriers the arrays hold
    int32_t demod;          // 0 none, 1 AM, 2 FM, 3 PM, 4 DM, 5 SQUA
};

// Section readers (netread.h): entered with the header line current, they return with the END
// line current. The frequency reader returns the line position where its statement stopped, to
// be handled as a section line again (null when nothing is left on it).
void src_read_sources(char* header);
void src_read_sweeps(char* header);
char* src_read_frequency(char* statement);

void src_free_source(void* record);
void src_free_sweep(void* record);

// True when the name, cut at its first blank, '[' or ']' and upper-cased, is a reserved term or
// a predefined variable name.
bool eng_reserved_or_predefined(const char* name);
