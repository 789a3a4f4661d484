// Mixer spur and multi-tone results: one column per sweep point from the tables of spurious
// products and output tones, with the names that tell which mixing orders made each spur.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "element.h"
#include "englists.h"
#include "engstate.h"
#include "extract.h"
#include "queries.h"
#include "runhooks.h"
#include "sigstore.h"
#include "sysmsg.h"
#include "system.h"

namespace {

constexpr double kSignificant = 1e-30;

struct Spur {
    double f;
    Cd p, p2;
    std::vector<int> orders;  // (NRF, NLO) per mixer
};

// The mixers of the run; -1 when a reloaded table keeps a count that is no whole number or whose
// orders do not fit in the table (a damaged results file).
int mixer_count(const ExpressionContext* c, const FmProbeData& b) {
    if (c->run && c->run->system) return c->run->system->nmixers;
    // A reloaded run keeps the count with its spur table.
    if (!(b.carrier > 0)) return 0;
    if (b.carrier != std::floor(b.carrier) || 2 * b.carrier > static_cast<double>(b.count)) return -1;
    return static_cast<int>(b.carrier);
}

bool read(ExpressionContext* c, int totals, const Combination& k, FmProbeData* b, bool* from_totals) {
    *from_totals = c->probe == nullptr;
    const char* name = c->probe ? c->probe : eng_totals_name(totals);
    if (fm_read_probe(c->system, c->run_name, name, k.i1, k.i2, b) != 0) return false;
    c->last_kind = b->kind;
    return true;
}

// The section of a totals table that belongs to the port the context names.
void section(const ExpressionContext* c, int count, int* start, int* length) {
    const int sections = c->ports > 1 ? c->ports - 1 : 1;
    *length = count / sections;
    const int k = c->first_index >= 2 && c->first_index <= c->ports ? c->first_index : 2;
    *start = (k - 2) * *length;
}

std::vector<Spur> spur_table(const ExpressionContext* c, const FmProbeData& b, bool totals) {
    std::vector<Spur> out;
    const int m = mixer_count(c, b);
    if (m < 0) return out;
    const double* v = b.values;
    if (totals) {
        int start = 0, len = 0;
        section(c, b.count, &start, &len);
        const int n = len / (2 + 2 * m);
        const double* s = v + start;
        for (int k = 0; k < n; ++k) {
            Spur sp{s[2 * k], {s[2 * k + 1], 0}, {0, 0}, {}};
            for (int j = 0; j < 2 * m; ++j) sp.orders.push_back(static_cast<int>(s[2 * n + 2 * m * k + j]));
            out.push_back(sp);
        }
        return out;
    }
    const bool cx = b.kind == 8;
    const int head = cx ? 2 : 1, rec = cx ? 3 : 5;
    const int n = b.count > head ? (b.count - head) / (2 * m + rec) : 0;
    const double* r = v + head;
    const double* orders = r + n * rec;
    for (int k = 0; k < n; ++k) {
        const double* x = r + k * rec;
        Spur sp{x[0], {x[1], x[2]}, cx ? Cd{0, 0} : Cd{x[3], x[4]}, {}};
        for (int j = 0; j < 2 * m; ++j) sp.orders.push_back(static_cast<int>(orders[2 * m * k + j]));
        out.push_back(sp);
    }
    return out;
}

std::vector<Spur> tone_table(const ExpressionContext* c, const FmProbeData& b, bool totals) {
    std::vector<Spur> out;
    const double* v = b.values;
    if (totals) {
        int start = 0, len = 0;
        section(c, b.count, &start, &len);
        for (int k = 0; k < len / 2; ++k) out.push_back({v[start + 2 * k], {v[start + 2 * k + 1], 0}, {0, 0}, {}});
        return out;
    }
    const bool cx = b.kind == 8;
    const int head = cx ? 2 : 1, rec = cx ? 3 : 2;
    const int n = b.count > head ? (b.count - head) / rec : 0;
    for (int k = 0; k < n; ++k) {
        const double* x = v + head + k * rec;
        out.push_back({x[0], {x[1], cx ? x[2] : 0}, {0, 0}, {}});
    }
    return out;
}

void merge(std::vector<Spur>& s) {
    std::vector<double> f, p, p2;
    for (const Spur& x : s) {
        f.push_back(x.f);
        p.insert(p.end(), {x.p.re, x.p.im});
        p2.insert(p2.end(), {x.p2.re, x.p2.im});
    }
    const int n = MergeSpurs(f.data(), p.data(), p2.data(), static_cast<int>(s.size()));
    std::vector<Spur> kept;
    // The orders of a merged spur are those of the first spur at its frequency.
    for (int k = 0, j = 0; k < n; ++k) {
        while (j < static_cast<int>(s.size()) && s[j].f != f[k]) ++j;
        Spur x = j < static_cast<int>(s.size()) ? s[j] : Spur{};
        x.f = f[k];
        x.p = {p[2 * k], p[2 * k + 1]};
        x.p2 = {p2[2 * k], p2[2 * k + 1]};
        kept.push_back(x);
    }
    s.swap(kept);
}

bool significant(const Spur& s, bool first) { return first || ApplyFunction(s.p.re, s.p.im, FN_MAG, 0) > kSignificant; }

void empty_table(const ExpressionContext* c, bool totals) {
    SysReportMessage(EM_ABORTED, 0, SYSMSG_KIND_ERROR, totals ? "Pout" : c->probe, "display", nullptr);
}

bool spur_column(ExpressionContext* c, std::vector<Spur> s, bool totals, bool tones, double** out) {
    if (s.empty()) {
        empty_table(c, totals);
        return false;
    }
    if (!tones && eng_output_kind_code(eng_selection(SEL_KIND)) != 0) merge(s);
    std::vector<double> values;
    for (size_t k = 0; k < s.size(); ++k) {
        if (tones ? s[k].f < 0 : !significant(s[k], k == 0)) continue;
        values.push_back(c->response == RESP_XAXIS ? s[k].f
                                                   : ApplyFunction(s[k].p.re, s[k].p.im, c->function, c->unit));
    }
    if (!eng_list_append(out, static_cast<double>(values.size()))) return false;
    for (double x : values)
        if (!eng_list_append(out, x)) return false;
    return true;
}

int reader(ExpressionContext* c, bool tones, double** out) {
    int columns = 0;
    for (const Combination& k : eng_combinations(c)) {
        FmProbeData b{};
        bool totals = false;
        if (!read(c, tones ? TOTALS_MULTITONE : TOTALS_SPURS, k, &b, &totals)) {
            std::free(*out);
            *out = nullptr;
            return 0;
        }
        std::vector<Spur> s = tones ? tone_table(c, b, totals) : spur_table(c, b, totals);
        if (!spur_column(c, std::move(s), totals, tones, out)) {
            std::free(*out);
            *out = nullptr;
            return 0;
        }
        ++columns;
    }
    return columns;
}

std::vector<std::string> mixer_names(const ExpressionContext* c, int m) {
    std::vector<std::string> names;
    SystemRecord* s = c->run ? c->run->system : nullptr;
    for (int i = 0; s && i < s->nrf && static_cast<int>(names.size()) < m; ++i)
        if (s->rf[i]->flags & EF_MIXER) {
            std::string n(s->rf_labels ? s->rf_labels + 8 * i : "", s->rf_labels ? 8 : 0);
            n.erase(n.find_last_not_of(' ') + 1);
            names.push_back(n);
        }
    while (static_cast<int>(names.size()) < m) names.push_back("MIXER" + std::to_string(names.size() + 1));
    return names;
}

}  // namespace

int spur_reader(ExpressionContext* c, double** out) { return reader(c, false, out); }
int tone_reader(ExpressionContext* c, double** out) { return reader(c, true, out); }

int MergeSpurs(double* freqs, double* powers, double* second, int count) {
    int n = 0;
    for (int k = 0; k < count; ++k) {
        if (n > 0 && freqs[k] == freqs[n - 1]) {
            powers[2 * (n - 1)] += powers[2 * k];
            powers[2 * (n - 1) + 1] += powers[2 * k + 1];
            if (second) {
                second[2 * (n - 1)] += second[2 * k];
                second[2 * (n - 1) + 1] += second[2 * k + 1];
            }
            continue;
        }
        freqs[n] = freqs[k];
        powers[2 * n] = powers[2 * k];
        powers[2 * n + 1] = powers[2 * k + 1];
        if (second) {
            second[2 * n] = second[2 * k];
            second[2 * n + 1] = second[2 * k + 1];
        }
        ++n;
    }
    return n;
}

int MixerShowsOrders(const double* orders, const double* powers, double scale, int mixer, int mixers, int spurs) {
    for (int k = 0; k < spurs; ++k) {
        if (k > 0) {
            const double re = powers[2 * k], im = powers[2 * k + 1];
            const double mag = scale != 0 ? (re * re + im * im) / scale : std::hypot(re, im);
            if (!(mag > kSignificant)) continue;
        }
        const int nrf = static_cast<int>(orders[2 * (k * mixers + mixer)]);
        const int nlo = static_cast<int>(orders[2 * (k * mixers + mixer) + 1]);
        const bool fundamental = (std::abs(nrf) == 1 && std::abs(nlo) == 1) || (nrf == 0 && nlo == 0);
        if (!fundamental) return 0;
    }
    return 1;
}

SysStringList** SpurNameLists(ExpressionContext* c, int* columns) {
    const std::vector<Combination> ks = eng_combinations(c);
    *columns = static_cast<int>(ks.size());
    auto** lists = static_cast<SysStringList**>(eng_calloc(ks.size() + 1, sizeof(SysStringList*)));
    if (!lists) return nullptr;
    for (size_t col = 0; col < ks.size(); ++col) {
        FmProbeData b{};
        bool totals = false;
        if (!read(c, TOTALS_SPURS, ks[col], &b, &totals)) {
            for (size_t j = 0; j < col; ++j) eng_free_string_list(lists[j]);
            std::free(lists);
            return nullptr;
        }
        if (c->function != FN_INDICES) continue;
        const int m = std::max(mixer_count(c, b), 0);
        const std::vector<Spur> s = spur_table(c, b, totals);
        std::vector<double> orders, powers;
        for (const Spur& x : s) {
            for (int o : x.orders) orders.push_back(o);
            powers.insert(powers.end(), {x.p.re, x.p.im});
        }
        std::vector<bool> shown(m);
        for (int j = 0; j < m; ++j)
            shown[j] = !MixerShowsOrders(orders.data(), powers.data(), 0, j, m, static_cast<int>(s.size()));
        const std::vector<std::string> names = mixer_names(c, m);
        SysStringList* l = eng_new_string_list(0);
        for (size_t k = 0; l && k < s.size(); ++k) {
            if (!significant(s[k], k == 0)) continue;
            std::string t;
            for (int j = 0; j < m; ++j) {
                if (!shown[j]) continue;
                char o[32];
                std::snprintf(o, sizeof o, "(%d, %d)", s[k].orders[2 * j], s[k].orders[2 * j + 1]);
                t += names[j] + o + " ";
            }
            t.erase(t.find_last_not_of(' ') + 1);
            eng_string_list_add(l, t.c_str());
        }
        lists[col] = l;
    }
    return lists;
}
