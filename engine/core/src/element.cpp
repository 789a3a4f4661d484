#include "element.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "datblock.h"
#include "enghooks.h"
#include "engnames.h"
#include "eqn.h"
#include "eqvars.h"
#include "netread.h"
#include "nportfe.h"
#include "sysmsg.h"
#include "system.h"

int elt_run_time_checks = 0;
int elt_run_error = 0;

namespace {

const char kLibraryKeys[] =
    "RES     IND     CAP     PRL     SRL     PRC     SRC     PLC     SLC     PRX     SRX     TRL     "
    "OST     SST     RWG     CAB     OPA     MUI     CCG     VCG     VVG     CVG     ";

double g_model_freq = 1.0;
ElementRecord* g_current = nullptr;
VhModelRoutine g_routines[1006] = {};

double predefined(int var) { return eq_value(EQ_IDX_FREQ + var); }
int max_block() { return static_cast<int>(predefined(EQ_MAX_BLOCK_SIZE)); }

void copy_trimmed(char* out, const char* in, int width) {
  int n = 0;
  while (n < width && in[n] && in[n] != ' ') ++n;
  std::memcpy(out, in, n);
  out[n] = 0;
}

// A check failed: at parse time the message carries the current line (the element goes when the
// checks are done); during a sweep it carries the element's line and the element stays.
ElementRecord* fail(ElementRecord* e, int number, const char* s1, const char* s2, const char* s3) {
  if (elt_run_time_checks) {
    SysReportMessage(number, e->line, SYSMSG_KIND_ERROR, s1, s2, s3);
    elt_run_error = 1;
    return nullptr;
  }
  SysReportParseMessage(number, SYSMSG_KIND_ERROR, s1, s2, s3);
  return nullptr;
}

bool grow_values(ElementRecord* e, int count) {
  if (count <= e->nparams) return true;
  auto* v = static_cast<double*>(eng_realloc(e->values, count * static_cast<ptrdiff_t>(sizeof(double))));
  if (!v) return false;
  for (int i = e->nparams; i < count; ++i) v[i] = 0.0;
  e->values = v;
  return true;
}

// Parameter checks by name, so the tables read as they are written.
struct Checker {
  ElementRecord* e;
  const char* kw;
  bool failed = false;
  int idx(const char* name) const { return elt_param_index(e, name); }
  double& v(const char* name) const {
    static double none = 0;
    int i = idx(name);
    return i >= 0 ? e->values[i] : none;
  }
  bool given(const char* name) const {
    int i = idx(name);
    return i >= 0 && e->given && e->given[i];
  }
  // Range check; the first failure ends the checking.
  bool range(const char* name, double lo, double hi) {
    if (failed) return false;
    char vt[32], nt[40];
    int i = idx(name);
    if (i < 0) return true;
    if (elt_check_range(e, i, lo, hi, vt, nt)) {
      fail(e, 173, kw, vt, nt);
      failed = true;
      return false;
    }
    return true;
  }
  bool msg(bool bad, int number, const char* s2 = nullptr, const char* s3 = nullptr) {
    if (failed || !bad) return !failed;
    fail(e, number, kw, s2, s3);
    failed = true;
    return false;
  }
  bool probe_named() { return msg(!e->probe || !e->probe[0], 156); }
  bool data_named(int number) { return msg(e->link == nullptr, number); }
};

double ipart(double x) { return std::trunc(x); }

bool phase_noise_checks(Checker& c) {
  const bool f1 = c.given("F1") && c.v("F1") != 0, f2 = c.given("F2") && c.v("F2") != 0,
             fd = c.given("FDEV") && c.v("FDEV") != 0;
  if (!c.msg((f1 || f2 || fd) && !(f1 && f2 && fd), 197)) return false;
  if (f1) {
    c.range("F1", 10, 1e20);
    c.range("F2", 1.000001 * c.v("F1"), 1e20);
    c.range("M2", 1e-20, 1);
    c.range("FDEV", 1.000001 * c.v("F2"), 1e20);
  }
  return !c.failed;
}

void nonlinear_prepare(Checker& c) {
  ElementRecord* e = c.e;
  if (!grow_values(e, 30)) {
    c.failed = true;
    return;
  }
  e->nparams = e->nparams < 30 ? 30 : e->nparams;
  double& ip3 = e->values[10];
  double& p1db = e->values[11];
  double& psat = e->values[12];
  if (!c.msg(ip3 != 0 && p1db != 0, 73)) return;
  if (ip3 == 0 && p1db == 0 && psat == 0) {
    if (!(e->flags & EF_FREQ_TRANSLATING)) return;
    ip3 = 1e20;
    psat = 1.4814814814814814e19;
  } else {
    if (ip3 == 0 && p1db != 0) {
      const double v = std::pow(10.0, -0.05);
      ip3 = p1db / ((1 - v) * v * v);
    } else if (ip3 == 0) {
      ip3 = 6.75 * psat;
    }
    if (psat == 0) psat = ip3 * 4.0 / 27.0;
  }
  const double k = std::hypot(e->values[5], e->values[6]);
  e->values[28] = k;
  e->values[29] = -4.0 / 3.0 * k * k * k / ip3;
  e->family |= 4;
  e->inv_ip3 = 1.0 / ip3;
  e->inv_psat = 1.0 / psat;
}

void two_port_checks(Checker& c) {
  ElementRecord* e = c.e;
  for (const char* m : {"MS11", "MS12", "MS33", "MS21", "MS22"}) c.range(m, 0, 1e20);
  for (const char* p : {"PS11", "PS12", "PS33", "PS21", "PS22"}) c.range(p, -180, 180);
  c.range("NF", 0, 1e20);
  for (const char* p : {"IP3", "P1DB", "PSAT"})
    if (c.v(p) != 0) c.range(p, 0, 1e20);
  if (c.failed) return;
  for (int k = 1; k <= 7; k += 2) {
    const double mag = e->values[k], ph = e->values[k + 1] * eq_deg2rad;
    e->values[k] = mag * std::cos(ph);
    e->values[k + 1] = mag * std::sin(ph);
  }
  nonlinear_prepare(c);
}

void mixer3p_checks(Checker& c) {
  c.range("MAXO", 0, 1e20);
  c.range("MINF", 0, 1e20);
  c.range("MAXF", c.v("MINF"), 1e20);
  c.range("MINP", 0, 1e20);
  if (c.failed) return;
  c.e->family |= 0x200000;
  if (c.e->id == 183) c.v("IP3") = c.v("P1DB") = c.v("PSAT") = 0;
  two_port_checks(c);
}

// Appends the ladder prototype values of a filter behind its leading values.
void ladder_prototype(Checker& c, int lead, bool chebyshev) {
  ElementRecord* e = c.e;
  const int n = static_cast<int>(ipart(e->values[1]));
  if (n < 1) return;
  if (!grow_values(e, e->nparams + n + 1)) {
    c.failed = true;
    return;
  }
  const double pi = eq_value(EQ_IDX_PI);
  const double r = e->values[4];
  const double f = lead == 7 ? e->values[6] : e->values[6];  // FC, or the band filters' fc
  const double att = e->values[2];
  double s = 1.0, gamma = 0, prev_g = 0;
  if (!chebyshev) s = std::pow(att - 1.0, 1.0 / (2.0 * n));
  else gamma = std::sinh(-std::log(std::tanh(0.5757052389176741 * std::log10(att))) / (2.0 * n));
  for (int k = 1; k <= n; ++k) {
    const double a = std::sin((2 * k - 1) * pi / (2.0 * n));
    double g;
    if (!chebyshev) g = 2 * a;
    else if (k == 1) g = 2 * a / gamma;
    else {
      const double ap = std::sin((2 * k - 3) * pi / (2.0 * n));
      const double sp = std::sin((k - 1) * pi / n);
      const double bp = gamma * gamma + sp * sp;
      g = 4 * ap * a / (bp * prev_g);
    }
    prev_g = g;
    e->values[lead + k - 1] = (k % 2) ? g * s / (r * f) : g * s * r / f;
  }
  e->nparams = lead + n;
}

ElementRecord* check_rf(ElementRecord* e, const char* kw) {
  Checker c{e, kw};
  switch (e->id) {
    case 1:
    case 3:
    case 172:
      two_port_checks(c);
      break;
    case 2:
      c.range("FLO", 0, 1e20);
      c.range("GLO", 0, 1e20);
      if (c.failed || !phase_noise_checks(c)) break;
      c.range("PLO", 0, 1e20);
      if (!c.failed) mixer3p_checks(c);
      break;
    case 183:
      mixer3p_checks(c);
      break;
    case 4:
    case 5:
    case 19:
    case 20: {
      const bool cheb = e->id == 5 || e->id == 20;
      const char* att = cheb ? "RIP" : "ATT";
      if (cheb && !c.msg(!(c.v("RIP") > 1), 76, "RIP")) break;
      if (!c.msg(!(c.v("FC") > 0), 56, "FC")) break;
      if (!c.msg(!(c.v(att) >= 1), 76, att)) break;
      if (!c.msg(!(c.v("QU") > 1), 77, "QU")) break;
      const bool high = e->id == 19 || e->id == 20;
      const double fc = e->values[6];
      if (high) e->values[6] = 1.0;
      ladder_prototype(c, 7, cheb);
      if (high) e->values[6] = fc;
      break;
    }
    case 6:
    case 7:
    case 17:
    case 18: {
      const bool cheb = e->id == 7 || e->id == 18;
      const char* att = cheb ? "RIP" : "ATT";
      if (cheb && !c.msg(!(c.v("RIP") > 1), 76, "RIP")) break;
      e->values[6] = 1.0;  // fc
      if (!c.msg(!(c.v("FL") > 0), 57, "FL")) break;
      if (!c.msg(!(c.v("FU") > c.v("FL")), 58, "FU", "FL")) break;
      if (!c.msg(!(c.v(att) >= 1), 76, att)) break;
      if (!c.msg(!(c.v("QU") > 1), 77, "QU")) break;
      ladder_prototype(c, 9, cheb);
      break;
    }
    case 8:
    case 10: {
      char vt[32], nt[40];
      if (e->nparams > 0 && elt_check_range(e, 0, 0, 1e20, vt, nt)) return fail(e, 173, kw, vt, nt);
      break;
    }
    case 9:
      c.v("PH") *= eq_deg2rad;
      break;
    case 11:
    case 147:
    case 148:
      c.range("R0", 1e-8, 1e38);
      break;
    case 14:
    case 15:
    case 16:
      c.data_named(63);
      break;
    case 65:
      c.msg(c.v("ZR") == 0 && c.v("ZI") == 0, 161);
      break;
    case 67:
      c.msg(c.v("Z") == 0, 161);
      break;
    case 66:
      c.msg(!(c.v("PR") < 0), 162);
      break;
    case 68:
      c.msg(!(c.v("P") < 0), 162);
      break;
    case 105:
    case 135:
      c.probe_named();
      break;
    case 171:
      c.range("ATTENUATION", 1, 1e20);
      c.range("VSWR1", 1, 1e20);
      c.range("VSWR2", 1, 1e20);
      break;
    case 175:
    case 187:
      c.range("COUP_FACTOR", 1, 1e20);
      c.range("DIRECTIVITY", 0, 1);
      for (const char* p : {"LOSS", "VSWR1", "VSWR2", "VSWR3"}) c.range(p, 1, 1e20);
      if (e->id == 175) c.range("VSWR4", 1, 1e20);
      break;
    default:
      if ((e->model_kind & (MK_MATLAB | MK_COMPILED)) && (e->flags & EF_PROBE)) c.probe_named();
      break;
  }
  return c.failed ? nullptr : e;
}

bool is_power_of_4(double m) {
  if (m < 1 || m != ipart(m)) return false;
  long long v = static_cast<long long>(m);
  while (v > 1 && v % 4 == 0) v /= 4;
  return v == 1;
}

bool is_one_of(double v, std::initializer_list<double> set) {
  for (double s : set)
    if (v == s) return true;
  return false;
}

void waveform_checks(Checker& c) {
  c.range("NSAMP", 1, 2147483648.0);
  c.range("SAMPLE_RATE", 1e-6, 1e20);
  c.msg(!(c.v("SAMPLE_RATE") * c.v("PERIOD") >= 0.999999), 147);
}

ElementRecord* check_functional(ElementRecord* e, const char* kw) {
  Checker c{e, kw};
  const double kMax = max_block();
  const double k2_31 = 2147483648.0;
  switch (e->id) {
    case 21:
      if (!c.msg(!(c.v("NB") > 0 && c.v("NB") <= k2_31), 79)) break;
      c.range("BR", 1e-6, 1e20);
      c.range("SEED", 0, 1e20);
      break;
    case 22:
    case 25:
      c.msg(!(c.v("M") >= 2 && c.v("M") <= 128), 80);
      break;
    case 23:
      if (!c.msg(!(c.v("FILT_LENGTH") >= 8), 93)) break;
      if (!c.msg(!(c.v("BETA") > 0 && c.v("BETA") <= 1), 81)) break;
      c.range("FC", 1e-6, 1e20);
      break;
    case 26:
    case 31:
      c.msg(!(ipart(c.v("NB")) >= 1 && ipart(c.v("NB")) <= 8), 83);
      break;
    case 27:
    case 28:
      c.range("PHASE", -180, 180);
      break;
    case 29:
      c.msg(!(c.v("EF") >= 1), 84);
      break;
    case 30:
      c.msg(!(c.v("DF") >= 1), 84);
      break;
    case 33:
      c.range("GAIN", 1e-10, 1e10);
      c.range("PHASE", -180, 180);
      break;
    case 35:
      if (!c.msg(!(c.v("FILT_LENGTH") >= 8), 93)) break;
      c.range("FB", 1e-6, 1e20);
      break;
    case 37:
    case 39:
      c.msg(!(ipart(c.v("NTAPS")) >= 1), 91);
      break;
    case 38:
    case 52:
      c.range("NS", 0, k2_31);
      break;
    case 41:
    case 42:
      c.msg(!(ipart(c.v("D")) >= 0), 92);
      break;
    case 43:
    case 44:
      if (!c.msg(!(ipart(c.v("NTAPS")) >= 1), 91)) break;
      if (!c.msg(!(c.v("LAMBDA") >= 0 && c.v("LAMBDA") <= 1), 94)) break;
      c.range("DELTA", 1e-6, 1);
      break;
    case 45:
    case 62:
      c.range("SNR", 1e-10, 1e10);
      c.range("PIN", 1e-13, 1e7);
      c.range("FACT", 1e-7, 1e7);
      c.range("SEED", 0, k2_31);
      break;
    case 46: {
      c.range("FD", 1e-6, 1e20);
      char tn[8], rn[8];
      for (int k = 1; k <= 12 && !c.failed; ++k) {
        std::snprintf(tn, sizeof tn, "T%d", k);
        std::snprintf(rn, sizeof rn, "RP%d", k);
        if (c.v(rn) == 0) continue;
        for (int j = 1; j < k; ++j) {
          char tj[8], rj[8];
          std::snprintf(tj, sizeof tj, "T%d", j);
          std::snprintf(rj, sizeof rj, "RP%d", j);
          if (c.v(rj) != 0 && c.v(tj) == c.v(tn)) {
            c.msg(true, 96);
            break;
          }
        }
        c.range(tn, 0, 1e6);
        c.range(rn, 1e-10, 1);
      }
      break;
    }
    case 47:
      c.range("NB", 1, 8);
      c.range("MODULATION_INDEX", 1e-6, 1);
      c.range("NUM_SAMPLES", 1, 32);
      c.range("NORMALIZED_BW", 1e-6, 1);
      c.range("RESPONSE_LENGTH", 1, 32);
      break;
    case 50:
      c.range("GAIN", -1e6, 1e6);
      break;
    case 51: {
      const auto& hook = elt_vegmsk_check;
      if (hook) {
        char vt[32] = "", nt[40] = "";
        int m = hook(e, vt, nt);
        if (m) c.msg(true, m, vt, nt);
      }
      break;
    }
    case 53:
    case 56:
      c.msg(!(ipart(c.v("NSAMP_TO_OUTPUT1")) > 0 && ipart(c.v("NSAMP_TO_OUTPUT2")) > 0), 101);
      break;
    case 54:
    case 55:
      c.msg(!(ipart(c.v("NSAMP_FROM_INPUT1")) > 0 && ipart(c.v("NSAMP_FROM_INPUT2")) > 0), 102);
      break;
    case 57:
      if (!c.msg(!(c.v("K") * c.v("L") <= 32), 103)) break;
      if (!c.msg(!(ipart(c.v("N")) <= 8), 104)) break;
      c.msg(!(ipart(c.v("L")) >= 2), 105);
      break;
    case 58:
      if (!c.msg(!(c.v("K") * c.v("L") > 0 && c.v("K") * c.v("L") <= 32), 103)) break;
      if (!c.msg(!(c.v("N") <= 8), 104)) break;
      if (!c.msg(!(c.v("L") >= 2), 105)) break;
      if (!c.msg(!(c.v("MEMORY_RESET") >= c.v("VD_DEPTH")), 106)) break;
      c.msg(!(c.v("MEMORY_RESET") * c.v("N") <= kMax), 107);
      break;
    case 59:
      if (!c.msg(!(c.v("INPUT1_NSAMP") <= kMax / 2 && c.v("INPUT2_NSAMP") <= kMax / 2), 135)) break;
      c.range("INPUT1_NSAMP", 1, kMax / 2);
      c.range("INPUT2_NSAMP", 1, kMax / 2);
      break;
    case 60:
      c.range("BIT_PATTERN", 0, k2_31);
      c.range("NB", 1, k2_31);
      c.range("BR", 0.001, 1e20);
      if (!c.failed) c.msg(!(ipart(c.v("PERIOD")) >= 1 && ipart(c.v("PERIOD")) <= 32), 108);
      break;
    case 61:
    case 176:
      c.range("NSAMP", 1, kMax - 1);
      if (c.failed) break;
      if (!c.msg(!(c.v("NSAMP") >= c.v("WINDOW_LENGTH") + c.v("WINDOW_SHIFT")), 172)) break;
      if (!c.msg(!(ipart(c.v("WINDOW_LENGTH")) >= 1), 109)) break;
      if (e->id == 176 && !c.msg(!(ipart(c.v("WINDOW_TYPE")) >= 0 && ipart(c.v("WINDOW_TYPE")) <= 8), 217)) break;
      c.range("WINDOW_SHIFT", 0, kMax - 1);
      break;
    case 63:
    case 134:
    case 167:
    case 184:
    case 185:
      c.probe_named();
      break;
    case 69:
      c.msg(!(c.v("N") > 0), 155);
      break;
    case 70:
      c.msg(!(c.v("WF_NUM") < std::pow(2.0, c.v("N"))), 154);
      break;
    case 71:
      c.msg(!is_one_of(c.v("FDR"), {9600, 4800}), 128);
      break;
    case 72:
      waveform_checks(c);
      if (!c.msg(!(c.v("T2") <= c.v("PERIOD")), 146)) break;
      c.msg(!(c.v("T2") > c.v("T1")), 145);
      break;
    case 73:
      waveform_checks(c);
      if (!c.msg(!(c.v("DUTY") >= 1e-6 && c.v("DUTY") <= 1), 148)) break;
      c.msg(!(c.v("T1") >= 0 && c.v("T2") >= 0 && c.v("T1") + c.v("T2") < c.v("DUTY") * c.v("PERIOD")), 149);
      break;
    case 74:
    case 75:
    case 76:
      waveform_checks(c);
      break;
    case 92:
      c.msg(!is_one_of(c.v("TYPE"), {1, 2}), 163, "1 or 2");
      break;
    case 93:
      if (!c.msg(c.v("VN") > 0, 166)) break;
      if (!c.msg(c.v("VP") < 0, 167)) break;
      c.msg(c.v("GAIN") < 0, 168);
      break;
    case 94:
    case 104:
      c.range("SEN", 0, 1e20);
      c.range("PL", 1e-23, 1e17);
      if (c.failed) break;
      if (!c.msg(c.v("EC") <= 1, 165)) break;
      c.msg(c.v("E") < 1, 164);
      break;
    case 95:
      c.range("FC", 0, 1e20);
      c.range("P", 1e-13, 1e7);
      c.range("REF", -1e6, 1e6);
      if (!c.failed && !c.msg(!is_one_of(c.v("TYPE"), {1, 2, 3, 4}), 163, "1, 2, 3 or 4")) break;
      c.msg(std::fabs(c.v("REF")) <= 1e-10, 177);
      break;
    case 96:
    case 97:
      c.range("FC", 0, 1e20);
      c.range("P", 1e-13, 1e7);
      c.range("SEN", -1e6, 1e6);
      break;
    case 98:
    case 102:
      c.msg(!is_power_of_4(c.v("M")), 160);
      break;
    case 99:
      c.range("SEN", -1e6, 1e6);
      c.range("PHAS", -180, 180);
      if (!c.failed) c.msg(!is_one_of(c.v("TYPE"), {1, 2}), 163, "1 or 2");
      break;
    case 100:
    case 101:
      c.range("SEN", -1e6, 1e6);
      c.range("PHAS", -180, 180);
      break;
    case 103:
      c.range("SEN", -1e6, 1e6);
      c.range("PHAS", -180, 180);
      if (!c.failed) c.msg(!is_one_of(c.v("TYPE"), {1, 2, 3}), 163, "1, 2 or 3");
      break;
    case 109:
      for (const char* p : {"FLO", "FC", "QLOAD", "F"}) c.range(p, 1e-6, 1e20);
      c.range("PSAV", 1e-13, 1e7);
      for (const char* p : {"R", "K", "T"}) c.range(p, 1e-6, 1e20);
      c.range("FDEV", 100, 1e6);
      break;
    case 110:
      c.range("N", 1, 1e20);
      break;
    case 111:
      c.range("NOR", 1, kMax);
      break;
    case 112:
    case 119:
    case 120:
    case 121:
    case 131:
      c.msg(!is_one_of(c.v("FDR"), {9600, 4800, 2400, 1200}), 150);
      break;
    case 117:
      if (!c.msg(!(ipart(c.v("SR_LENGTH")) <= 32), 151)) break;
      c.range("SR_LENGTH", 1, 32);
      c.range("TAP_CONNECTIONS", 0, 1e20);
      c.range("INITIAL_CONTENT", 0, 1e20);
      break;
    case 118:
      if (!c.data_named(63)) break;
      c.range("NB", 1, 1e20);
      c.range("BR", 1e-6, 1e20);
      c.range("INITIAL_CONTENT", 0, 1e20);
      break;
    case 128:
      c.range("NUM_OF_SAMPLES", 1, k2_31);
      break;
    case 129:
    case 130:
    case 139:
      if (!c.data_named(63)) break;
      c.range("NSAMP", 1, 1e20);
      c.range("SAMPLE_RATE", 1e-6, 1e20);
      break;
    case 133:
      if (!c.probe_named()) break;
      if (!c.msg(!(c.v("NSAMP") <= kMax), 169)) break;
      c.range("NSAMP", 8, kMax);
      c.range("MAX_OFFSET", 1e-6, 1e20);
      c.range("IN_BAND_OFFSET", 1e-6, c.v("MAX_OFFSET"));
      c.range("OUT_BAND_OFFSET", 1e-6, c.v("MAX_OFFSET"));
      break;
    case 137:
      if (!c.probe_named()) break;
      c.range("FFTL", 8, k2_31);
      if (c.failed) break;
      if (!c.msg(!is_one_of(ipart(c.v("TYPE")), {0, 1}), 198)) break;
      c.msg(!(ipart(c.v("WINDOW_TYPE")) >= 0 && ipart(c.v("WINDOW_TYPE")) <= 8), 217);
      break;
    case 138:
      c.data_named(159);
      break;
    case 140:
      if (!c.msg(!(c.v("CORRELATION_LENGTH") <= kMax / 2), 170)) break;
      c.range("CORRELATION_LENGTH", 1, kMax / 2);
      break;
    case 141:
      c.range("FC", 0, 1e20);
      c.range("CP", 1e-13, 1e7);
      c.range("VREF", -1e6, 1e6);
      c.range("PHIQ", -180, 180);
      if (!c.failed) c.msg(std::fabs(c.v("VREF")) <= 1e-10, 176);
      break;
    case 142:
      c.range("S", -1e6, 1e6);
      c.range("P", -180, 180);
      c.range("PHIQ", -180, 180);
      break;
    case 143:
    case 144:
      c.range("NSAMP", 1, k2_31);
      c.range("SAMPLE_RATE", 1e-6, 1e20);
      break;
    case 155:
      c.range("N", 1e-6, 1e20);
      c.range("N0", 0, c.v("N"));
      break;
    case 156:
      c.range("PERIOD", 1e-20, 1e20);
      c.range("DELAY", 0, 1e20);
      c.range("DUTY", 0, 1);
      c.range("NSAMP", 0, 1e20);
      if (!c.failed) c.range("SAMPLE_RATE", 2 / c.v("PERIOD"), 1e20);
      break;
    case 159:
      c.range("VIL", -1e20, c.v("VIH"));
      c.range("VOL", -1e20, c.v("VOH"));
      break;
    case 160:
      c.range("DECAY_RATE", 0, 1e20);
      break;
    case 161:
      c.range("VL", -1e20, c.v("VH"));
      break;
    case 162:
      c.range("NBITS", 1e-6, 1e20);
      c.range("VIL", -1e20, c.v("VIH"));
      break;
    case 168:
      c.range("NSAMP", 1, k2_31);
      c.range("SAMPLE_RATE", 1e-6, 1e20);
      c.range("PLO", 1e-13, 1e13);
      c.range("FLO", 0, 1e20);
      if (c.failed || !phase_noise_checks(c)) break;
      if (!c.msg(!is_one_of(ipart(c.v("TYPE")), {0, 1}), 195)) break;
      c.range("PHASE", -180, 180);
      break;
    case 169:
      if (!c.probe_named()) break;
      c.range("FDEV", 10, 1e20);
      break;
    case 177:
    case 178:
      c.range("BLOCK_SIZE", 0, kMax - 1);
      c.range("RANDOM_SEED", -1, 1e20);
      break;
    case 179:
    case 180:
      c.range("M", 0, 10);
      c.range("G1", 0, std::pow(2.0, c.v("M") + 1));
      c.range("G2", 0, std::pow(2.0, c.v("M") + 1));
      break;
    case 181:
    case 182:
      c.range("N", 0, 255);
      c.range("K", 0, c.v("N"));
      c.range("M", 1, 8);
      c.range("P", 1, 1000);
      break;
    case 186:
    case 188:
    case 189:
    case 190: {
      char vt[32], nt[40];
      if (e->nparams > 0 && elt_check_range(e, 0, -1e20, 1e20, vt, nt)) return fail(e, 173, kw, vt, nt);
      break;
    }
    default:
      if ((e->model_kind & (MK_MATLAB | MK_COMPILED)) && (e->flags & EF_PROBE)) c.probe_named();
      break;
  }
  return c.failed ? nullptr : e;
}

ElementRecord* new_record(int nodes) {
  auto* e = static_cast<ElementRecord*>(eng_calloc(1, sizeof(ElementRecord)));
  if (!e) return nullptr;
  e->nodes = nodes;
  e->line = eng_parse_line;
  if (nodes > 2) {
    e->node_array = static_cast<int32_t*>(eng_calloc(nodes, sizeof(int32_t)));
    if (!e->node_array) {
      std::free(e);
      return nullptr;
    }
  }
  e->visit = static_cast<int32_t*>(eng_calloc(nodes > 2 ? nodes : 2, sizeof(int32_t)));
  if (!e->visit) {
    elt_free(e);
    return nullptr;
  }
  return e;
}

bool alloc_ports(ElementRecord* e) {
  if (e->nodes <= 0) return true;
  e->ports = static_cast<PortRecord*>(eng_calloc(e->nodes, sizeof(PortRecord)));
  return e->ports != nullptr;
}

// Reads the node numbers; false when a functional element lacks one (reported).
bool read_nodes(ElementRecord* e, const char* kw, const char*& p, bool functional) {
  int32_t* nodes = elt_nodes(e);
  int open = 0;
  for (int i = 0; i < e->nodes; ++i) {
    long v = 0;
    int n = nl_get_int(p, &v);
    if (n > 0) p += n;
    if (n == 0 || v == 0) {
      if (functional) {
        SysReportParseMessage(n == 0 ? 89 : 88, SYSMSG_KIND_ERROR, kw, nullptr, nullptr);
        return false;
      }
      nodes[i] = -1;
      if (e->ports) e->ports[i].flags |= PORT_MISSING;
      ++open;
    } else {
      nodes[i] = static_cast<int32_t>(v);
    }
    e->visit[i] = nodes[i];
  }
  e->connected = e->nodes - open;
  return true;
}

const char* skip_blanks(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

ElementRecord* read_nested(SystemRecord* system, const char* kw, const char* rest) {
  (void)system;
  auto* s = static_cast<SystemRecord*>(eng_names_find(NAMES_SYSTEMS, kw));
  if (!s) {
    SysReportParseMessage(33, SYSMSG_KIND_ERROR, kw, nullptr, nullptr);
    return nullptr;
  }
  if (s->flags & SF_MIXED) {
    SysReportParseMessage(152, SYSMSG_KIND_ERROR, kw, nullptr, nullptr);
    return nullptr;
  }
  ElementRecord* e = new_record(s->nports);
  if (!e) return nullptr;
  const CatalogEntry* nest = elt_catalog_entry(ELT_NEST_INDEX);
  e->cat_index = ELT_NEST_INDEX;
  e->flags = nest ? nest->flags : EF_NONLINEAR;
  e->link = s;
  e->family = s->family;
  if (s->kind == 0) e->flags |= EF_NESTED_SYS;
  if (s->flags & SF_FUNCTIONAL) {
    e->model_kind = MK_FUNCTIONAL;
  } else {
    e->model_kind = MK_BUILTIN;
    if (s->flags & SF_TRANSLATING) e->flags |= EF_FREQ_TRANSLATING;
    if (((e->flags & EF_FREQ_TRANSLATING) || (e->family & 0xC)) && s->nports != 2) {
      SysReportParseMessage(123, SYSMSG_KIND_ERROR, kw, nullptr, nullptr);
      elt_free(e);
      return nullptr;
    }
  }
  const bool functional = e->model_kind & MK_FUNCTIONAL;
  if (!functional && !alloc_ports(e)) {
    elt_free(e);
    return nullptr;
  }
  if (!read_nodes(e, kw, rest, functional)) {
    elt_free(e);
    return nullptr;
  }
  return e;
}

}  // namespace

int (*elt_vegmsk_check)(ElementRecord* e, char* value_text, char* name_text) = nullptr;
int (*elt_library_parser)(ElementRecord* e, const int32_t* keyword, const int32_t* names, int count) = nullptr;

int elt_param_index(const ElementRecord* e, const char* name) {
  if (!e || !e->names || e->width <= 0) return -1;
  char key[64];
  int w = e->width < 63 ? e->width : 63;
  int i = 0;
  for (; i < w && name[i]; ++i) key[i] = name[i];
  for (; i < w; ++i) key[i] = ' ';
  const int count = static_cast<int>(std::strlen(e->names)) / e->width;
  for (int k = 0; k < count; ++k)
    if (std::memcmp(e->names + k * e->width, key, w) == 0) return k;
  return -1;
}

void elt_param_name(const ElementRecord* e, int i, char* buffer) {
  buffer[0] = 0;
  if (!e || !e->names || i < 0 || e->width <= 0) return;
  if (static_cast<size_t>((i + 1) * e->width) > std::strlen(e->names)) return;
  std::memcpy(buffer, e->names + i * e->width, e->width);
  buffer[e->width] = 0;
}

int elt_check_range(ElementRecord* e, int index, double low, double high, char* value_text, char* name_text) {
  const double v = e->values[index];
  if (v >= low && v <= high) return 0;
  std::snprintf(value_text, 32, "%.3e", v);
  char name[64];
  elt_param_name(e, index, name);
  copy_trimmed(name_text, name, 39);
  return 173;
}

void elt_set_param(ElementRecord* e, int index, double value) {
  if (e && index >= 0 && index < e->nparams) e->values[index] = value;
}

void elt_update_family(ElementRecord* e, uint32_t bits, uint32_t recompute) {
  if (bits == recompute) return;
  if (recompute) {
    const CatalogEntry* c = elt_catalog_entry(e->cat_index);
    e->family = c ? c->family : 0;
    if (e->link && e->cat_index == ELT_NEST_INDEX) e->family |= static_cast<SystemRecord*>(e->link)->family;
    else if (e->link) e->family |= dat_dependency_mask(static_cast<DataBlock*>(e->link));
  }
  e->family |= bits;
}

int elt_is_sparam_magnitude(const ElementRecord* e, int index) {
  if (!e) return 0;
  switch (e->id) {
    case 1:
    case 2:
    case 3:
    case 172:
    case 183:
      return index >= 1 && index <= 7 && (index % 2) == 1;
    default:
      return 0;
  }
}

uint32_t elt_get_flags(const ElementRecord* e) { return e ? e->family : 0; }

void eng_str_to_words(int count, const char* text, int32_t* words) {
  for (int i = 0; i < count; ++i) words[i] = static_cast<unsigned char>(text[i]);
  words[count] = 0;
}

ElementRecord* elt_read_library_statement(SystemRecord* system, const char* keyword, const char* rest) {
  char key[9];
  elt_make_key(keyword, key);
  bool found = false;
  for (size_t p = 0; p + 8 <= sizeof kLibraryKeys - 1; p += 8)
    if (std::memcmp(kLibraryKeys + p, key, 8) == 0) found = true;
  if (!found) return nullptr;
  ElementRecord* e = new_record(4);
  if (!e) return nullptr;
  e->id = ELT_ID_LIBRARY;
  e->family = 0x80000003u;
  e->model_kind = MK_BUILTIN;
  e->cat_index = -1;
  const char* p = rest;
  int nn = 0;
  int32_t nodes[4] = {0, 0, 0, 0};
  for (; nn < 4; ++nn) {
    long v = 0;
    int n = nl_get_int(p, &v);
    if (n == 0) break;
    p += n;
    nodes[nn] = v == 0 ? -1 : static_cast<int32_t>(v);
  }
  e->nodes = nn;
  if (nn <= 2) {
    std::free(e->node_array);
    e->node_array = nullptr;
  }
  for (int i = 0; i < nn; ++i) elt_nodes(e)[i] = nodes[i], e->visit[i] = nodes[i];
  e->connected = nn;
  for (int i = 0; i < nn; ++i)
    if (nodes[i] < 0) --e->connected;
  if (!alloc_ports(e)) {
    elt_free(e);
    return nullptr;
  }
  for (int i = 0; i < nn; ++i)
    if (nodes[i] < 0) e->ports[i].flags |= PORT_MISSING;
  // Values: 0, the node numbers, then the parameters in statement order.
  const int cap = 1 + nn + 29;
  e->values = static_cast<double*>(eng_calloc(cap, sizeof(double)));
  e->names = static_cast<char*>(eng_calloc(4 * 29 + 1, 1));
  if (!e->values || !e->names) {
    elt_free(e);
    return nullptr;
  }
  e->width = 4;
  for (int i = 0; i < nn; ++i) e->values[1 + i] = nodes[i];
  int np = 0;
  for (;;) {
    p = skip_blanks(p);
    if (!*p || *p == ';') break;
    char f[5];
    int n = nl_get_field(f, p, " \t=", 4);
    if (n == 0) break;
    const char* after = p + n;
    if (*after == '=') {
      after = skip_blanks(after + 1);
      double v = 0;
      int m = 0;
      if (np < 29 && (*after < 'A' || (*after > 'Z' && *after < 'a') || *after > 'z'))
        m = eq_scan_ereal(after, 0, &v);
      const int slot = 1 + nn + np;
      if (m > 0) {
        if (np < 29) e->values[slot] = v;
      } else if (np < 29) {
        // A variable reference, registered so that sweeps reach it.
        m = eq_parameter_value(after, 0, &e->values[slot], system, e, slot);
      }
      if (np < 29) std::memcpy(e->names + 4 * np++, f, 4);
      p = after + (m > 0 ? m : 0);
      if (m <= 0) p += std::strcspn(p, " \t");
    } else {
      // A substrate definition; none are declared in this system's netlists.
      SysReportParseMessage(25, SYSMSG_KIND_ERROR, f, nullptr, nullptr);
      p = after;
    }
  }
  e->nparams = 1 + nn + np;
  if (elt_library_parser) {
    int32_t kwords[5], names[4 * 29 + 1];
    eng_str_to_words(4, key, kwords);
    eng_str_to_words(4 * np, e->names, names);
    int code = elt_library_parser(e, kwords, names, np);
    if (code < 0) {
      if (code <= -2 && code >= -5) SysReportParseMessage(45 - code, SYSMSG_KIND_ERROR, keyword, nullptr, nullptr);
      elt_free(e);
      return nullptr;
    }
    e->reserved = code;
  }
  return e;
}

ElementRecord* elt_read_statement(SystemRecord* system, const char* keyword, const char* rest) {
  char kw[9];
  elt_make_key(keyword, kw);
  char shown[9];
  copy_trimmed(shown, kw, 8);
  int index = elt_catalog_find(kw);
  if (index < 0) {
    // A keyword of the older library is that library's statement, accepted or refused.
    for (size_t k = 0; k + 8 <= sizeof kLibraryKeys - 1; k += 8)
      if (std::memcmp(kLibraryKeys + k, kw, 8) == 0) return elt_read_library_statement(system, keyword, rest);
    index = ELT_NEST_INDEX;
  }
  if (index == ELT_NEST_INDEX) return read_nested(system, shown, rest);

  const CatalogEntry* c = elt_catalog_entry(index);
  ElementRecord* e = new_record(c->nodes);
  if (!e) return nullptr;
  e->model_path = nullptr;
  if (c->model_path) {
    e->model_path = static_cast<char*>(eng_malloc(static_cast<ptrdiff_t>(std::strlen(c->model_path) + 1)));
    if (e->model_path) std::strcpy(e->model_path, c->model_path);
  }
  e->model_word = c->model_word;
  e->cat_index = index;
  e->id = c->id;
  e->model_kind = c->model_kind;
  e->flags = c->flags;
  e->reserved = c->reserved_count;
  e->inputs = c->inputs;
  e->outputs = c->outputs;
  e->family = c->family;
  e->nparams = c->nparams;
  e->width = c->width;
  e->values = static_cast<double*>(eng_calloc(c->nparams + 1, sizeof(double)));
  e->given = static_cast<uint8_t*>(eng_calloc(c->nparams + 1, 1));
  e->names = static_cast<char*>(eng_malloc(static_cast<ptrdiff_t>(std::strlen(c->names) + 1)));
  if (!e->values || !e->given || !e->names) {
    elt_free(e);
    return nullptr;
  }
  std::strcpy(e->names, c->names);
  for (int i = 0; i < c->nparams; ++i) e->values[i] = c->defaults[i];
  if (c->input_kinds) {
    e->input_kinds = static_cast<int32_t*>(eng_calloc(c->inputs + 1, sizeof(int32_t)));
    e->output_kinds = static_cast<int32_t*>(eng_calloc(c->outputs + 1, sizeof(int32_t)));
    if (!e->input_kinds || !e->output_kinds) {
      elt_free(e);
      return nullptr;
    }
    std::memcpy(e->input_kinds, c->input_kinds, c->inputs * sizeof(int32_t));
    std::memcpy(e->output_kinds, c->output_kinds, c->outputs * sizeof(int32_t));
  }
  const bool functional = e->model_kind & MK_FUNCTIONAL;
  if (!functional && !alloc_ports(e)) {
    elt_free(e);
    return nullptr;
  }
  const char* p = rest;
  if (!read_nodes(e, shown, p, functional)) {
    elt_free(e);
    return nullptr;
  }

  const int width = e->width > 0 ? e->width : 8;
  for (;;) {
    p = skip_blanks(p);
    if (!*p || *p == ';' || *p == '!') break;
    char name[64];
    // A colon may stand between a name and its value, as an equals sign may.
    int n = nl_get_field(name, p, " \t=:", width < 63 ? width : 63);
    if (n == 0) break;
    int idx = e->width > 0 ? elt_param_index(e, name) : -1;
    char trimmed[64];
    copy_trimmed(trimmed, name, 63);
    if (idx < 0) {
      if (e->flags & (EF_DATA | EF_SUBSTRATE)) {
        char dn[9];
        int m = nl_get_field(dn, p, " \t=", 8);
        void* block = (e->flags & EF_DATA) ? eng_names_find(NAMES_DATA, dn) : nullptr;
        if (block) {
          e->link = block;
          e->family |= dat_dependency_mask(static_cast<DataBlock*>(block));
        } else {
          char shown_dn[9];
          copy_trimmed(shown_dn, dn, 8);
          SysReportParseMessage(25, SYSMSG_KIND_ERROR, shown_dn, nullptr, nullptr);
        }
        p += m;
        continue;
      }
      SysReportParseMessage(25, SYSMSG_KIND_ERROR, trimmed, nullptr, nullptr);
      p += n;
      // A value written after the unknown name goes with it.
      if (*p == '=' || *p == ':') {
        p += std::strspn(p, " \t:=");
        p += std::strcspn(p, " \t");
      }
      continue;
    }
    p += n;
    p += std::strspn(p, " \t:=");
    if ((e->flags & EF_PROBE) && std::strcmp(trimmed, "NAME") == 0) {
      char pn[9];
      int m = nl_get_field(pn, p, " \t;!", 8);
      if (m > 0 && *skip_blanks(p) != ';' && *skip_blanks(p) != '!') {
        p += m;
        std::free(e->probe);
        e->probe = static_cast<char*>(eng_malloc(9));
        if (e->probe) copy_trimmed(e->probe, pn, 8);
        e->given[idx] = 1;
      } else {
        SysReportParseMessage(156, SYSMSG_KIND_ERROR, shown, nullptr, nullptr);
      }
      continue;
    }
    if ((e->flags & EF_FORMAT) && std::strncmp(trimmed, "FORMAT_", 7) == 0) {
      char word[9];
      int m = nl_get_field(word, p, " \t", 8);
      p += m;
      if (m > 0 && std::strncmp(word, "DB", 2) == 0) e->values[idx] = 1.0;
      e->given[idx] = 1;
      continue;
    }
    const CatalogEntry* ce = elt_catalog_entry(index);
    double v = e->values[idx];
    int m = *p ? eq_parameter_value(p, ce->units[idx], &v, system, e, idx) : 0;
    if (m <= 0) {
      SysReportParseMessage(192, SYSMSG_KIND_ERROR, trimmed, nullptr, nullptr);
      continue;
    }
    p += m;
    e->values[idx] = v;
    e->given[idx] = 1;
    if (v >= 2e38) SysReportParseMessage(118, SYSMSG_KIND_ERROR, trimmed, nullptr, nullptr);
  }
  for (int i = 0; i < c->nparams; ++i) {
    if (c->codes[i] != 1 || e->given[i]) continue;
    char pn[64], shown_pn[64];
    elt_param_name(e, i, pn);
    copy_trimmed(shown_pn, pn, 63);
    SysReportParseMessage(193, SYSMSG_KIND_ERROR, shown_pn, nullptr, nullptr);
  }
  return elt_check_params(e, shown);
}

ElementRecord* elt_check_params(ElementRecord* e, const char* keyword) {
  if (!e) return nullptr;
  if (e->id == ELT_ID_LIBRARY || e->cat_index == ELT_NEST_INDEX) return e;
  ElementRecord* r = (e->model_kind & MK_FUNCTIONAL) ? check_functional(e, keyword) : check_rf(e, keyword);
  if (!r && !elt_run_time_checks) elt_free(e);
  return r;
}

void elt_release_block(ElementRecord* e) {
  if (!e || !e->block) return;
  e->state |= ES_FINISHED;
  // The block library frees its own storage on this last call; until it is present the
  // storage is plain memory of the engine.
  std::free(e->block);
  e->block = nullptr;
}

void elt_free(ElementRecord* e) {
  if (!e) return;
  // Only a private copy belongs to the element; a listed system may already be gone.
  if (e->cat_index == ELT_NEST_INDEX && e->link && e->owns_link) sys_free(static_cast<SystemRecord*>(e->link));
  elt_release_block(e);
  std::free(e->node_array);
  std::free(e->visit);
  std::free(e->values);
  std::free(e->names);
  std::free(e->probe);
  std::free(e->response);
  std::free(e->noise);
  std::free(e->ports);
  std::free(e->input_kinds);
  std::free(e->output_kinds);
  std::free(e->model_path);
  std::free(e->given);
  std::free(e);
}

namespace {
template <class T>
bool dup(T*& field, size_t count) {
  if (!field || count == 0) {
    field = nullptr;
    return true;
  }
  T* copy = static_cast<T*>(eng_malloc(static_cast<ptrdiff_t>(count * sizeof(T))));
  if (copy) std::memcpy(copy, field, count * sizeof(T));
  field = copy;
  return copy != nullptr;
}
}  // namespace

ElementRecord* elt_copy(const ElementRecord* e) {
  if (!e) return nullptr;
  auto* c = static_cast<ElementRecord*>(eng_malloc(sizeof(ElementRecord)));
  if (!c) return nullptr;
  *c = *e;
  // Analysis and run-time storage is the copy's own, made when it is first needed.
  c->block = c->in_wires = c->out_wires = c->extra = nullptr;
  c->response = c->noise = nullptr;
  c->owns_link = 0;
  const CatalogEntry* entry = e->cat_index >= 0 ? elt_catalog_entry(e->cat_index) : nullptr;
  bool ok = true;
  if (e->nodes <= 2) c->node_array = nullptr;
  else ok &= dup(c->node_array, static_cast<size_t>(e->nodes));
  ok &= dup(c->visit, static_cast<size_t>(e->nodes > 2 ? e->nodes : 2));
  ok &= dup(c->values, static_cast<size_t>(e->nparams > 0 ? e->nparams : 0));
  ok &= dup(c->names, e->names ? std::strlen(e->names) + 1 : 0);
  ok &= dup(c->probe, e->probe ? std::strlen(e->probe) + 1 : 0);
  ok &= dup(c->model_path, e->model_path ? std::strlen(e->model_path) + 1 : 0);
  ok &= dup(c->ports, static_cast<size_t>(e->nodes > 0 ? e->nodes : 0));
  ok &= dup(c->input_kinds, static_cast<size_t>(e->inputs + 1));
  ok &= dup(c->output_kinds, static_cast<size_t>(e->outputs + 1));
  if (!entry) c->given = nullptr;
  else ok &= dup(c->given, static_cast<size_t>(entry->nparams + 1));
  if (!ok) {
    elt_free(c);
    return nullptr;
  }
  return c;
}

// --- Evaluation ---------------------------------------------------------------------------

void vh_set_model_routine(int32_t id, VhModelRoutine routine) {
  if (id >= 0 && id < static_cast<int32_t>(sizeof g_routines / sizeof g_routines[0])) g_routines[id] = routine;
}

ElementRecord* elt_current() { return g_current; }

void sys_set_model_freq(double freq) {
  if (freq == 0.0) freq = eq_value(1);
  freq = std::fabs(freq);
  if (freq < 1.0) freq = 1.0;
  g_model_freq = freq;
}
double sys_model_freq() { return g_model_freq; }

void sys_check_calc_freq(double a, double b, uint32_t remask) {
  if (!(remask & 0x80000001u)) return;
  const double f = a * predefined(EQ_FREQ) + b;
  // A combination that lands at or below 0 Hz (within a tenth of a millihertz) has no
  // calculation frequency; an ordinary positive result never reports.
  if (f <= 1e-4) {
    SysReportMessage(59, 0, SYSMSG_KIND_ERROR, nullptr, nullptr, nullptr);
    elt_run_error = 1;
  }
  sys_set_model_freq(std::fabs(f));
}

static bool ensure_matrices(ElementRecord* e) {
  const int n = e->nodes > 0 ? e->nodes : 1;
  if (!e->response) e->response = static_cast<Cd*>(eng_calloc(n * n, sizeof(Cd)));
  if (!e->noise) e->noise = static_cast<Cd*>(eng_calloc(n * n, sizeof(Cd)));
  return e->response && e->noise;
}

static void no_routine(ElementRecord* e) {
  SysReportMessage(0, e->line, SYSMSG_KIND_PLAIN, "No calc routine for this element!", nullptr, nullptr);
  e->state |= ES_ERROR;
  elt_run_error = 1;
}

void vh_calc(ElementRecord* e) {
  if (!e || !ensure_matrices(e)) return;
  if (e->model_kind & MK_COMPILED) {
    if (!e->model_word) return no_routine(e);
    g_current = e;
    int r = e->model_word(e);
    g_current = nullptr;
    if (r) {
      elt_run_error = 1;
      e->state |= ES_ERROR;
    }
    return;
  }
  // MATLAB models, the older library and every model routine come from the model side; an id
  // without one reports that it cannot be evaluated.
  VhModelRoutine r = nullptr;
  if (!(e->model_kind & MK_MATLAB) && e->id >= 0 && e->id < static_cast<int32_t>(sizeof g_routines / sizeof g_routines[0]))
    r = g_routines[e->id];
  if (!r) return no_routine(e);
  r(e);
}

void vh_eval(ElementRecord* e, int wanted, uint32_t remask, int analysis_kind, int noise) {
  if (!e || !ensure_matrices(e)) return;
  const int n = e->nodes;
  bool evaluated = false;
  if (e->family & remask) {
    double f = std::fabs(predefined(EQ_FREQ));
    sys_set_model_freq(f < 1.0 ? 1.0 : f);
    vh_calc(e);
    evaluated = true;
    if (n >= 2 && ((analysis_kind == 4 && (e->id == 2 || e->id == 183)) || (analysis_kind == 8 && (e->family & 0xC))))
      e->response[1] = Cd{0, 0};
    if ((e->family & 1) && predefined(EQ_FREQ) < 0)
      for (int i = 0; i < n * n; ++i) e->response[i] = conj(e->response[i]);
  }
  if (n <= 0) return;
  Cd* zref = static_cast<Cd*>(eng_calloc(n, sizeof(Cd)));
  Cd* tmp = static_cast<Cd*>(eng_calloc(n * n, sizeof(Cd)));
  if (!zref || !tmp) {
    std::free(zref);
    std::free(tmp);
    return;
  }
  for (int i = 0; i < n; ++i) zref[i] = Cd{predefined(EQ_RN), 0};
  int rep = e->repr & 0xFF, nrep = (e->repr >> 8) & 0xFF;
  if (rep != wanted && ma_convert(n, rep, wanted, e->response, tmp, zref)) {
    std::memcpy(e->response, tmp, n * n * sizeof(Cd));
    rep = wanted;
  }
  if (analysis_kind == 0 && noise) {
    if (e->id == ELT_ID_LIBRARY && e->reserved == 22) {
      std::memset(e->noise, 0, n * n * sizeof(Cd));
      e->repr = wanted | (wanted << 8);
      std::free(zref);
      std::free(tmp);
      return;
    }
    if (!(nrep == wanted && !evaluated) && nrep == 0 && ma_passive_noise(n, rep, wanted, e->response, e->noise, zref)) {
      nrep = wanted;
      double t = predefined(EQ_TEMP);
      if (e->cat_index == ELT_NEST_INDEX) t = 1.0;
      else if ((e->family & 2) && !(e->model_kind & MK_MATLAB) && e->nparams > 0 && e->values[0] != 0) t = e->values[0];
      const double scale = predefined(EQ_NBW) * eq_value(EQ_IDX_KBOLTZ) * t * ((e->flags & EF_MULTIPORT_NOISE) ? 4 : 2);
      for (int i = 0; i < n * n; ++i) e->noise[i] = e->noise[i] * scale;
    }
  }
  e->repr = (rep & 0xFF) | ((nrep & 0xFF) << 8);
  std::free(zref);
  std::free(tmp);
}

namespace {
void svc_set_param(void* e, int i, double v) { elt_set_param(static_cast<ElementRecord*>(e), i, v); }
int svc_check(void* e) {
  auto* el = static_cast<ElementRecord*>(e);
  const int saved = elt_run_time_checks;
  elt_run_time_checks = 1;
  char kw[9] = "";
  if (const char* nm = elt_catalog_name(el->cat_index)) copy_trimmed(kw, nm, 8);
  ElementRecord* r = elt_check_params(el, kw);
  elt_run_time_checks = saved;
  return r ? 0 : 1;
}
int svc_is_mag(void* e, int i) { return elt_is_sparam_magnitude(static_cast<ElementRecord*>(e), i); }
void svc_add_mask(void* system, void* e, uint32_t bits) {
  if (e) static_cast<ElementRecord*>(e)->family |= bits;
  if (system) static_cast<SystemRecord*>(system)->family |= bits;
}
const char* svc_probe_name(void* e) { return static_cast<ElementRecord*>(e)->probe; }
}  // namespace

void elt_install_services() {
  EngElementServices s{};
  s.set_param = svc_set_param;
  s.check_params = svc_check;
  s.is_sparam_magnitude = svc_is_mag;
  s.add_sweep_mask = svc_add_mask;
  s.set_model_freq = sys_set_model_freq;
  s.probe_name = svc_probe_name;
  eng_set_element_services(&s);
}
