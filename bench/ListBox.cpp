// Fills list boxes shown by the Qt backend (offscreen) with 1 000, 10 000 and 100 000 strings,
// 1000 at a time with the event loop run after each thousand, as a list that fills while the user
// watches: sorted ones, and lists of many selections in their own order (a report dialog's values
// of a sweep). For each size: the time per string of the whole fill and of its last
// thousand, the median of several fills of a new list box, and both over the time per string of
// 1 000 (flat means the list box does work per string that does not grow with the list), with
// the machine's load. Usage: bench_ListBox [largest size [fills]]
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "benchload.h"
#include "plat/app.h"
#include "plat/plat.h"

using namespace plat;

namespace {

constexpr int kBlock = 1000;

// Names as a parts list has them: mixed case, shared prefixes, in no order.
std::string Name(unsigned i) {
    static const char* const stems[] = {"Resistor", "capacitor", "Inductor", "TLine", "coupler", "Amplifier", "mixer"};
    unsigned h = i * 2654435761u;
    return std::string(stems[h % 7]) + "_" + std::to_string((h >> 8) % 100000) + "_" + std::to_string(i);
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The list sorts as a sorted list box sorts: without regard to case.
bool Sorted(HWND list) {
    const int n = int(SendMessage(list, LB_GETCOUNT, 0, 0));
    std::string prev;
    for (int i = 0; i < n; ++i) {
        std::string s(size_t(SendMessage(list, LB_GETTEXTLEN, WPARAM(i), 0)) + 1, '\0');
        SendMessage(list, LB_GETTEXT, WPARAM(i), LPARAM(s.data()));
        s.resize(s.size() - 1);
        for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (i && s < prev) return false;
        prev = s;
    }
    return true;
}

struct Fill {
    double perString = 0, lastThousand = 0;  // microseconds
    bool ok = false;
};

// One fill of a new list box of the style (LBS_SORT or LBS_EXTENDEDSEL) with the first `count` names.
Fill FillList(HWND top, const std::vector<std::string>& names, int count, DWORD style) {
    HWND list =
        CreateWindowEx(0, kListBoxClass, "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | style, 0, 0,
                       400, 600, top, nullptr, nullptr, nullptr);
    Fill f;
    if (!list) return f;
    PumpMessages();
    const auto start = std::chrono::steady_clock::now();
    double last = 0;
    for (int b = 0; b * kBlock < count; ++b) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = b * kBlock; i < std::min(count, (b + 1) * kBlock); ++i)
            SendMessage(list, LB_ADDSTRING, 0, LPARAM(names[size_t(i)].c_str()));
        PumpMessages();  // the widget shows what was added
        last = Seconds(std::chrono::steady_clock::now() - t0);
    }
    f.perString = Seconds(std::chrono::steady_clock::now() - start) * 1e6 / count;
    f.lastThousand = last * 1e6 / kBlock;
    f.ok = SendMessage(list, LB_GETCOUNT, 0, 0) == count && (!(style & LBS_SORT) || Sorted(list));
    DestroyWindow(list);
    PumpMessages();
    return f;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int largest = argc > 1 ? std::max(kBlock, std::atoi(argv[1])) : 100000;
    const int fills = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!InitGuiDefault()) {
        std::fprintf(stderr, "bench_ListBox: no GUI\n");
        return 1;
    }
    RegisterStandardControls();
    WNDCLASS wc;
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "BenchListHost";
    RegisterClass(wc);
    HWND top = CreateWindowEx(0, "BenchListHost", "List", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 600, nullptr,
                              nullptr, nullptr, nullptr);
    std::vector<std::string> names;
    for (int i = 0; i < largest; ++i) names.push_back(Name(unsigned(i)));
    // A first fill sets up what every later one finds ready (fonts, glyphs, the allocator's pools).
    (void)FillList(top, names, std::min(largest, 10 * kBlock), LBS_SORT);

    std::vector<int> sizes;
    for (int n = kBlock; n <= largest; n *= 10) sizes.push_back(n);
    bool ok = true;
    for (const DWORD style : {DWORD(LBS_SORT), DWORD(LBS_EXTENDEDSEL)}) {
        std::printf("%s\n", style == LBS_SORT ? "sorted" : "many selections, in their own order");
        std::printf("%8s %18s %22s %10s %14s\n", "strings", "us/string (fill)", "us/string (last 1000)", "/ 1000",
                    "last / 1000");
        double base = 0;
        for (int n : sizes) {
            std::vector<double> per, last;
            for (int k = 0; k < fills; ++k) {
                const Fill f = FillList(top, names, n, style);
                ok = ok && f.ok;
                per.push_back(f.perString);
                last.push_back(f.lastThousand);
            }
            const double p = Median(per), l = Median(last);
            if (base == 0) base = p;
            std::printf("%8d %18.2f %22.2f %10.2f %14.2f   (%s)\n", n, p, l, p / base, l / base, bench_load().c_str());
        }
    }
    std::printf("medians of %d fills each; %s\n", fills,
                ok ? "every list whole, the sorted ones sorted" : "A LIST WAS NOT WHOLE OR NOT SORTED");
    DestroyWindow(top);
    return ok ? 0 : 1;
}
