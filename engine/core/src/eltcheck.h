#pragma once
// The state of one element's parameter checks, for the special checks of the descriptors.
#include <cmath>

#include "element.h"

struct EltChecker {
    ElementRecord* e;
    const char* kw;  // the element's keyword, first text of every message
    bool failed = false;

    int idx(const char* name) const { return elt_param_index(e, name); }
    // The named value; a name the element lacks reads as 0.
    double& v(const char* name) const;
    bool given(const char* name) const;
    // Range check with message 173; a name the element lacks passes. The first failure ends the checks.
    bool range(const char* name, double low, double high);
    bool range_at(int index, double low, double high);
    // Reports the message when bad; false once the checks have failed.
    bool msg(bool bad, int number, const char* s2 = nullptr, const char* s3 = nullptr);
    bool probe_named() { return msg(!e->probe || !e->probe[0], EM_PROBE_NAME); }
    bool data_named(int number) { return msg(e->link == nullptr, number); }
    // Grows the value array to count slots, the new ones 0; a failure ends the checks.
    bool grow_values(int count);
};

inline double elt_whole(double x) { return std::trunc(x); }
