// Adds 10 000 strings to a sorted list box shown by the Qt backend (offscreen), 1000 at a time
// with the event loop run after each thousand, as a list that fills while the user watches,
// and prints the time per string of each thousand. Flat means the list box does work per
// string that does not grow with the list. Usage: bench_ListBox [strings]
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "plat/app.h"
#include "plat/plat.h"

using namespace plat;

namespace {

// Names as a parts list has them: mixed case, shared prefixes, in no order.
std::string Name(unsigned i) {
    static const char* const stems[] = {"Resistor", "capacitor", "Inductor", "TLine", "coupler", "Amplifier", "mixer"};
    unsigned h = i * 2654435761u;
    return std::string(stems[h % 7]) + "_" + std::to_string((h >> 8) % 100000) + "_" + std::to_string(i);
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
    const int total = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 10000;
    const int block = 1000;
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
    HWND list =
        CreateWindowEx(0, kListBoxClass, "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_SORT | LBS_NOTIFY, 0,
                       0, 400, 600, top, nullptr, nullptr, nullptr);
    if (!list) return 1;
    std::vector<std::string> names;
    for (int i = 0; i < total; ++i) names.push_back(Name(unsigned(i)));
    // The first string and the first pass of the loop set up what every later one finds ready.
    SendMessage(list, LB_ADDSTRING, 0, LPARAM("warm-up"));
    PumpMessages();
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    PumpMessages();

    std::vector<double> perString;
    const auto start = std::chrono::steady_clock::now();
    for (int b = 0; b * block < total; ++b) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = b * block; i < std::min(total, (b + 1) * block); ++i)
            SendMessage(list, LB_ADDSTRING, 0, LPARAM(names[size_t(i)].c_str()));
        PumpMessages();  // the widget shows what was added
        perString.push_back(Seconds(std::chrono::steady_clock::now() - t0) * 1e6 / block);
    }
    const double all = Seconds(std::chrono::steady_clock::now() - start);
    const double fastest = *std::min_element(perString.begin(), perString.end());
    std::printf("strings   us/string (this thousand)   ratio to the fastest thousand\n");
    for (size_t b = 0; b < perString.size(); ++b)
        std::printf("%7d   %10.2f                  %6.2f\n", int(b + 1) * block, perString[b], perString[b] / fastest);
    const double worst = perString.back() / fastest;
    // The list is sorted as a sorted list box sorts: without regard to case.
    bool sorted = true;
    const int n = int(SendMessage(list, LB_GETCOUNT, 0, 0));
    std::string prev;
    for (int i = 0; i < n && sorted; ++i) {
        std::string s(size_t(SendMessage(list, LB_GETTEXTLEN, WPARAM(i), 0)) + 1, '\0');
        SendMessage(list, LB_GETTEXT, WPARAM(i), LPARAM(s.data()));
        s.resize(s.size() - 1);
        for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (i && s < prev) sorted = false;
        prev = s;
    }
    std::printf("%d strings in %.3f s (%.2f us each); the last thousand %.2f times the fastest; %s\n", n, all,
                all * 1e6 / n, worst, sorted ? "sorted" : "NOT SORTED");
    DestroyWindow(top);
    return n == total && sorted ? 0 : 1;
}
