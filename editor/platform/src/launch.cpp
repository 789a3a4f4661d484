// Programs the editor starts, the printer jobs of its plot commands and the help file. A program gets an
// argument vector, never a shell, so blanks and quotes in names reach it as they stand.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "edio.h"
#include "edstring.h"
#include "plat/print.h"
#include "plat/process.h"

using namespace plat;

namespace {

// Starts external programs, runs print jobs and routes help requests. Both launch functions share
// one path that builds an argument vector; they differ in who closes the process. The print
// functions share one dialog record and one printer canvas, so only one job can be open at a time:
// io_print_start fills both, and io_print_end ends the job and clears the context. Help becomes a
// message to the main window.
const char* const kKnownTools[] = {"sch2yq", "yq2sch", "sch2wz", "wz2sch", "sch2hxpi", "versiq"};

// Case is ignored, but the whole string has to match, so a tool given with a folder in front is
// not recognised.
bool known_tool(const char* program) {
    for (const char* t : kKnownTools)
        if (string_cmpi(t, program) == 0) return true;
    return false;
}

struct PrintData {
    bool made = false;
    PRINTDLG dialog;
};
PrintData g_print;
HelpWindowHooks g_help;

Canvas g_printer{};

PRINTDLG& print_data() {
    // Set up on first use and then kept, so what a dialog leaves in the record is there for the
    // next one until io_printer_free drops it.
    if (!g_print.made) {
        g_print.dialog = PRINTDLG{};
        g_print.made = true;
    }
    return g_print.dialog;
}

}  // namespace

bool io_start_program(Canvas* canvas, const char* program, const char* arguments, int window_flag,
                      ProcessInfo* started) {
    *started = ProcessInfo{};
    if (!program || !*program) return false;
    std::vector<std::string> argv{program};
    if (window_flag == 1 || known_tool(program)) {
        const auto handle = reinterpret_cast<std::uintptr_t>(canvas ? canvas->window : nullptr);
        // The handle is written in decimal: a window of value 4660 gives -h4660, and no canvas
        // gives -h0.
        argv.push_back("-h" + std::to_string(static_cast<unsigned>(handle)));
    }
    for (const std::string& w : SplitCommandLine(arguments ? arguments : "")) argv.push_back(w);
    return StartProcess(argv, started);
}

int io_run_program(Canvas* canvas, const char* program, const char* arguments, int, int window_flag) {
    ProcessInfo p;
    if (!io_start_program(canvas, program, arguments, window_flag, &p)) return 1;
    CloseProcess(&p);
    return 0;
}

Canvas* io_print_start(Canvas* canvas, const char* document) {
    PRINTDLG& pd = print_data();
    pd.hwndOwner = canvas ? canvas->window : nullptr;
    pd.Flags = PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION | PD_USEDEVMODECOPIES;
    pd.hDC = nullptr;
    // Cancelling returns the caller's own canvas, so a caller tells three results apart: its own
    // canvas, null for a failed start, or the printer's canvas.
    if (!PrintDlg(&pd) || !pd.hDC) return canvas;
    g_printer = Canvas{};
    g_printer.dc = pd.hDC;
    g_printer.width = GetDeviceCaps(pd.hDC, HORZRES);
    g_printer.height = GetDeviceCaps(pd.hDC, VERTRES);
    DOCINFO di;
    di.lpszDocName = document;
    if (StartDoc(pd.hDC, &di) <= 0 || StartPage(pd.hDC) <= 0) {
        // The reason is read from the context, so this has to come before DeleteDC.
        const std::string why = PrintFailure(pd.hDC);
        io_set_printer_reason(why.empty() ? "Could not start print job : reason unknown" : why.c_str());
        DeleteDC(pd.hDC);
        pd.hDC = nullptr;
        return nullptr;
    }
    return &g_printer;
}

int io_print_end(Canvas* printer) {
    if (!printer || !printer->dc) return 0;
    int ok = 1;
    // A page that fails to end aborts the job, and EndDoc is then not called; the cleanup below
    // runs either way.
    if (EndPage(printer->dc) <= 0) {
        const std::string why = PrintFailure(printer->dc);
        io_set_printer_reason(why.empty() ? "General error." : why.c_str());
        AbortDoc(printer->dc);
        ok = 0;
    } else if (EndDoc(printer->dc) <= 0) {
        io_set_printer_reason("General error.");
        ok = 0;
    }
    io_release_canvas_objects(printer);
    DeleteDC(printer->dc);
    printer->dc = nullptr;
    print_data().hDC = nullptr;
    return ok;
}

int io_print_setup(Canvas* canvas) {
    PRINTDLG& pd = print_data();
    pd.hwndOwner = canvas ? canvas->window : nullptr;
    pd.Flags = PD_PRINTSETUP;
    pd.hDC = nullptr;
    return PrintDlg(&pd) ? 1 : 0;
}

void io_printer_free() { g_print = PrintData{}; }

void io_set_help_windows(const HelpWindowHooks& hooks) { g_help = hooks; }

void io_register_help_window(int index, const void* window) {
    if (g_help.set) g_help.set(index, window);
}

void io_dialog_help(const void* window) { io_help(IO_HELP_CONTEXT, g_help.context ? g_help.context(window) : 0); }

int io_help(int kind, int) {
    // One help file serves every context and keyword: the suite's, which the shell shows.
    if (kind != IO_HELP_QUIT) io_send_frame_message(WM_SHELL_CONTEXT_HELP, 0, nullptr);
    return 1;
}
