// The interpreter of the descriptors' parameter checks.
#include "eltcheck.h"

#include <cstdio>
#include <unordered_map>

#include "eltdesc.h"
#include "eqvars.h"
#include "sysmsg.h"

namespace {

// A check failed: at parse time the message carries the current line (the element goes when the
// checks are done); during a sweep it carries the element's line and the element stays.
void fail(ElementRecord* e, int number, const char* s1, const char* s2, const char* s3) {
  if (elt_run_time_checks) {
    SysReportMessage(number, e->line, SYSMSG_KIND_ERROR, s1, s2, s3);
    elt_run_error = 1;
    return;
  }
  SysReportParseMessage(number, SYSMSG_KIND_ERROR, s1, s2, s3);
}

// The parameter a check step names, for the element's catalogue entry. The names of the steps
// are texts of the descriptors, so that their address with a built-in entry's index stands for
// the lookup: each is made once.
int step_index(const EltChecker& c, const char* name) {
  const ElementRecord* e = c.e;
  if (!e->catalog_names || e->cat_index < 0 || e->cat_index >= ELT_BUILTIN_COUNT) return c.idx(name);
  // A cache of two ways per set: an entry another name took is looked up again.
  struct Known {
    uint64_t key;  // name address and entry; 0 empty
    int32_t index;
  };
  static Known known[2048];
  const uint64_t key = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(name)) ^ (static_cast<uint64_t>(e->cat_index + 1) << 48);
  Known* set = known + 2 * ((key * 0x9E3779B97F4A7C15ULL) >> 54);
  if (set[0].key == key) return set[0].index;
  if (set[1].key == key) return set[1].index;
  const int i = c.idx(name);
  set[1] = set[0];
  set[0] = {key, i};
  return i;
}

// The value of a step's parameter; a name the element lacks reads as 0.
double step_value(const EltChecker& c, const char* name) {
  const int i = step_index(c, name);
  return i >= 0 ? c.e->values[i] : 0.0;
}

double bound(const EltChecker& c, const EltBound& b) {
  switch (b.base) {
    case EB_MAX_BLOCK:
      return b.scale * static_cast<int>(eq_value(EQ_IDX_FREQ + EQ_MAX_BLOCK_SIZE)) + b.offset;
    case EB_PARAM:
      return b.scale * step_value(c, b.param) + b.offset;
    default:
      return b.offset;
  }
}

bool in_bounds(const EltChecker& c, const EltCheck& s, double x) {
  const double lo = bound(c, s.low), hi = bound(c, s.high);
  return ((s.form & ECF_LOW_OPEN) ? x > lo : x >= lo) && ((s.form & ECF_HIGH_OPEN) ? x < hi : x <= hi);
}

double value_of(const EltChecker& c, const EltCheck& s) {
  double x = step_value(c, s.name);
  if (s.times) x *= step_value(c, s.times);
  return (s.form & ECF_WHOLE) ? elt_whole(x) : x;
}

void run(EltChecker& c, std::span<const EltCheck> steps) {
  for (const EltCheck& s : steps) {
    if (c.failed) return;
    switch (s.op) {
      case EC_RANGE:
      case EC_RANGE_NONZERO: {
        // A name the element lacks passes.
        const int i = step_index(c, s.name);
        if (i < 0 || (s.op == EC_RANGE_NONZERO && c.e->values[i] == 0)) break;
        const double lo = bound(c, s.low), hi = bound(c, s.high), x = c.e->values[i];
        if (!(x >= lo && x <= hi)) c.range_at(i, lo, hi);  // the message
        break;
      }
      case EC_RANGE_FIRST:
        if (c.e->nparams > 0) c.range_at(0, bound(c, s.low), bound(c, s.high));
        break;
      case EC_WITHIN:
        c.msg(!in_bounds(c, s, value_of(c, s)), s.message, s.text2, s.text3);
        break;
      case EC_OUTSIDE:
        c.msg(in_bounds(c, s, value_of(c, s)), s.message, s.text2, s.text3);
        break;
      case EC_ONE_OF: {
        const double x = value_of(c, s);
        bool found = false;
        for (int i = 0; i < s.nchoices; ++i) found |= x == s.choices[i];
        c.msg(!found, s.message, s.text2, s.text3);
        break;
      }
      case EC_PROBE:
        c.probe_named();
        break;
      case EC_DATA:
        c.data_named(s.message);
        break;
      case EC_CALL:
        s.call(c, s.arg);
        break;
      case EC_STEPS:
        run(c, s.steps);
        break;
    }
  }
}

// The record's model kind marks it a block (functional) or an RF element; read once per record,
// since every statement asks.
bool functional_record(const char* record) {
  static std::unordered_map<const char*, bool> known;
  auto it = known.find(record);
  if (it != known.end()) return it->second;
  unsigned kind = 0;
  const bool f = std::sscanf(record, "%*s %*d %x", &kind) == 1 && (kind & MK_FUNCTIONAL);
  known.emplace(record, f);
  return f;
}

}  // namespace

double& EltChecker::v(const char* name) const {
  static double none = 0;
  const int i = idx(name);
  if (i >= 0) return e->values[i];
  none = 0;
  return none;
}

bool EltChecker::given(const char* name) const {
  const int i = idx(name);
  return i >= 0 && e->given && e->given[i];
}

bool EltChecker::range(const char* name, double low, double high) {
  const int i = idx(name);
  return i < 0 || range_at(i, low, high);
}

bool EltChecker::range_at(int index, double low, double high) {
  if (failed) return false;
  char vt[32], nt[40];
  if (elt_check_range(e, index, low, high, vt, nt)) {
    fail(e, EM_OUT_OF_RANGE, kw, vt, nt);
    failed = true;
    return false;
  }
  return true;
}

bool EltChecker::msg(bool bad, int number, const char* s2, const char* s3) {
  if (failed || !bad) return !failed;
  fail(e, number, kw, s2, s3);
  failed = true;
  return false;
}

bool EltChecker::grow_values(int count) {
  if (elt_grow_values(e, count)) return true;
  failed = true;
  return false;
}

ElementRecord* elt_run_checks(ElementRecord* e, const char* keyword) {
  EltChecker c{e, keyword};
  const ElementDescriptor* d = elt_descriptor(e->id);
  const bool functional = e->model_kind & MK_FUNCTIONAL;
  if (d && d->record && functional_record(d->record) == functional) {
    run(c, d->checks);
    if (!c.failed && d->routines.check) {
      char vt[32] = "", nt[40] = "";
      if (const int m = d->routines.check(e, vt, nt)) c.msg(true, m, vt, nt);
    }
  } else if ((e->model_kind & (MK_MATLAB | MK_COMPILED)) && (e->flags & EF_PROBE)) {
    c.probe_named();
  }
  return c.failed ? nullptr : e;
}
