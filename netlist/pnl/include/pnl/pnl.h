#pragma once
// The schematic-netlist reading library: search paths, options, the schematic, symbol,
// design and imf readers, and the in-memory design (PnlDesign) with its queries.
//
// Every handle is a reference to one record of the design; the netlisters never look
// inside a record, they ask the routines below. All state is process-wide and the library
// is single-threaded and not re-entrant.
//
// The host (a netlister) sets `xxlog` before its first call, defines `NetlistExit` (called
// for fatal and internal messages unless -xxnofatal is given; it may jump back to the host's
// entry point), reads `xxmsgcount` at the end of a run and then calls PathFree, xxfreeall,
// xxfreestatic and xxfreeinact.
#include <cstdarg>
#include <cstdint>
#include <cstdio>

struct PnlObj;  // any record of the design
typedef PnlObj* PnlHandle;
typedef int (*PnlFilter)(PnlHandle);

// ---- message reporting ---------------------------------------------------------------
extern FILE* xxlog;     // the log stream (stderr while unset)
extern int xxmsgcount;  // calls of xxerror since the library was loaded
extern int xxPathDebug, xxDebug, xxDsnDebug, xxMemDebug, xxVerbose, xxNoFatal, xxTrace, xxBegin, xxNoBrackets,
    xxReadVerbose;

// The host's exit routine. The library carries a weak default that returns the code.
int NetlistExit(int code);

void xxerror(int type, const char* format, ...) __attribute__((format(printf, 2, 3)));
void xxmessage(const char* cls, const char* format, ...) __attribute__((format(printf, 2, 3)));
void xxpushroutine(const char* name);
void xxpushcheck(const char* name);
void xxpoproutine();
long ElapsedSeconds();

// ---- string utilities ----------------------------------------------------------------
char* strtoupper(char* s);
char* strtolower(char* s);
int strcicmp(const char* a, const char* b);
int strncicmp(const char* a, const char* b, int n);
int strcieql(const char* a, const char* b);
int strncieql(const char* a, const char* b, int n);
int streql(const char* a, const char* b);
int strneql(const char* a, const char* b, int n);
int strnumcmp(const char* a, const char* b);
char* strindex(const char* s, int c);
int strisint(const char* s);
int strisdigits(const char* s);
int strisalnum(const char* s);
int strfcmp(const char* a, const char* b);
int strfeql(const char* a, const char* b);
[[nodiscard]] char* stralloc(const char* s);

// ---- search paths --------------------------------------------------------------------
extern int PathStatus;
[[nodiscard]] int SetPath(const char* text, char** expanded, char** given);
[[nodiscard]] int PSetPath(const char* text);
[[nodiscard]] int KSetPath(const char* text);
const char* GetDataPath();
const char* GetKitPath();
const char* GetDataPathGiven();
[[nodiscard]] FILE* PathOpen(const char* name, const char* mode, const char* defext, char** fullname, int asgiven,
                             const char* dirlist);
[[nodiscard]] FILE* PathOpenData(const char* name, const char* mode, const char* defext, char** fullname, int asgiven);
[[nodiscard]] int CReadRc(const char* fname, const char* prog, int* argc, char*** argv, char** found);
void CFreeRc(int argc, char** argv);
void PathFree();
[[nodiscard]] char* exptilde(const char* text);
[[nodiscard]] char* PathCanon(const char* name);
char* PathExt(const char* path);
char* PathLastSep(const char* path);
char* PathTail(const char* path);
char* PathStripExt(char* path, const char* ext);
char* PathDir(char* path);
[[nodiscard]] char* DirCat(const char* dir, const char* name);
// Opens a file named in this library's form (either separator, drive letters, any case).
[[nodiscard]] FILE* xxfopen(const char* name, const char* mode);

// ---- options -------------------------------------------------------------------------
struct OptionEntry {
    const char* format;
    int* flag;
    void* dest;
};
const char* ParseComLine(const char* prog, int* argc, char*** argv, ...);
const char* get_args(OptionEntry* table, int rows, int* argc, char*** argv);

// ---- design file reading -------------------------------------------------------------
enum : unsigned {
    RF_TOPONLY = 0x0001,
    RF_MUSTEXIST = 0x0004,
    RF_GRAPHICS = 0x0008,
    RF_NOWIRING = 0x0010,
    RF_KEEPSECTIONS = 0x0020,
    RF_DSNONLY = 0x0040,
    RF_IMFONLY = 0x0080,
    RF_NOPPINS = 0x0100,
    RF_LOGICAL = 0x0200,
    RF_KEEPALL = 0x0800,
    RF_NOPAGES = 0x1000,
    RF_QUIET = 0x2000
};
enum : unsigned { FK_DESIGN = 0x0008, FK_SCHEMATIC = 0x0100, FK_IMF = 0x0200, FK_SYMBOL = 0x1000 };

[[nodiscard]] PnlHandle xxreadfile(FILE* fp, const char* name, const char** keep, unsigned flags);
void xxdumpint();

// ---- inactive instances --------------------------------------------------------------
int xxisinact(const char* inst, const char* file);
void xxfreeinact();
void xxclrinact();
[[nodiscard]] int xxbusexp(char* buffer, const char* name, char** array);

// ---- design2 -------------------------------------------------------------------------
[[nodiscard]] int xxwritedsn(const char* fname);

// ---- queries and listings ------------------------------------------------------------
int xxtype(PnlHandle h);
int xxobjtype(PnlHandle h);
unsigned xxflags(PnlHandle h);
// Flags of a symbol instance: a primitive, a connector of its schematic, a drawing frame.
enum : unsigned { XX_SYM_PRIMITIVE = 0x0004, XX_SYM_CONNECTOR = 0x0020, XX_SYM_FRAME = 0x0040 };
unsigned xxuflags(PnlHandle h);
const char* xxnetname(PnlHandle net, int flags);
const char* xxsymname(PnlHandle sym, int flags);
const char* xxnodename(PnlHandle node, int flags);
const char* xxportname(PnlHandle port, int flags);
const char* xxbusname(PnlHandle bus, int flags);
const char* xxname(PnlHandle h, int flags);
PnlHandle xxsymdef(PnlHandle sym);
PnlHandle xxsymnetdescr(PnlHandle sym);
const char* xxsympart(PnlHandle sym);
PnlHandle xxparentnet(PnlHandle obj, int flags);
PnlHandle xxownernet(PnlHandle obj, int flags);
PnlHandle xxportobj(PnlHandle port, int flags);
PnlHandle xxportnode(PnlHandle port, int flags);
int xxportio(PnlHandle port);
PnlHandle xxnodebus(PnlHandle node);
int xxbusuindex(PnlHandle bus);
int xxbuslindex(PnlHandle bus);
PnlHandle xxfindsym(PnlHandle net, const char* name);
PnlHandle xxfindsymdef(PnlHandle first, const char* name, int flags);
PnlHandle xxfindnet(const char* name, int flags);
PnlHandle xxfsym(PnlHandle net, const char* name, int flags);
PnlHandle xxfsdp(PnlHandle def, const char* name);
PnlHandle xxfsp(PnlHandle sym, const char* name, int flags);
PnlHandle xxsdp2sp(PnlHandle sym, PnlHandle defport);
PnlHandle xxsp2sdp(PnlHandle sym, PnlHandle port);
PnlHandle xxfndp(PnlHandle net, const char* name);
PnlHandle xxfrport(PnlHandle rport, const char* name);
[[nodiscard]] int xxsymtbl(PnlHandle net, PnlHandle** array, PnlFilter filter, int flags);
[[nodiscard]] int xxporttbl(PnlHandle obj, PnlHandle** array, PnlFilter filter, int flags);
PnlHandle xxportnext(PnlHandle obj, PnlHandle prev, PnlFilter filter, int flags);
void xxportsort(PnlHandle obj, int count, PnlHandle* array);
[[nodiscard]] int xxnodetbl(PnlHandle obj, PnlHandle** array, PnlFilter filter, int flags);
[[nodiscard]] int xxaliastbl(PnlHandle node, PnlHandle** array, PnlFilter filter, int flags);
[[nodiscard]] int xxnettbl(PnlHandle obj, PnlHandle** array, PnlFilter filter, int flags);
[[nodiscard]] int xxbustbl(PnlHandle net, PnlHandle** array, PnlFilter filter, int flags);
[[nodiscard]] int xxproptbl(PnlHandle obj, PnlHandle** array, PnlFilter filter, int flags);
void xxfree(void* array);

// ---- properties and qualifiers -------------------------------------------------------
const char* xxpropval(PnlHandle prop);
const char* xxpropfval(PnlHandle prop);
const char* xxproprval(PnlHandle prop);
const char* xxpropprop(PnlHandle prop);
const char* xxpropname(PnlHandle prop);
const char* xxpropiname(PnlHandle prop, int flags);
const char* xxpropqual(PnlHandle prop);
PnlHandle xxfindprop(PnlHandle obj, const char* name, int flags);
int xxaddqual(const char* list);
int xxclrqual();
const char* xxgetlist(char** list);
PnlHandle xxaddprop(PnlHandle obj, const char* text, int flags);

// ---- nodes ---------------------------------------------------------------------------
PnlHandle xxunalias(PnlHandle node);
int xxnodeisfree(PnlHandle node);
int xxaddl0(const char* list);
int xxaddl1(const char* list);

// ---- backup --------------------------------------------------------------------------
[[nodiscard]] int xxbackup(const char* path);
[[nodiscard]] int xxmkdir(const char* dir);
[[nodiscard]] int xxmv(const char* src, const char* dst);

// ---- dump ----------------------------------------------------------------------------
int xxdump(int what);
int xxdumpnet(PnlHandle net);

// ---- model lifetime ------------------------------------------------------------------
void xxinit();
void xxfreeall();
void xxfreestatic();
