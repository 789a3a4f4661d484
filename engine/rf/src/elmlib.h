#pragma once
// The element model library: lumped elements, ideal and physical lines, cable, waveguide,
// controlled sources, coupled inductors, transformers and bends of the component library. The
// routines take no arguments of their own (or every argument by pointer), compute in single
// precision and meet through the module-level records below; a failure is left in model_error
// (npcnv.h) and the caller tests its status word.
#include <cstddef>
#include <cstdint>

#include "cnum.h"
#include "ellip.h"
#include "npcnv.h"

// --- Records -------------------------------------------------------------------------------

struct ModelConstantsRec {
    Cf czero, cone, ctwo, cthree, cfour;
    float pi, twopi, pi2, deg, rad;
    float c;        // speed of light, m/s
    float ln10_10;  // ln(10)/10; half of it turns decibels into nepers
    float milli;
    int32_t i8, i80, i4;
};
extern ModelConstantsRec model_const;

struct ModelCommonRec {
    int32_t ielmt;    // element code: position of the keyword in the keyword table
    int32_t variant;  // parameter set the statement matched
    int32_t nports;   // node count; a model that delivers another size overwrites it
    float par[30];    // node numbers, then the parameters in the set's order
    float f;          // model frequency, Hz, at least 1
    float omega;
    int32_t ilbn;  // output mode, 2: two-ports deliver admittances
    Cf work[16];   // row by row
    int32_t form;
    Cf zline;  // line constants of a uniform section
    float aline, bline;
    Cf z1, z2;  // port references of the chain-to-S conversion
};
extern ModelCommonRec model;

// Word 1 the frequency of SETFRQ, words 2..31 the element's data record; 1-based.
struct DataPoolRec {
    float w[101];
};
extern DataPoolRec data_pool;

struct ModelResultRec {
    int32_t noise;  // noise request
    float temp;
    int32_t form;
    int32_t nports;
    Cf m[400];  // 20 x 20, column by column
};
extern ModelResultRec model_result;

// Input and output of TRLONE: up to four lines on one substrate.
struct LineBlockRec {
    int32_t sub;   // data-pool word of the substrate record
    int32_t mode;  // in: negative asks for reuse (microstrip); out: medium code
    float w[4];
    float g[4];  // second dimension, not used by TRLONE
    int32_t nlines;
    int32_t lmode;  // 1: lengths given as electrical lengths
    float len[4];
    float f0[4];
    float e[4];
    float eef0[4];
    float h;
    float hu;  // microstrip cover height (0 none), or stripline ground spacing
    float er;
    float alpd[4], alpm[4], alpc[4], beta[4];
    float tmet;  // metres
    float z0[4], eeff[4];
    Cf gl[4];  // (total attenuation, total phase)
};
extern LineBlockRec line_block;

// The two-port work matrix of the common-terminal transformation, column by column.
extern Cf two_port_work[4];

// Result forms.
enum : int32_t { FORM_Y = 0, FORM_ONE_Y = 1, FORM_ONE_Z = 2, FORM_ABCD = 3, FORM_Y2 = 4 };

// --- Small helpers of the model routines ----------------------------------------------------

inline Cf operator+(Cf a, Cf b) { return {a.re + b.re, a.im + b.im}; }
inline Cf operator-(Cf a, Cf b) { return {a.re - b.re, a.im - b.im}; }
inline Cf operator-(Cf a) { return {-a.re, -a.im}; }
inline Cf operator*(Cf a, Cf b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
inline Cf operator*(float s, Cf a) { return {s * a.re, s * a.im}; }
inline Cf operator/(Cf a, Cf b) { return narrow(widen(a) / widen(b)); }
inline float cabsf(Cf a) { return static_cast<float>(cmod(widen(a))); }

// The k-th parameter (1-based) of the element: entry n + k of the parameter values.
float elm_par(int k);
// Fills model_error: status, detail, the 10-character tag and the 80-character message.
void elm_fail(int32_t status, int32_t detail, const char* tag, const char* message);
// Element codes of the models that report their failures under their own code.
enum : int32_t { ELM_BEND = 42 };
inline void elm_clear() { model_error.status = model_error.detail = 0; }
inline bool elm_failed() { return model_error.status != 0; }

// --- Frame and bridge -----------------------------------------------------------------------

void vh_init_constants();
void ELMINI();  // constants, ILBN = 2
void ELMLIB();
void MATOUT(const int32_t* form, const int32_t* n);
// Runs one element; copies at most min(model's port count, ports) rows and columns of the result
// into the ports x ports row-major matrix (cleared first) and returns the result form.
int32_t ELMCAL(const int32_t* code, const int32_t* set, const int16_t* nvalues, const double* values,
               const int32_t* ports, const int16_t* ndata, const int32_t* data, const double* temperature, Cd* result);
void SETOMG(const double* f);
void SETFRQ(const double* f);

// --- Two-port conversions and special functions ----------------------------------------------

void ABCDTY();
void ABCDTS();
void YTOA_M(const int32_t* n, Cf* m);
void RECIPR(Cf* z, int32_t* flag);
float AKKKPK(const float* k);
void EXPINT(const float* x, float* result, int32_t* flag);
void X1GX2G(const int32_t* config, const int32_t* form);

// --- Models ----------------------------------------------------------------------------------

void RLC();
void STUB();
void TRLELM();
void TRLIMP();
void TRLABC();
void AP1();
void CAB();
void COAXLC(const float* di, const float* dout, const float* p, const float* er, const float* tand, const float* rb,
            float* z, float* alpha, float* alpd, float* alpc, float* beta);
void RWG();
void CSOURC();
void OPA();
void MUI();
void TRF();
void SPIRTF(const float* n, const float* l1, const float* l2, const float* w, const float* s, const float* h,
            const float* t, const float* rho, const float* er);
float FILMUT(const float* l, const float* d);
float CPLCP1(const float* w, const float* s, const float* er, const float* t, const float* h, const float* b);
float CPLCP2(const float* w, const float* s, const float* er, const float* t, const float* h, const float* b);
void CPLCAP(const int32_t* mode, float* result, const float* w, const float* s, const float* er, const float* t,
            const float* h, const float* b);
void BEND();
void BEND_M(const float* w, const float* h, const float* t, const float* er, const float* tand);
void BEND_W(const float* w1, const float* w2, const float* h, const float* er);
void BEND_R(const float* w, const float* h, const float* t, const float* er);
void BEND_S(const float* w, const float* b, const float* t, const float* er);

// --- Microstrip ------------------------------------------------------------------------------

float Z0AIR(const float* u);
void EPSEFF(const float* u, const float* hc, const float* t, const float* er, float* q, float* eeff);
float DELU1(const float* u, const float* t);
float DELUR(const float* t, const float* er, const float* du1);
void DZCOV(const float* u, const float* hc, float* dz);
void LOWCOV(const float* u, const float* hc, const float* er, float* z0, float* eeff, int32_t* status);
void CTOZ0(const float* er, const float* c1, const float* c2, float* z0, float* eeff, int32_t* status);
float DLOPEN(const float* w, const float* h, const float* er, const float* eeff);
void DELUCP(const float* u, const float* g, const float* t, const float* er, float* dur, float* dt, float* due,
            float* duo, float* qt);
void EFFRQ(const float* w, const float* h, const float* f, const float* er, const float* eeff0, float* eefff);
void Z0FQ(const float* w, const float* h, const float* t, const float* z0s, const float* er, const float* eeff0,
          const float* f, const float* eefff, float* z0f);

// --- Conductors, substrates and metals -------------------------------------------------------

void RESIS(float* thickness_a, const int32_t* mc, float* rho);
void RSLAYR(const int32_t* n, const float* f, float* rho, float* t, float* rs, float* deff);
void LOSSG(const float* u, const float* t, const float* hc, float* g);
void GETSUB(int32_t* iaddr, int32_t* icode, float* v1, float* v2, float* v3, float* v4, float* v5, float* v6, float* v7,
            float* rgh);
void GETRES(int32_t* iaddr, int32_t* icode, const float* f, const float* rough, int32_t* nlay, float* thick, float* rs,
            float* rratio, float* skin);
void SUBMET(const int32_t* med, int32_t* iaddr, double* subout, double* metout, int32_t* ierr);
int32_t ELMSUB(const int32_t* code, const int32_t* set, const int16_t* nvalues, const double* values,
               const int32_t* ports, const int16_t* ndata, const int32_t* data, double* out);
int32_t ELMMET(const int32_t* code, const int32_t* set, const int16_t* nvalues, const double* values,
               const int32_t* ports, const int16_t* ndata, const int32_t* data, double* out);
// The 4-character metal code of the metal table's entry k (1..23) as a data word.
float metal_code_word(int k);

// --- Stripline and numeric routines ----------------------------------------------------------

void STRZ0(const float* w, const float* b, const float* t, const float* er, const float* f, float* z0);
void STRWID(const float* z0, const float* b, const float* t, const float* er, const float* f, float* w);
void STPLS1(const float* w, const float* b, const float* t, const float* er, const float* rs, float* alpha);
float STROPN(const float* x, const float* y, const float* er);
void DELWSL(const float* a, const float* t, float* r);
void RSOLVE(float* a, float* b, const int32_t* n, int32_t* ierr);
float COTHF(const float* x);

// --- The engine's side ----------------------------------------------------------------------

struct ElementRecord;
// The substrate and metal arrays of an element for a user model (at most 20 values): the count.
int32_t vh_substrate_data(ElementRecord* e, double* out);
int32_t vh_metal_data(ElementRecord* e, double* out);
// A two-pin lumped element of the library (RES to PRX, a variant that has a model) without a data
// record and with its response matrix: one that vh_library_lumped can evaluate.
bool vh_is_library_lumped(const ElementRecord* e);
// The element at the model angular frequency omega (model.omega after SETOMG) as its evaluation
// in admittance form leaves it (vh_library_calc, the value conjugated for a negative frequency,
// the conversion): its response, with noise its passive noise at the element's noise scale
// (vh_noise_scale), and its representation. Touches nothing but the element.
void vh_library_lumped(ElementRecord* e, float omega, bool conjugate, bool noise, double scale);
// The same in two parts: what the element's evaluation reads of it (its code, variant set and
// parameters), then the response (and, given noise room, the noise) from that alone.
struct LumpedValue {
    int32_t code, variant;
    float par[6];
    double scale;      // of the noise
    int32_t pure = 0;  // kPureInductance or kPureCapacitance once vh_lumped_mark found it one
};
enum { kPureInductance = 1, kPureCapacitance = 2 };
void vh_library_lumped_params(const ElementRecord* e, float* par);
void vh_library_lumped_eval(const LumpedValue& l, float omega, bool conjugate, Cd* response, Cd* noise);
// Marks an inductance or a capacitance whose loss term is exactly +0 at every frequency (no
// quality factor): its value is j w x alone, which a batch makes the short way, to the same bits.
void vh_lumped_mark(LumpedValue& l);
// Whether the value does not depend on the frequency (a resistor).
inline bool vh_lumped_fixed(const LumpedValue& l) { return l.code == 1; }
// The order a batch is best evaluated in: the inductances without loss together (their
// reciprocals go two at a time the short way), then the other values that come as impedances,
// then the capacitances without loss, the other admittances, and the resistors.
inline int vh_lumped_group(const LumpedValue& l) {
    if (l.pure) return l.pure == kPureInductance ? 0 : 2;
    switch (l.code) {
    case 1: return 4;
    case 2:
    case 4:
    case 8:
    case 10: return 1;
    default: return 3;
    }
}
// n elements at once, each as vh_library_lumped_eval makes it (the same bits), in compact form:
// an element's response is (y, -y; -y, y) and its noise (d, o; o, d), so element k leaves y and -y
// in response[2k, 2k + 2) and, when noise is given, d and o in noise[2k, 2k + 2). The reciprocals
// of the impedances, which take most of the time, go two at a time; two marked ones of a kind
// (vh_lumped_mark) next to each other go together the short way.
void vh_library_lumped_eval_all(const LumpedValue* l, size_t n, float omega, bool conjugate, Cd* response, Cd* noise);

// --- Line element routines -------------------------------------------------------------------

void TRLONE();
void MSTRIP(const float* w, const float* h, const float* t, const float* hc, const float* er, const float* f, float* z0,
            float* eeff);
void MSTRL(const float* w, const float* h, const float* er, const float* hu, const float* t, const float* tand,
           const float* msat, const float* mrem, const float* tanm, const int32_t* closs, const float* rs, float* z0s,
           float* z0f, float* ees, float* eef, float* atot, float* alpd, float* alpm, float* alpc);
