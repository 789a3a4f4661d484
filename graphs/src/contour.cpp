// Contour plots: a set of values z on a grid of x and y becomes ordinary traces of the report.
// Missing grid values are estimated or their rows and columns dropped; each level's contour
// lines are found by marching squares, their pieces joined into polylines, one trace made per
// polyline through the host, and the traces of one level merged into one trace of parts.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <vector>

#include "gwbase.h"
#include "gwstate.h"
#include "gwbuild.h"

namespace gw {

namespace {

constexpr double kMissing = 3.99e36;
constexpr double kRelativeLevelOffset = 1e-6;
constexpr double kJoinTolerance = 1e-10;
constexpr double kDegree = 0.017453292222222222;  // the library's factor, not pi/180 exactly
constexpr int kMaxParts = 10;                     // the trace record's table of part lengths

struct Level {
    double value;
    std::vector<ContourLine> lines;
};

bool Missing(double z) { return !(z < kMissing); }

bool CopyGrid(const ContourSet* s, ContourGrid* g) {
    if (!s->x || !s->y || !s->z || s->xCount < 1 || s->yCount < 1) return false;
    g->x.assign(s->x, s->x + s->xCount);
    g->y.assign(s->y, s->y + s->yCount);
    g->z.clear();
    for (int i = 0; i < s->xCount; ++i) {
        if (!s->z[i]) return false;
        g->z.emplace_back(s->z[i], s->z[i] + s->yCount);
    }
    return true;
}

// One missing value estimated from the valid values along a row or a column: a polynomial
// through fewer than three, otherwise a natural cubic spline, a rational function when the
// spline meets two equal abscissae.
bool Estimate(const std::vector<double>& at, const std::vector<double>& values, double where, double* out) {
    const int n = int(at.size());
    double dy = 0;
    if (n < 3) return PolynomialInterpolate(at.data(), values.data(), n, where, out, &dy) == 0;
    std::vector<double> second(size_t(n), 0.0);
    if (SplineSecondDerivatives(at.data(), values.data(), n, 1e30, 1e30, second.data()) != 0) return false;
    if (SplineEvaluate(at.data(), values.data(), second.data(), n, where, out) == 0) return true;
    return RationalInterpolate(at.data(), values.data(), n, where, out, &dy) == 0;
}

}  // namespace

// The grid is repaired in a copy: the set keeps its values and counts for the next call.
bool RepairContourGrid(ContourGrid& g) {
    const int rows = int(g.x.size()), cols = int(g.y.size());
    if (rows < 1 || cols < 1 || int(g.z.size()) != rows) return false;
    std::vector<int> missRow(size_t(rows), 0), missCol(size_t(cols), 0);
    int missing = 0;
    for (int i = 0; i < rows; ++i) {
        if (int(g.z[size_t(i)].size()) != cols) return false;
        for (int j = 0; j < cols; ++j)
            if (Missing(g.z[size_t(i)][size_t(j)])) ++missRow[size_t(i)], ++missCol[size_t(j)], ++missing;
    }
    if (missing == 0) return true;
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) {
            double& zij = g.z[size_t(i)][size_t(j)];
            if (!Missing(zij)) continue;
            const int mr = missRow[size_t(i)], mc = missCol[size_t(j)];
            const bool alongColumn = mc < rows / 2 || (mr > cols / 2 && cols - mr < rows - mc);
            std::vector<double> at, values;
            if (alongColumn) {
                for (int k = 0; k < rows; ++k)
                    if (const double v = g.z[size_t(k)][size_t(j)]; !Missing(v))
                        at.push_back(g.x[size_t(k)]), values.push_back(v);
            } else {
                for (int k = 0; k < cols; ++k)
                    if (const double v = g.z[size_t(i)][size_t(k)]; !Missing(v))
                        at.push_back(g.y[size_t(k)]), values.push_back(v);
            }
            if (!Estimate(at, values, alongColumn ? g.x[size_t(i)] : g.y[size_t(j)], &zij)) return false;
        }
    // Rows and columns that missed half their values or more go.
    ContourGrid kept;
    for (int j = 0; j < cols; ++j)
        if (missCol[size_t(j)] < rows / 2) kept.y.push_back(g.y[size_t(j)]);
    for (int i = 0; i < rows; ++i) {
        if (missRow[size_t(i)] >= cols / 2) continue;
        kept.x.push_back(g.x[size_t(i)]);
        kept.z.emplace_back();
        for (int j = 0; j < cols; ++j)
            if (missCol[size_t(j)] < rows / 2) kept.z.back().push_back(g.z[size_t(i)][size_t(j)]);
    }
    g = std::move(kept);
    return true;
}

int CellCrossings(const ContourGrid& g, int i, int j, double v, Pt* out) {
    const auto& x = g.x;
    const auto& y = g.y;
    const auto& z = g.z;
    const size_t a = size_t(i), b = size_t(j);
    const Pt corner[4] = {{x[a], y[b]}, {x[a], y[b - 1]}, {x[a - 1], y[b - 1]}, {x[a - 1], y[b]}};
    const double zc[4] = {z[a][b], z[a][b - 1], z[a - 1][b - 1], z[a - 1][b]};
    const double vp = v - std::fabs(v) * kRelativeLevelOffset;
    int start = 0;
    for (int k = 1; k < 4; ++k)
        if (zc[k] > zc[start]) start = k;
    int n = 0;
    for (int e = 0; e < 4; ++e) {
        const int cur = (start + e) % 4, next = (cur + 1) % 4;
        if (zc[next] == v && (next == 0 || (next == 1 && j == 1) || (next == 3 && i == 1))) {
            out[n++] = corner[next];
        } else if ((zc[next] <= vp && vp < zc[cur]) || (zc[cur] < vp && vp < zc[next])) {
            const double t = (v - zc[cur]) / (zc[next] - zc[cur]);
            out[n++] = Pt{corner[cur].x + t * (corner[next].x - corner[cur].x),
                          corner[cur].y + t * (corner[next].y - corner[cur].y)};
        }
    }
    return n;
}

namespace {

// Ends closer than the tolerance; most pairs are told apart by one coordinate alone.
bool Same(const Pt& a, const Pt& b) {
    const double dx = std::abs(a.x - b.x), dy = std::abs(a.y - b.y);
    if (dx >= kJoinTolerance || dy >= kJoinTolerance) return false;
    return std::hypot(dx, dy) < kJoinTolerance;
}

}  // namespace

bool JoinPolyline(ContourLine& p, const ContourLine& s) {
    if (s.empty()) return false;
    if (p.empty()) {
        p = s;
        return true;
    }
    const Pt p0 = p.front(), pe = p.back(), s0 = s.front(), se = s.back();
    ContourLine joined;
    if (Same(p0, se)) {
        joined.assign(s.begin(), s.end());
        joined.insert(joined.end(), p.begin() + 1, p.end());
    } else if (Same(p0, s0)) {
        joined.assign(s.rbegin(), s.rend());
        joined.insert(joined.end(), p.begin() + 1, p.end());
    } else if (Same(pe, s0)) {
        p.insert(p.end(), s.begin() + 1, s.end());
        return true;
    } else if (Same(pe, se)) {
        p.insert(p.end(), s.rbegin() + 1, s.rend());
        return true;
    } else {
        return false;
    }
    p = std::move(joined);
    return true;
}

void MergeLevelPolylines(std::vector<ContourLine>& lines) {
    if (lines.size() < 2) return;
    for (size_t a = 0; a < lines.size(); ++a)
        for (size_t b = a + 1; b < lines.size();) {
            if (!JoinPolyline(lines[a], lines[b])) {
                ++b;
                continue;
            }
            lines.erase(lines.begin() + std::ptrdiff_t(b));
            // The polyline that followed the one joined comes directly after A.
            if (b < lines.size() && b != a + 1) {
                ContourLine moved = std::move(lines[b]);
                lines.erase(lines.begin() + std::ptrdiff_t(b));
                lines.insert(lines.begin() + std::ptrdiff_t(a + 1), std::move(moved));
            }
            b = a + 1;
        }
}

namespace {

// The smallest and largest corner of every cell, so that a level passes by the cells it cannot
// cross without looking at their edges.
struct CellRanges {
    int ny = 0;
    std::vector<double> lo, hi;  // cell (i, j) at (i - 1) * (ny - 1) + (j - 1)
    explicit CellRanges(const ContourGrid& g) : ny(int(g.y.size())) {
        const int nx = int(g.x.size());
        if (nx < 2 || ny < 2) return;
        lo.resize(size_t(nx - 1) * size_t(ny - 1));
        hi.resize(lo.size());
        for (int i = 1; i < nx; ++i)
            for (int j = 1; j < ny; ++j) {
                const double a = g.z[size_t(i)][size_t(j)], b = g.z[size_t(i)][size_t(j - 1)],
                             c = g.z[size_t(i - 1)][size_t(j - 1)], d = g.z[size_t(i - 1)][size_t(j)];
                const size_t k = At(i, j);
                lo[k] = std::min({a, b, c, d});
                hi[k] = std::max({a, b, c, d});
            }
    }
    size_t At(int i, int j) const { return size_t(i - 1) * size_t(ny - 1) + size_t(j - 1); }
    // No edge of the cell crosses v' = v - |v|·1e-6 and no corner equals v.
    bool Passes(int i, int j, double v, double vp) const {
        const size_t k = At(i, j);
        return (vp >= hi[k] && v > hi[k]) || (vp < lo[k] && v < lo[k]);
    }
};

bool TraceContourLevel(const ContourGrid& g, const CellRanges& ranges, double lo, double hi, double v, Level* out) {
    const int nx = int(g.x.size()), ny = int(g.y.size());
    if (v < lo || v > hi) return false;
    out->value = v;
    out->lines.clear();
    const double vp = v - std::fabs(v) * kRelativeLevelOffset;
    Pt pts[4];
    for (int i = nx - 1; i >= 1; --i)
        for (int j = ny - 1; j >= 1; --j) {
            if (ranges.Passes(i, j, v, vp)) continue;
            const int n = CellCrossings(g, i, j, v, pts);
            // A grid node that lies on the level is met by two edges of a cell: the piece
            // keeps it once, and a piece of one point is no line.
            ContourLine piece;
            for (int k = 0; k < n; ++k)
                if (piece.empty() || !Same(piece.back(), pts[k])) piece.push_back(pts[k]);
            if (piece.size() < 2) continue;
            bool joined = false;
            for (ContourLine& p : out->lines)
                if (JoinPolyline(p, piece)) {
                    joined = true;
                    break;
                }
            if (!joined) out->lines.push_back(piece);
        }
    MergeLevelPolylines(out->lines);
    return !out->lines.empty();
}

std::vector<Level> BuildContourLevels(const ContourGrid& g, int count, const double* offsets) {
    std::vector<Level> levels;
    if (g.x.empty() || g.y.empty() || count < 1 || !offsets) return levels;
    double lo = g.z[0][0], hi = g.z[0][0];
    for (const auto& row : g.z)
        for (double v : row) lo = std::min(lo, v), hi = std::max(hi, v);
    const CellRanges ranges(g);
    for (int k = 0; k < count; ++k) {
        Level l;
        if (TraceContourLevel(g, ranges, lo, hi, hi - offsets[k], &l)) levels.push_back(std::move(l));
    }
    return levels;
}

// The array a trace record keeps, made when the host left it out.
template <class T>
T* Ensure(T*& a, int n) {
    if (!a) a = static_cast<T*>(GetMem(unsigned(sizeof(T) * size_t(std::max(1, n)))));
    return a;
}

// A new trace from the host's allocator, at the end of the trace table.
TraceVector* NewContourTrace(GraphReport* r, int points) {
    const int before = r->traceCount;
    Lib().callbacks.allocContourTrace(r, points);
    if (r->traceCount == before && before < GRAPH_MAX_TRACES && r->traces[before]) r->traceCount = before + 1;
    return r->traceCount > before ? r->traces[r->traceCount - 1] : nullptr;
}

void FillContourTrace(GraphReport* r, TraceVector* t, const ContourSet* s, double level, const ContourLine& line) {
    const int n = int(line.size());
    t->pointCount = n;
    std::snprintf(t->name, sizeof t->name, "%s", s->name);
    std::snprintf(t->sweepText, sizeof t->sweepText, "%5.3e", level);
    std::snprintf(t->noteText, sizeof t->noteText, "%s", s->secondText);
    if (!Ensure(t->xValues, n) || !Ensure(t->yValues, n) || !Ensure(t->yValues2, n) || !Ensure(t->screenPoints, 2 * n))
        return;
    for (int p = 0; p < n; ++p) {
        if (IsPolar(r)) {
            const double rho = line[size_t(p)].x, a = line[size_t(p)].y * kDegree;
            t->xValues[p] = rho;
            t->yValues[p] = rho * std::cos(a);
            t->yValues2[p] = rho * std::sin(a);
        } else {
            t->xValues[p] = line[size_t(p)].x;
            t->yValues[p] = line[size_t(p)].y;
            t->yValues2[p] = 0;
        }
    }
    t->drawKind = 0;
    t->unitCode = s->unit;
    t->yAxis = s->yAxis;
    for (std::int32_t& seg : t->segments) seg = kNoSegment;
}

void FreeTraceHere(TraceVector* t) {
    if (Lib().callbacks.freeSingleTraceVector) {
        Lib().callbacks.freeSingleTraceVector(t);
        return;
    }
    // Without the host's routine the trace goes as every trace's memory goes, block by block.
    for (void* p : {static_cast<void*>(t->screenPoints), static_cast<void*>(t->xValues),
                    static_cast<void*>(t->xValues2), static_cast<void*>(t->yValues), static_cast<void*>(t->yValues2)})
        FreeMem(p);
    FreeMem(t);
}

// a := a followed by b, both of GetMem.
template <class T>
bool Append(T*& a, int na, const T* b, int nb) {
    if (!a) return true;
    T* joined = static_cast<T*>(GetMem(unsigned(sizeof(T) * size_t(std::max(1, na + nb)))));
    if (!joined) return false;
    std::memcpy(joined, a, sizeof(T) * size_t(na));
    if (b) std::memcpy(joined + na, b, sizeof(T) * size_t(nb));
    FreeMem(a);
    a = joined;
    return true;
}

}  // namespace

void MergeLevelTraces(GraphReport* r, int first) {
    for (int a = first; a < r->traceCount; ++a) {
        TraceVector* A = r->traces[a];
        if (!A) continue;
        bool merged = A->contourPieces > 0;
        for (int b = a + 1; b < r->traceCount;) {
            TraceVector* B = r->traces[b];
            if (!B || std::strcmp(B->sweepText, A->sweepText) != 0) {
                ++b;
                continue;
            }
            // The record holds the lengths of ten parts; a level of more lines keeps the rest
            // as traces of their own.
            if (merged && A->contourPieces >= kMaxParts) break;
            const int na = A->pointCount, nb = B->pointCount;
            if (!Append(A->xValues, na, B->xValues, nb) || !Append(A->yValues, na, B->yValues, nb) ||
                !Append(A->yValues2, na, B->yValues2, nb))
                return;
            if (!merged) {
                A->contourPieces = 1;
                A->contourPieceLengths[0] = na;
                merged = true;
            }
            A->contourPieceLengths[A->contourPieces++] = nb;
            A->pointCount = na + nb;
            FreeMem(A->screenPoints);
            A->screenPoints = static_cast<std::int32_t*>(GetMem(unsigned(sizeof(std::int32_t) * 2 * size_t(na + nb))));
            FreeTraceHere(B);
            for (int k = b; k + 1 < r->traceCount; ++k) r->traces[k] = r->traces[k + 1];
            r->traces[--r->traceCount] = nullptr;
        }
    }
}

int GetContourTracesOf(GraphReport* r, int index) {
    const int c0 = r->traceCount;
    int result = 1;
    ContourSet* s = index >= 0 && index < r->contourSetCount && r->contourSets ? r->contourSets[index] : nullptr;
    if (s) {
        ContourGrid g;
        if (!CopyGrid(s, &g) || !RepairContourGrid(g)) {
            ErrorBox("Invalid Data For Contour Plot");
            return 0;
        }
        const std::vector<Level> levels = BuildContourLevels(g, s->levelCount, s->levels);
        if (r->plotKind == kPlotRect || r->plotKind == kPlotPolar) {
            bool full = false;
            for (const Level& l : levels) {
                for (const ContourLine& line : l.lines) {
                    if (r->traceCount > 500) {
                        r->traceCount = GRAPH_MAX_TRACES;
                        ErrorBox("Maximum number of traces reached.");
                        full = true;
                        break;
                    }
                    if (!Lib().callbacks.allocContourTrace) {
                        result = 0;
                        full = true;
                        break;
                    }
                    TraceVector* t = NewContourTrace(r, int(line.size()));
                    if (!t) {
                        result = 0;
                        full = true;
                        break;
                    }
                    FillContourTrace(r, t, s, l.value, line);
                }
                if (full) break;
            }
        }
        r->creationTraceCount = r->traceCount;
    }
    MergeLevelTraces(r, c0);
    return result;
}

}  // namespace gw

using namespace gw;

BRV_C_API int GetContourTraces(GraphReport* r, int set) {
    return Guard(0, [&] { return ValidPointer(r) ? GetContourTracesOf(r, set) : 0; });
}

BRV_C_API int bIsContourPlot(const GraphReport* r) {
    return Guard(0, [&] { return r && r->contourSetCount > 0 ? 1 : 0; });
}
