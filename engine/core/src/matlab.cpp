// MATLAB user models: registration from the model folder's headers and the call protocol over
// the MATLAB engine and matrix libraries (GNU Octave stands behind them, see standins/matlab).
//
// Three things differ from a literal reading, each because it lost or mixed up models: the
// folder is found without regard to the case of its name and its files are taken in the order of
// their names (a listing's own order decided which of two models of one name won); a name longer
// than the catalogue's eight characters is refused (two such names could meet in the catalogue);
// the folder given to the engine's path is quoted as the engine reads a text, so a quote in it
// cannot end the text. The function called is the file's own spelling of the model name, since
// the engine finds functions by file name with case.
#include "matlab.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "dataflow.h"
#include "element.h"
#include "eltcat.h"
#include "engarena.h"
#include "eqvars.h"
#include "hostmsg.h"
#include "matlabeng.h"
#include "nportfe.h"
#include "plat/module.h"
#include "plat/registry.h"
#include "probeout.h"
#include "sysmsg.h"
#include "sysmsglist.h"

// A hook that is null until set from elsewhere; first_call leaves out the substrate and metal
// arrays while it is null.
int32_t (*mat_element_data)(ElementRecord* e, double* out, int metal) = nullptr;

namespace {

// ---- Messages.

void report(int kind, const char* text) { sys_msglist_add(kind, text); }

// Formats into a fixed buffer, so a message longer than 511 characters is cut, not refused.
template <class A, class... B>
void report(int kind, const char* format, A a, B... rest) {
    char t[512];
    std::snprintf(t, sizeof t, format, a, rest...);
    sys_msglist_add(kind, t);
}

// ---- Text helpers.

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool equal_nocase(const std::string& a, const char* b) { return upper(a) == upper(b); }

// Allocated with malloc because mat_free_args releases the texts with free(); null without memory.
char* copy_text(const std::string& s) {
    char* p = static_cast<char*>(std::malloc(s.size() + 1));
    if (p) std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

// ---- The folder and its files.

std::string g_folder_text;

bool is_dir(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A folder that cannot be opened gives an empty list, the same as one without entries. The order
// is by byte value, so capitals come before small letters.
std::vector<std::string> sorted_entries(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d)) names.emplace_back(e->d_name);
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string join(const std::string& dir, const std::string& name) {
    return dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
}

// The model file of a catalogue name (".m" files compared without case), empty when none.
std::string model_function(const char* folder, const char* name8) {
    // dir points into the shared g_folder_text and stays valid only until mat_model_folder is
    // called again, which the loop below does not do.
    const char* dir = mat_model_folder(folder);
    std::string key = upper(name8);
    // Catalogue names are padded with blanks: "GAIN    " becomes "GAIN". For a name of blanks
    // alone the search gives npos, npos + 1 wraps to 0, and the key becomes empty.
    key.erase(key.find_last_not_of(' ') + 1);
    for (const std::string& n : sorted_entries(dir))
        if (n.size() > 2 && equal_nocase(n.substr(n.size() - 2), ".m") && upper(n.substr(0, n.size() - 2)) == key)
            return n.substr(0, n.size() - 2);
    // Without a matching file the upper-case catalogue name is returned and the call is built with
    // that.
    return key;
}

// ---- Header grammar.

bool parse_int(const char* s, int32_t* out) {
    // The whole text must be a number from 0 to 100000: an empty text, "12a" and "-1" are all
    // refused, and *out is then left as it was.
    char* end = nullptr;
    const long v = std::strtol(s, &end, 10);
    if (!*s || end == s || *end || v < 0 || v > 100000) return false;
    *out = static_cast<int32_t>(v);
    return true;
}

int argument_count(char** args) {
    int n = 0;
    while (args && args[n]) ++n;
    return n;
}

// The text of a line's header: its argument list when the line holds the keyword and brackets.
bool header_of(const std::string& line, std::string* kind, std::string* args) {
    // The header may follow code on the same line, since the search starts at the first percent
    // sign and not at the line's beginning.
    const size_t pct = line.find('%');
    if (pct == std::string::npos) return false;
    // The keyword is looked for in an upper-case copy of the same length, so that positions found
    // in the copy also hold in the line itself.
    std::vector<char> t(line.begin() + static_cast<long>(pct) + 1, line.end());
    t.push_back(0);
    mat_upper_unquoted(t.data());
    const std::string up = t.data();
    for (const char* key : {"FUNCTIONAL_MODEL", "ELECTRICAL_MODEL"}) {
        const size_t at = up.find(key);
        if (at == std::string::npos) continue;
        // Positions count from after the percent sign, hence the extra 1 below. In
        // "%FUNCTIONAL_MODEL(A,1)" pct is 0, open 16 and close 20, so the arguments are the 3
        // characters from 18 on: "A,1".
        const size_t open = up.find('(', at);
        const size_t close = open == std::string::npos ? open : up.find(')', open);
        if (close == std::string::npos) continue;
        *kind = key;
        // The arguments keep their own case: quoted texts are read as written.
        *args = line.substr(pct + 1 + open + 1, close - open - 1);
        return true;
    }
    return false;
}

// Reads a parameter list such as "G,R=50" that the outer split kept as one argument because of its
// quotes. With the quotes gone its commas separate, and it is split a second time. The array
// belongs to the descriptor even when false is returned, and mat_free_descriptor releases it.
bool read_parameters(MatModelDescriptor* d, char* text, const char* file) {
    mat_strip_quotes(text);
    char** items = mat_split_args(text);
    if (!items) return false;
    const int n = argument_count(items);
    // At least one element is asked for, because calloc may answer a size of zero with null, which
    // would look like a lack of memory.
    d->params = static_cast<MatParam*>(std::calloc(n > 0 ? n : 1, sizeof(MatParam)));
    bool ok = d->params != nullptr;
    for (int i = 0; ok && i < n; ++i) {
        MatParam& p = d->params[i];
        std::string item = items[i];
        const size_t eq = item.find('=');
        std::snprintf(p.name, sizeof p.name, "%s", upper(item.substr(0, eq)).c_str());
        // Code 1 is a parameter without a default, which registration marks as required; code 2
        // has a default in value.
        p.code = 1;
        if (eq != std::string::npos) {
            p.code = 2;
            // The extra character catches trailing text: "2.5" converts one item and passes,
            // "2.5x" converts two and is refused, and an empty text converts none.
            char extra = 0;
            if (std::sscanf(item.c_str() + eq + 1, "%lf%c", &p.value, &extra) != 1) {
                report(SYSMSG_KIND_ERROR, "Error(%s): Invalid default value %s.", file, item.c_str() + eq + 1);
                ok = false;
            }
        }
        d->nparams = i + 1;
    }
    mat_free_args(items);
    return ok;
}

// ExtractPortTypeInfo reports its own errors, so the callers only pass the failure on.
bool read_kinds(char* text, int count, int32_t** out) {
    mat_strip_quotes(text);
    *out = ExtractPortTypeInfo(text, count);
    return *out != nullptr;
}

// Reads the eight arguments in order: name, input count, input kinds, output count, output kinds,
// data need, domain, parameters. The caller has checked the number and taken the name. A false
// return leaves the descriptor partly filled, and the caller of mat_read_header must still free
// it.
bool functional_header(MatModelDescriptor* d, char** a, const char* file) {
    d->kind = MAT_KIND_FUNCTIONAL;
    if (!parse_int(a[1], &d->inputs)) {
        report(SYSMSG_KIND_ERROR, "Error(%s): Invalid input ports value %s.", file, a[1]);
        return false;
    }
    if (!read_kinds(a[2], d->inputs, &d->input_kinds)) return false;
    if (!parse_int(a[3], &d->outputs)) {
        report(SYSMSG_KIND_ERROR, "Error(%s): Invalid output ports value %s.", file, a[3]);
        return false;
    }
    if (!read_kinds(a[4], d->outputs, &d->output_kinds)) return false;
    if (std::strcmp(a[5], "DATA_REQ") == 0 || std::strcmp(a[5], "NO_DATA_REQ") == 0) {
        // Both accepted words differ in their first letter, so that letter decides.
        d->needs_data = a[5][0] == 'D';
    } else {
        report(SYSMSG_KIND_ERROR, "Error(%s): Expected DATA_REQ or NO_DATA_REQ for this argument:%s", file, a[5]);
        return false;
    }
    // The place in this table is the number stored in the descriptor, for instance 2 for TIME_DOM,
    // so the order must not change.
    const char* domains[] = {"NOT_APPLICABLE", "TF_DOM", "TIME_DOM", "FREQ_DOM", "SWEEP_DOM"};
    d->domain = -1;
    for (int k = 0; k < 5; ++k)
        if (std::strcmp(a[6], domains[k]) == 0) d->domain = k;
    if (d->domain < 0) {
        report(SYSMSG_KIND_ERROR, "Error(%s): Expected domain information for this argument:%s", file, a[6]);
        return false;
    }
    return mat_build_descriptor(d, a, 1, file) == 1;
}

// Reads the five arguments in order: name, ports, substrate need, noise matrix, parameters. The
// keywords are compared with case, since the arguments keep their own spelling.
bool electrical_header(MatModelDescriptor* d, char** a, const char* file) {
    d->kind = MAT_KIND_ELECTRICAL;
    if (!parse_int(a[1], &d->ports) || d->ports < 1 || d->ports > 20) {
        report(SYSMSG_KIND_ERROR, "Error(%s): Invalid number of ports value %s.", file, a[1]);
        return false;
    }
    if (std::strcmp(a[2], "SUBS_REQ") == 0 || std::strcmp(a[2], "SUBS_NOT_REQ") == 0) {
        d->needs_substrate = std::strcmp(a[2], "SUBS_REQ") == 0;
    } else {
        report(SYSMSG_KIND_ERROR, "Error(%s): Expected SUBS_REQ or SUBS_NOT_REQ for this argument:%s", file, a[2]);
        return false;
    }
    if (std::strcmp(a[3], "CALC_NOISE_MAT") == 0 || std::strcmp(a[3], "NO_NOISE_MAT") == 0) {
        d->noise_matrix = a[3][0] == 'C';
    } else {
        report(SYSMSG_KIND_ERROR, "Error(%s): Expected CALC_NOISE_MAT or NO_NOISE_MAT for this argument:%s", file,
               a[3]);
        return false;
    }
    return mat_build_descriptor(d, a, 1, file) == 1;
}

// ---- Binding.

struct EntryPoints {
    int (*engEvalString)(Engine*, const char*);
    Engine* (*engOpen)(const char*);
    int (*engClose)(Engine*);
    mxArray* (*engGetArray)(Engine*, const char*);
    // Null when the engine library does not offer it; Gotten then asks for the variables one by
    // one.
    int (*engGetArrays)(Engine*, int, const char* const*, mxArray**);  // optional
    int (*engPutArray)(Engine*, const mxArray*);
    int (*engOutputBuffer)(Engine*, char*, int);
    mxArray* (*mxCreateCellArray)(int, const int*);
    mxArray* (*mxCreateNumericArray)(int, const int*, mxClassID, mxComplexity);
    mxArray* (*mxCreateDoubleMatrix)(int, int, mxComplexity);
    void (*mxSetName)(mxArray*, const char*);
    void (*mxDestroyArray)(mxArray*);
    double* (*mxGetPi)(const mxArray*);
    double* (*mxGetPr)(const mxArray*);
    int (*mxIsComplex)(const mxArray*);
    int (*mxGetM)(const mxArray*);
    int (*mxGetN)(const mxArray*);
};

// The link to the engine, shared by all elements. It is built up in a fixed order: libraries
// loaded, entry points bound, engine opened, path set. It is taken down the other way round.
struct Binding {
    plat::HMODULE libs[5] = {};  // libut, libmx, libmi, libeng, libmat
    bool bound = false;
    EntryPoints fn{};
    Engine* engine = nullptr;
    bool open = false;
    // Above zero once the model folder is on the engine's path; ready then has nothing to do until
    // the engine is closed.
    int path_set = 0;
    std::string server;  // the server program the registry names
    // Shared arrays, from the opening of the engine to its close.
    mxArray* max_block = nullptr;
    mxArray* cnt = nullptr;
    mxArray* temp = nullptr;
    mxArray* rl = nullptr;
    mxArray* rs = nullptr;
    mxArray* freq = nullptr;
    bool globals_declared = false;
};
Binding g_mat;

// The order is relied on elsewhere: mat_bind_entry_points takes 1 and 3 for the matrix and engine
// functions, and mat_load_libraries lets only number 2 be missing.
const char* const kLibraries[5] = {"libut.dll", "libmx.dll", "libmi.dll", "libeng.dll", "libmat.dll"};

std::string default_value(const char* key) {
    plat::HKEY k = nullptr;
    if (plat::RegOpenKeyEx(plat::HKEY_CLASSES_ROOT, key, 0, plat::KEY_READ, &k) != plat::ERROR_SUCCESS) return {};
    char buf[261] = {};
    // One byte less than the buffer is offered, so the zero at its end survives and the value is
    // terminated even if it was stored without a terminator.
    plat::DWORD size = sizeof buf - 1, type = 0;
    const bool ok =
        plat::RegQueryValueEx(k, "", nullptr, &type, reinterpret_cast<plat::BYTE*>(buf), &size) == plat::ERROR_SUCCESS;
    plat::RegCloseKey(k);
    return ok && type == plat::REG_SZ ? std::string(buf) : std::string();
}

void release_libraries() {
    for (plat::HMODULE& m : g_mat.libs) {
        if (m) plat::FreeLibrary(m);
        m = nullptr;
    }
}

// The slot is written in either case, so a failed lookup leaves it null and not at an earlier
// address.
template <class F>
bool bind(plat::HMODULE m, const char* name, F** slot) {
    *slot = reinterpret_cast<F*>(plat::GetProcAddress(m, name));
    return *slot != nullptr;
}

// ---- Arrays.

mxArray* scalar(double v) {
    // The new array belongs to the caller, who gives it back through destroy; null when it could
    // not be made.
    mxArray* a = g_mat.fn.mxCreateDoubleMatrix(1, 1, mxREAL);
    if (a) g_mat.fn.mxGetPr(a)[0] = v;
    return a;
}

mxArray* row(const std::vector<double>& v) {
    mxArray* a = g_mat.fn.mxCreateDoubleMatrix(1, static_cast<int>(v.size()), mxREAL);
    if (a) std::copy(v.begin(), v.end(), g_mat.fn.mxGetPr(a));
    return a;
}

// Passing a null array is allowed and counts as a failure, so the result of scalar or row can be
// handed in directly. The caller keeps the array: the engine has its own copy in the workspace.
bool put(const char* name, mxArray* a) {
    if (!a) return false;
    g_mat.fn.mxSetName(a, name);
    return g_mat.fn.engPutArray(g_mat.engine, a) == 0;
}

// Takes the pointer by reference and clears it, so a second call does nothing. Once the libraries
// are unbound there is no function left to call, and only the pointer is dropped.
void destroy(mxArray*& a) {
    if (a && g_mat.bound) g_mat.fn.mxDestroyArray(a);
    a = nullptr;
}

// The engine's return code is not looked at; the step functions judge a call by the arrays that
// come back.
void eval(const std::string& text) { g_mat.fn.engEvalString(g_mat.engine, text.c_str()); }

mxArray* get(const char* name) { return g_mat.fn.engGetArray(g_mat.engine, name); }

// Variables of the workspace after a call, asked for at once: the call's puts, its evaluation and
// these reach the session as one exchange. Each array, or null; destroyed with the set.
class Gotten {
public:
    // The names are kept as pointers and must outlive the set; the callers pass literals.
    explicit Gotten(std::vector<const char*> names) : names_(std::move(names)), arrays_(names_.size(), nullptr) {
        const int n = static_cast<int>(names_.size());
        if (g_mat.fn.engGetArrays) {
            if (g_mat.fn.engGetArrays(g_mat.engine, n, names_.data(), arrays_.data()) != 0)
                std::fill(arrays_.begin(), arrays_.end(), nullptr);
            return;
        }
        for (int k = 0; k < n; ++k) arrays_[k] = get(names_[k]);
    }
    ~Gotten() {
        for (mxArray*& a : arrays_) destroy(a);
    }
    Gotten(const Gotten&) = delete;
    Gotten& operator=(const Gotten&) = delete;
    // Null both for a variable the workspace did not give and for a name that was not asked for.
    // The array still belongs to the set.
    mxArray* operator[](const char* name) const {
        for (size_t k = 0; k < names_.size(); ++k)
            if (std::strcmp(names_[k], name) == 0) return arrays_[k];
        return nullptr;
    }
    // The array, which the caller now owns.
    mxArray* take(const char* name) {
        // The slot becomes null, so the destructor skips the array it no longer owns.
        for (size_t k = 0; k < names_.size(); ++k)
            if (std::strcmp(names_[k], name) == 0) return std::exchange(arrays_[k], nullptr);
        return nullptr;
    }

private:
    std::vector<const char*> names_;
    std::vector<mxArray*> arrays_;
};

double first_value(mxArray* a, double missing) {
    // An empty matrix is treated like a missing one, because it has no element 0 to read.
    if (!a || g_mat.fn.mxGetM(a) * g_mat.fn.mxGetN(a) < 1) return missing;
    return g_mat.fn.mxGetPr(a)[0];
}

// Counts through the array in its storage order; a missing array or a place past its end reads as
// zero, so short rows from a model need no check at the callers.
double value_at(mxArray* a, int k) {
    return a && k < g_mat.fn.mxGetM(a) * g_mat.fn.mxGetN(a) ? g_mat.fn.mxGetPr(a)[k] : 0.0;
}

// The element's arrays from its first call to its release call.
struct Holder {
    // Kept in the element's block between calls. The state array is replaced after each successful
    // read back, while the parameter and status arrays live as long as the holder.
    mxArray* param = nullptr;
    mxArray* qstate = nullptr;
    mxArray* status = nullptr;
    mxArray* substrate = nullptr;
    mxArray* metal = nullptr;
    mxArray* source_samp = nullptr;
    char call[160] = {};
    int32_t nsub = 0, nmetal = 0;
    int64_t cursor = 0;  // a probe model's next value
};

// The holder was made by placement new in plain storage, so its destructor is called by hand and
// the storage freed separately. With the block null, a later call starts again as a first call.
void release_holder(ElementRecord* e) {
    auto* h = static_cast<Holder*>(e->block);
    if (!h) return;
    for (mxArray** a : {&h->param, &h->qstate, &h->status, &h->substrate, &h->metal, &h->source_samp}) destroy(*a);
    h->~Holder();
    std::free(h);
    e->block = nullptr;
}

// Returns false so that a caller can report and leave in one statement; in the step functions that
// false becomes 0, nothing produced.
bool fail(ElementRecord* e, int number) {
    SysReportMessage(number, e->line, SYSMSG_KIND_ERROR, nullptr, nullptr, nullptr);
    e->state |= ES_ERROR;
    return false;
}

// The libraries, the engine and the model path, as the first call after an opening needs them.
bool ready(ElementRecord* e) {
    // The short way for every call after the first, as the path is the last thing to be set.
    if (g_mat.path_set > 0) return true;
    // The order matters: binding looks up functions in the libraries that loading has just found,
    // and the short circuit skips it when loading fails.
    if (!g_mat.bound && !(mat_load_libraries() && mat_bind_entry_points())) return fail(e, EM_MATLAB_LIBRARY);
    if (!g_mat.open) {
        g_mat.engine = g_mat.fn.engOpen(nullptr);
        if (!g_mat.engine) return fail(e, EM_MATLAB_ENGINE);
        g_mat.open = true;
        // A new session knows nothing of the earlier global declarations, so the electrical step
        // has to send them again.
        g_mat.globals_declared = false;
    }
    std::string dir = mat_model_folder(e->model_path ? e->model_path : "");
    std::string quoted;
    // Each single quote is doubled, so a folder "it's" goes out as "it''s".
    for (char c : dir) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    eval("path(path,'" + quoted + "/');");
    ++g_mat.path_set;
    return true;
}

// Builds what stays the same over the element's life: its parameters, the state array to start
// from, and the text of the call. False means that one of the three arrays needed by each call
// could not be made.
bool first_call(ElementRecord* e, Holder* h) {
    const char* name8 = elt_catalog_name(e->cat_index);
    // The catalogue name is taken as exactly 8 characters, without relying on a terminator. The
    // temporary string lives until model_function has returned.
    const std::string function =
        model_function(e->model_path ? e->model_path : "", name8 ? std::string(name8, 8).c_str() : "");
    // A new matrix is filled with zeros, so the model finds the state [0 0] in its first call.
    h->qstate = g_mat.fn.mxCreateDoubleMatrix(1, 2, mxREAL);
    std::vector<double> values(e->values, e->values + e->nparams);
    // A probe model's NAME is the engine's own, not the model's.
    if ((e->flags & EF_PROBE) && !values.empty()) values.pop_back();
    // MatLab_Call sends PARAM each time, so a model without parameters gets a zero there although
    // its call text may not mention it.
    h->param = values.empty() ? scalar(0) : row(values);
    const bool functional = e->model_kind & MK_FUNCTIONAL;
    const bool params = !values.empty();
    const bool inputs = e->inputs > 0;
    const char* form = nullptr;
    if (!functional) {
        form = "[SIG_OUT, NOI_OUT, status_out] = %s(PARAM, FREQ, Status);";
        double data[20];
        // Asks for the substrate values first (0), then the metal values (1). A count of zero or
        // less leaves that array out.
        for (int metal = 0; metal < 2 && mat_element_data; ++metal) {
            const int n = mat_element_data(e, data, metal);
            if (n <= 0) continue;
            mxArray*& a = metal ? h->metal : h->substrate;
            // No more than the 20 values that data can hold are copied.
            a = row(std::vector<double>(data, data + (n > 20 ? 20 : n)));
            (metal ? h->nmetal : h->nsub) = n;
            const char* name = metal ? "METAL" : "SUBSTRATE";
            put(name, a);
            eval(std::string("global ") + name);
        }
    } else if (!inputs) {
        // The call names only what the element has: with inputs and parameters it is NAME(SIG_IN,
        // PARAM, QSTATE, Status), for a source without parameters NAME(QSTATE, Status).
        form = params ? "[SIG_OUT, QSTATE, status_out] = %s(PARAM, QSTATE, Status);"
                      : "[SIG_OUT, QSTATE, status_out] = %s(QSTATE, Status);";
        // A source can set this global to the number of samples it wants to write;
        // mat_functional_step checks that against the room in the first output.
        h->source_samp = scalar(0);
        put("SOURCE_SAMP", h->source_samp);
        eval("global SOURCE_SAMP");
    } else {
        form = params ? "[SIG_OUT, QSTATE, status_out] = %s(SIG_IN, PARAM, QSTATE, Status);"
                      : "[SIG_OUT, QSTATE, status_out] = %s(SIG_IN, QSTATE, Status);";
    }
    // The name has at most eight characters here, so the longest form fits well within the 160
    // bytes.
    std::snprintf(h->call, sizeof h->call, form, function.c_str());
    // Status 0 marks the first call to the model; MatLab_Call sets it to 2 for the later ones.
    h->status = scalar(0);
    return h->qstate && h->param && h->status;
}

// ---- The functional step's pieces.

bool put_rows(const char* const names[3], const std::vector<double> rows[3]) {
    bool ok = true;
    for (int k = 0; k < 3; ++k) {
        mxArray* a = row(rows[k]);
        // put stands before ok, so the remaining rows are still sent after one has failed.
        ok = put(names[k], a) && ok;
        destroy(a);
    }
    return ok;
}

void put_inputs(ElementRecord* e) {
    // The matrix is as long as the longest input and at least 1. Shorter and unconnected inputs
    // keep zeros at their end, and NS_IN tells the model how many samples count.
    int length = 1;
    for (int i = 0; i < e->inputs; ++i)
        if (DataflowWire* w = blk_in(e, i)) length = std::max(length, static_cast<int>(w->count));
    mxArray* sig = g_mat.fn.mxCreateDoubleMatrix(e->inputs, length, mxCOMPLEX);
    std::vector<double> ts(e->inputs), cf(e->inputs), ns(e->inputs);
    for (int i = 0; sig && i < e->inputs; ++i) {
        DataflowWire* w = blk_in(e, i);
        if (!w) continue;
        for (int s = 0; s < w->count; ++s) {
            const Cd v = wire_get(w, s);
            // MATLAB stores matrices by column, with one row per input here: with 2 inputs, sample
            // 3 of input 1 lies at 3 * 2 + 1 = 7.
            g_mat.fn.mxGetPr(sig)[s * e->inputs + i] = v.re;
            g_mat.fn.mxGetPi(sig)[s * e->inputs + i] = v.im;
        }
        ts[i] = w->ts;
        cf[i] = w->carrier;
        ns[i] = w->count;
    }
    put("SIG_IN", sig);
    destroy(sig);
    const char* names[3] = {"TS_IN", "CF_IN", "NS_IN"};
    const std::vector<double> rows[3] = {ts, cf, ns};
    put_rows(names, rows);
}

void put_outputs(ElementRecord* e) {
    // The carriers go out as zeros and are for the model to set; only the time steps and sample
    // counts come from the wires.
    std::vector<double> ts(e->outputs), cf(e->outputs), ns(e->outputs);
    for (int o = 0; o < e->outputs; ++o)
        if (DataflowWire* w = blk_out(e, o)) {
            ts[o] = w->ts;
            ns[o] = e->inputs == 0 ? static_cast<double>(w->produced) : w->count;
        }
    const char* names[3] = {"TS_OUT", "CF_OUT", "NS_OUT"};
    const std::vector<double> rows[3] = {ts, cf, ns};
    put_rows(names, rows);
}

// Unconnected inputs do not hold the end back, and an element without inputs counts as ended.
bool all_inputs_ended(ElementRecord* e) {
    for (int i = 0; i < e->inputs; ++i)
        if (DataflowWire* w = blk_in(e, i); w && !(w->flags & WF_END)) return false;
    return true;
}

// The values of SIG_OUT written as the element's probe data.
void write_probe(ElementRecord* e, Holder* h, mxArray* sig) {
    const DataflowWire* in = blk_in(e, 0);
    // The probe is registered once, at its first data, and clearing the flag keeps later calls
    // from adding it again.
    if (e->state & ST_PROBE_FIRST) {
        // The bit 16 << 3, which is 128, chooses between the value list and the wave list of the
        // current run.
        if (e->model_kind & (16u << 3))
            SysAddValueProbe(e, 0, 3);
        else
            SysAddWaveProbe(e, 0, 3);
        e->state &= ~ST_PROBE_FIRST;
    }
    const int n = g_mat.fn.mxGetM(sig) * g_mat.fn.mxGetN(sig);
    const bool complex = g_mat.fn.mxIsComplex(sig);
    // Complex values are laid out in pairs, real part first, so 3 complex samples become 6
    // numbers. The imaginary part is only fetched for a complex array, since a real one has none.
    std::vector<double> v;
    v.reserve(static_cast<size_t>(n) * (complex ? 2 : 1));
    for (int k = 0; k < n; ++k) {
        v.push_back(g_mat.fn.mxGetPr(sig)[k]);
        if (complex) v.push_back(g_mat.fn.mxGetPi(sig)[k]);
    }
    // The cursor in the holder carries the write position from one call to the next. Without a
    // connected input the time step and the carrier are given as 0.
    if (fm_write_probe(e->probe_number, complex ? 2 * n : n, v.data(), &h->cursor, in ? in->ts : 0,
                       in ? in->carrier : 0, complex ? WF_COMPLEX : WF_REAL))
        e->state |= ES_ERROR;
}

// Hands SIG_OUT out to the wires one output after another: with NS_OUT = [3 2], elements 0 to 2 go
// to output 0 and elements 3 and 4 to output 1. The result tells whether at least one wire got
// samples.
bool write_outputs(ElementRecord* e, mxArray* sig, mxArray* ns, mxArray* ts, mxArray* cf) {
    const int total = g_mat.fn.mxGetM(sig) * g_mat.fn.mxGetN(sig);
    const double* re = g_mat.fn.mxGetPr(sig);
    const double* im = g_mat.fn.mxGetPi(sig);
    int taken = 0;
    bool produced = false;
    for (int o = 0; o < e->outputs; ++o) {
        DataflowWire* w = blk_out(e, o);
        if (!w) continue;
        w->ts = value_at(ts, o);
        w->carrier = value_at(cf, o);
        int n = static_cast<int>(value_at(ns, o));
        // An output without samples takes nothing from SIG_OUT, so the next one continues at the
        // same element.
        if (n <= 0) continue;
        // An output gets its whole block or nothing: if the room is smaller than n, the loop ends
        // there.
        n = blk_output_space(e, o, n) < n ? 0 : n;
        if (n == 0) return produced;
        blk_reserve_output(e, o, n);
        if (!(e->state & ST_RESERVED)) return produced;
        for (int s = 0; s < n; ++s, ++taken) {
            // When NS_OUT promises more than SIG_OUT holds, the rest is filled with zeros. A real
            // array has no imaginary part, which then counts as 0.
            const Cd v = taken < total ? Cd{re[taken], im ? im[taken] : 0.0} : Cd{0, 0};
            wire_put(w, v);
        }
        produced = true;
    }
    return produced;
}

}  // namespace

// ---- Folder and registration.

const char* mat_model_folder(const char* folder) {
    // The text is cleared before folder is read, so folder must not be a pointer returned by an
    // earlier call. The result is shared and lasts until the next call; it is empty when no such
    // folder exists.
    g_folder_text.clear();
    const std::string base = folder ? folder : "";
    for (const std::string& n : sorted_entries(base))
        if (equal_nocase(n, "MATLAB") && is_dir(join(base, n))) {
            g_folder_text = join(base, n);
            break;
        }
    return g_folder_text.c_str();
}

// Goes through the model files in name order: reads each header into a descriptor, refuses names
// already in the catalogue, and adds the rest. Since names are checked against what earlier files
// added, the first file of a name wins.
void mat_register_models(const char* folder) {
    const std::string dir = mat_model_folder(folder);
    if (dir.empty()) return;
    for (const std::string& file : sorted_entries(dir)) {
        // Three characters are the least for a name in front of ".m".
        if (file.size() < 3 || !equal_nocase(file.substr(file.size() - 2), ".m")) continue;
        MatModelDescriptor d{};
        mat_clear_descriptor(&d);
        if (mat_read_header(&d, file.c_str(), join(dir, file).c_str())) {
            // Built-in names are tested first because they give an error, while a second user
            // model of one name only gives a warning.
            if (elt_catalog_is_known(d.name, 1)) {
                report(SYSMSG_KIND_ERROR,
                       "ERROR: The %s is a built-in model name. Please use a different name for your model.", d.name);
            } else if (elt_catalog_is_known(d.name, 0)) {
                report(SYSMSG_KIND_WARNING,
                       "WARNING: Multiple user defined models are named by %s. Only the first one has been registered "
                       "successfully.",
                       d.name);
            } else {
                // The names point into the descriptor's parameters, so the model must be added
                // before the descriptor is freed at the end of the loop.
                std::vector<const char*> names(d.nparams);
                std::vector<double> defaults(d.nparams);
                std::vector<int32_t> required(d.nparams);
                for (int i = 0; i < d.nparams; ++i) {
                    names[i] = d.params[i].name;
                    defaults[i] = d.params[i].value;
                    required[i] = d.params[i].code == 1;
                }
                EltUserModel m{};
                std::snprintf(m.name, sizeof m.name, "%.8s", d.name);
                const bool electrical = d.kind == MAT_KIND_ELECTRICAL;
                m.electrical = electrical;
                // An electrical model's first port becomes the input and the others outputs: 4
                // ports give 1 input and 3 outputs, a single port gives no output.
                m.inputs = electrical ? 1 : d.inputs;
                m.outputs = electrical ? d.ports - 1 : d.outputs;
                m.input_kinds = d.input_kinds;
                m.output_kinds = d.output_kinds;
                m.needs_data = d.needs_data;
                m.domain = d.domain;
                m.needs_substrate = d.needs_substrate;
                m.noise_matrix = d.noise_matrix;
                m.nparams = d.nparams;
                m.param_names = names.data();
                m.defaults = defaults.data();
                m.required = required.data();
                if (elt_catalog_add_user(folder, &m))
                    report(SYSMSG_KIND_SEVERITY, "The Matlab user model %s has been registered.", d.name);
            }
        }
        // Also reached after a failed header, whose descriptor may already own arrays.
        mat_free_descriptor(&d);
    }
}

// Reads up to the first line that holds a complete header and fills the descriptor from it.
// Returns 1 only when all arguments were accepted; whatever was allocated before a failure stays
// in the descriptor for the caller to free.
int mat_read_header(MatModelDescriptor* d, const char* file, const char* path) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return 0;
    char buf[262];
    std::string kind, args;
    bool found = false;
    // A line longer than 261 characters arrives in pieces and each is judged by itself, so the
    // percent sign, keyword and both brackets must lie in one piece.
    while (!found && std::fgets(buf, sizeof buf, f)) {
        std::string line = buf;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        found = header_of(line, &kind, &args);
    }
    std::fclose(f);
    // A file without a header is passed over without a message, so ordinary functions can lie in
    // the same folder.
    if (!found) return 0;
    char** a = mat_split_args(args.c_str());
    const int n = argument_count(a);
    int ok = 0;
    if (!a || n == 0) {
        report(SYSMSG_KIND_ERROR, "Error(%s): Invalid arguments for a Matlab user model.", file);
    } else {
        const bool functional = mat_is_functional(kind.c_str());
        // The numbers match the places that functional_header and electrical_header read without
        // further checks, up to a[7] and a[4].
        const int want = functional ? 8 : 5;
        if (n != want) {
            report(SYSMSG_KIND_ERROR, "Error(%s): Expected %d arguments, found %d.", file, want, n);
        } else {
            // The name may be quoted; the quotes go first so that they do not count towards its
            // length.
            mat_strip_quotes(a[0]);
            if (std::strlen(a[0]) > 8) {
                report(SYSMSG_KIND_ERROR, "Error(%s): The model name %s is longer than 8 characters.", file, a[0]);
            } else if (!*a[0]) {
                report(SYSMSG_KIND_ERROR, "Error(%s): Invalid arguments for a Matlab user model.", file);
            } else {
                std::snprintf(d->name, sizeof d->name, "%s", a[0]);
                ok = (functional ? functional_header(d, a, file) : electrical_header(d, a, file)) ? 1 : 0;
            }
        }
    }
    mat_free_args(a);
    return ok;
}

// Splits at commas outside quotes, drops blanks outside quotes and keeps the quotes: GAIN, 1,
// "r,c" gives GAIN, 1 and "r,c". The result ends with a null pointer and is released with
// mat_free_args.
char** mat_split_args(const char* text) {
    std::vector<std::string> items;
    std::string cur;
    bool quoted = false, any = false;
    for (const char* p = text ? text : ""; *p; ++p) {
        const char c = *p;
        if (c == '"') quoted = !quoted;
        if (!quoted && std::isspace(static_cast<unsigned char>(c))) continue;
        any = true;
        if (!quoted && c == ',') {
            items.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last item has no comma behind it. A text of blanks alone gives no item, while "A," gives
    // two, the second one empty.
    if (any) items.push_back(cur);
    auto** out = static_cast<char**>(std::calloc(items.size() + 1, sizeof(char*)));
    for (size_t i = 0; out && i < items.size(); ++i) out[i] = copy_text(items[i]);
    return out;
}

void mat_free_args(char** args) {
    for (int i = 0; args && args[i]; ++i) std::free(args[i]);
    std::free(args);
}

// Works in place, as the write position never passes the read position; a null text is left alone.
void mat_strip_quotes(char* text) {
    char* w = text;
    for (const char* r = text; r && *r; ++r)
        if (*r != '"') *w++ = *r;
    if (w) *w = 0;
}

// Changes letters in place and keeps the length, which header_of needs for its positions.
void mat_upper_unquoted(char* text) {
    bool quoted = false;
    for (char* p = text; p && *p; ++p) {
        if (*p == '"') quoted = !quoted;
        if (!quoted) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    }
}

// Turns a list of port kinds into numbers, 1 for r and 2 for c in either case: "r, C" with a count
// of 2 gives {1, 2}. The caller frees the array. Null means the list does not fit the count, holds
// another character, or memory ran out, each reported here.
int32_t* ExtractPortTypeInfo(const char* text, int count) {
    std::vector<std::string> fields;
    // An empty text means no fields, not one empty field, so that a model without ports on one
    // side passes with a count of 0.
    if (text && *text) {
        std::string cur;
        for (const char* p = text;; ++p) {
            if (*p == ',' || !*p) {
                fields.push_back(cur);
                cur.clear();
                // The terminator closes the last field just as a comma does, so the loop ends only
                // after that field is stored.
                if (!*p) break;
            } else if (!std::isspace(static_cast<unsigned char>(*p))) {
                cur += *p;
            }
        }
    }
    if (static_cast<int>(fields.size()) != count) {
        report(SYSMSG_KIND_ERROR,
               "ERROR: The number of fields (%d) is not equal to the number of ports (%d) in \"%s\".",
               static_cast<int>(fields.size()), count, text ? text : "");
        return nullptr;
    }
    auto* kinds = static_cast<int32_t*>(std::calloc(count > 0 ? count : 1, sizeof(int32_t)));
    if (!kinds) {
        report(SYSMSG_KIND_ERROR, "ERROR: A memory allocation error occurred (ExtractPortTypeInfo).");
        return nullptr;
    }
    for (int i = 0; i < count; ++i) {
        if (equal_nocase(fields[i], "r")) {
            kinds[i] = 1;
        } else if (equal_nocase(fields[i], "c")) {
            kinds[i] = 2;
        } else {
            report(SYSMSG_KIND_ERROR, "ERROR: An illegal character appears in the %d field of \"%s\".", i + 1, text);
            std::free(kinds);
            return nullptr;
        }
    }
    return kinds;
}

int mat_build_descriptor(MatModelDescriptor* d, char** args, int, const char* file) {
    // The parameter list is the last argument in both kinds of header, which lets them share this
    // function. An empty list gives a descriptor with no parameters.
    const int last = argument_count(args) - 1;
    d->width = 16;
    if (last < 1) return 0;
    return read_parameters(d, args[last], file) ? 1 : 0;
}

int mat_is_functional(const char* kind) { return kind && std::strncmp(upper(kind).c_str(), "FUNCTIONAL", 10) == 0; }
int mat_is_electrical(const char* kind) { return kind && std::strncmp(upper(kind).c_str(), "ELECTRICAL", 10) == 0; }

// Overwrites the pointers without freeing them, so it is meant for a descriptor that owns nothing;
// the kind -1 matches neither sort of model.
void mat_clear_descriptor(MatModelDescriptor* d) {
    *d = MatModelDescriptor{};
    d->kind = -1;
}

// Clearing after the release makes a second call harmless.
void mat_free_descriptor(MatModelDescriptor* d) {
    std::free(d->input_kinds);
    std::free(d->output_kinds);
    std::free(d->params);
    mat_clear_descriptor(d);
}

// ---- Finding and binding.

int mat_load_libraries() {
    // Follows the registry from the program name to its class identifier and from there to the
    // server's command line. Returns 0 as soon as a step is missing; no library has been loaded by
    // then.
    plat::HKEY k = nullptr;
    if (plat::RegOpenKeyEx(plat::HKEY_CLASSES_ROOT, "Matlab.Application", 0, plat::KEY_READ, &k) != plat::ERROR_SUCCESS)
        return 0;
    plat::RegCloseKey(k);
    const std::string clsid = default_value("Matlab.Application\\CLSID").substr(0, 64);
    if (clsid.empty()) return 0;
    std::string server = default_value(("CLSID\\" + clsid + "\\LocalServer32").c_str());
    const size_t cut = server.find("/Automation");
    if (cut == std::string::npos) return 0;
    // Keeps only the program: "matlab /Automation" loses the switch here and the blank before it
    // on the next line.
    server.erase(cut);
    server.erase(server.find_last_not_of(" \t") + 1);
    // The libraries come from the suite's library folder; the server beside them must be there,
    // or nothing could answer them.
    struct stat st {};
    if (server.empty() || ::stat(server.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !(st.st_mode & S_IXUSR)) return 0;
    for (int i = 0; i < 5; ++i) {
        g_mat.libs[i] = plat::LoadLibrary(kLibraries[i]);
        // Only libmi.dll may be missing. For another one, the libraries loaded so far are
        // released, so that a failure leaves none behind.
        if (!g_mat.libs[i] && i != 2) {
            release_libraries();
            return 0;
        }
    }
    g_mat.server = server;
    return 1;
}

int mat_bind_entry_points() {
    plat::HMODULE eng = g_mat.libs[3], mx = g_mat.libs[1];
    EntryPoints& f = g_mat.fn;
    const bool ok = bind(eng, "engEvalString", &f.engEvalString) && bind(eng, "engOpen", &f.engOpen) &&
                    bind(eng, "engClose", &f.engClose) && bind(eng, "engGetArray", &f.engGetArray) &&
                    bind(eng, "engPutArray", &f.engPutArray) && bind(eng, "engOutputBuffer", &f.engOutputBuffer) &&
                    bind(mx, "mxCreateCellArray", &f.mxCreateCellArray) &&
                    bind(mx, "mxCreateNumericArray", &f.mxCreateNumericArray) &&
                    bind(mx, "mxCreateDoubleMatrix", &f.mxCreateDoubleMatrix) && bind(mx, "mxSetName", &f.mxSetName) &&
                    bind(mx, "mxDestroyArray", &f.mxDestroyArray) && bind(mx, "mxGetPi", &f.mxGetPi) &&
                    bind(mx, "mxGetPr", &f.mxGetPr) && bind(mx, "mxIsComplex", &f.mxIsComplex) &&
                    bind(mx, "mxGetM", &f.mxGetM) && bind(mx, "mxGetN", &f.mxGetN);
    if (!ok) {
        // The lookups stop at the first missing name, with earlier slots already filled. They are
        // cleared so that none points into a released library.
        g_mat.fn = EntryPoints{};
        release_libraries();
        return 0;
    }
    // Several variables in one exchange, where the engine library offers it.
    (void)bind(eng, "engGetArrays", &f.engGetArrays);
    g_mat.bound = true;
    return 1;
}

// ---- The call.

void MatLab_Call(ElementRecord* e) {
    if (!e) return;
    // The release call comes before the engine is looked at, so that finishing an element does not
    // open one.
    if (e->state & ES_FINISHED) {
        release_holder(e);
        return;
    }
    if (!ready(e)) return;
    auto* h = static_cast<Holder*>(e->block);
    if (!h) {
        void* room = eng_calloc(1, sizeof(Holder));
        if (!room) return (void)fail(e, EM_OUT_OF_MEMORY);
        h = new (room) Holder;
        // The block is stored before first_call, so arrays made by a failed first call are
        // released with the element.
        e->block = h;
        if (!first_call(e, h)) return (void)fail(e, EM_OUT_OF_MEMORY);
    } else {
        // The status array is made with 0 in first_call and holds 2 in each later call, which lets
        // the model tell its first call from the others.
        g_mat.fn.mxGetPr(h->status)[0] = 2;
    }
    // All elements share one workspace and these names, so each call has to send its own values
    // again; QSTATE is what the element's last call returned.
    put("Status", h->status);
    put("PARAM", h->param);
    put("QSTATE", h->qstate);
    const int did = (e->model_kind & MK_FUNCTIONAL) ? mat_functional_step(e) : mat_electrical_step(e);
    if (did) e->state |= ST_PRODUCED;
}

int mat_functional_step(ElementRecord* e) {
    auto* h = static_cast<Holder*>(e->block);
    // Made once per opening of the engine; mat_close_engine destroys them, so a new session gets
    // them again.
    if (!g_mat.max_block) {
        g_mat.max_block = scalar(eq_var(EQ_MAX_BLOCK_SIZE));
        g_mat.cnt = scalar(0);
        put("MAX_BLOCK", g_mat.max_block);
        put("CNT", g_mat.cnt);
    }
    // The globals declared and the call made in one evaluation.
    std::string call = "global";
    if (e->inputs > 0) {
        put_inputs(e);
        call += " TS_IN CF_IN NS_IN";
    }
    if (e->outputs > 0) {
        put_outputs(e);
        call += " TS_OUT CF_OUT NS_OUT";
    }
    eval(call + " MAX_BLOCK CNT; " + h->call);
    // What the steps below may look at, asked for together.
    const bool source = (e->flags & EF_SOURCE) && e->inputs == 0;
    std::vector<const char*> names = {"QSTATE", "status_out"};
    if (source) names.push_back("SOURCE_SAMP");
    // Places 0 to 2 belong to the inputs and 3 to 5 to the outputs; the code below relies on these
    // places in back[1], back[3], back[4] and back[5].
    const char* const back_names[6] = {"TS_IN", "NS_IN", "CF_IN", "NS_OUT", "TS_OUT", "CF_OUT"};
    for (int k = 0; k < 6; ++k)
        if ((k < 3 && e->inputs > 0) || (k >= 3 && e->outputs > 0)) names.push_back(back_names[k]);
    names.push_back("SIG_OUT");
    Gotten got(names);
    // Taken out of the set because it becomes the element's state for the next call. The old array
    // is destroyed only when a new one has come.
    mxArray* q = got.take("QSTATE");
    if (!q) return fail(e, EM_MATLAB_NULL);
    destroy(h->qstate);
    h->qstate = q;
    // A missing status counts as 0, success. 1 reports a failed calculation, 2 that the model has
    // no output now, and other values a wrong parameter.
    const double status = first_value(got["status_out"], 0);
    if (status == 1) return fail(e, EM_MATLAB_CALCULATION);
    if (status == 2) {
        // While an input may still deliver, the element only waits. Once all inputs have ended, or
        // when there are none, it ends too and passes the end on to its output wires.
        if (e->inputs > 0 && !all_inputs_ended(e)) {
            e->state |= ST_WAITING;
        } else {
            e->state |= ST_ENDED;
            for (int o = 0; o < e->outputs; ++o)
                if (DataflowWire* w = blk_out(e, o)) w->flags |= WF_END;
        }
        return 0;
    }
    if (status != 0) return fail(e, EM_MATLAB_PARAMETER);
    if (source) {
        const double want = first_value(got["SOURCE_SAMP"], 0);
        // The source's samples are written only if the first output has room for the number asked
        // for; a negative number counts as 0.
        if (e->outputs > 0 && blk_output_space(e, 0, static_cast<int64_t>(want > 0 ? want : 0)) == 0) return 0;
    }
    mxArray* back[6] = {};
    for (int k = 0; k < 6; ++k) {
        if ((k < 3 && e->inputs == 0) || (k >= 3 && e->outputs == 0)) continue;
        back[k] = got[back_names[k]];
        if (!back[k]) return fail(e, EM_MATLAB_NULL);
    }
    for (int i = 0; i < e->inputs; ++i) {
        DataflowWire* w = blk_in(e, i);
        // The model answers in NS_IN how many samples are left: with 100 on the wire and 40
        // returned, the count becomes 40. A number below 0 or above the present count is ignored.
        const int left = static_cast<int>(value_at(back[1], i));
        if (w && left != w->count && left >= 0 && left <= w->count) w->count = left;
    }
    int produced = 0;
    if (mxArray* sig = got["SIG_OUT"]) {
        // An element with outputs fills its wires; one without is a probe, and its values go to
        // the results.
        if (e->outputs > 0)
            produced = write_outputs(e, sig, back[3], back[4], back[5]) ? 1 : 0;
        else
            write_probe(e, h, sig), produced = 1;
    }
    return produced;
}

int mat_electrical_step(ElementRecord* e) {
    auto* h = static_cast<Holder*>(e->block);
    // The temperature and the two resistances are read from the variable table once per opening of
    // the engine, unlike the frequency, which is sent with each call.
    if (!g_mat.temp) {
        g_mat.temp = scalar(eq_var(EQ_TEMP));
        g_mat.rl = scalar(eq_var(EQ_RL));
        g_mat.rs = scalar(eq_var(EQ_RS));
        put("MARROWEL_T", g_mat.temp);
        put("MARROWEL_RL", g_mat.rl);
        put("MARROWEL_RS", g_mat.rs);
    }
    if (!g_mat.globals_declared) {
        eval("global MARROWEL_T MARROWEL_RL MARROWEL_RS");
        g_mat.globals_declared = true;
    }
    const double f = std::fabs(eq_var(EQ_FREQ));
    destroy(g_mat.freq);
    // The model sees a positive frequency of at least 1: -5e9 is passed as 5e9 and 0 as 1.
    g_mat.freq = scalar(f < 1.0 ? 1.0 : f);
    put("FREQ", g_mat.freq);
    eval(h->call);
    Gotten got({"status_out", "QSTATE", "SIG_OUT", "NOI_OUT"});
    const double status = first_value(got["status_out"], 0);
    // The error is marked, but the step goes on and still fills the matrices, with representation
    // 0.
    if (status == 1) fail(e, EM_MATLAB_CALCULATION);
    const int n = e->nodes;
    // Cleared first, because fill writes only as much as the model returned; the remaining entries
    // stay zero.
    std::memset(e->response, 0, sizeof(Cd) * n * n);
    std::memset(e->noise, 0, sizeof(Cd) * n * n);
    static const int kRepr[7] = {NPK_Y, 0, NPK_S, NPK_Z, NPK_ABCD, 6, 5};
    // The status also names the kind of matrix returned: 0 is Y, 2 is S, 3 is Z and 4 is ABCD.
    // Fractions, numbers outside 0 to 6 and NaN become -1, so that the table is not read out of
    // range.
    const int code = status >= 0 && status <= 6 && status == std::floor(status) ? static_cast<int>(status) : -1;
    int rep = code >= 0 && code != 1 ? kRepr[code] : 0;
    if (code < 0 || code == 1) {
        if (code < 0) fail(e, EM_MATLAB_PARAMETER);
        rep = 0;
    }
    mxArray* q = got.take("QSTATE");
    mxArray* sig = got["SIG_OUT"];
    mxArray* noi = got["NOI_OUT"];
    if (!q || !sig) {
        // q was taken out of the set, so the set no longer frees it.
        destroy(q);
        e->repr = 0;
        return fail(e, EM_MATLAB_NULL);
    }
    destroy(h->qstate);
    h->qstate = q;
    // Turns MATLAB's order by column into rows: for a 2 by 2 matrix, row 0 column 1 is read at 1 *
    // 2 + 0 = 2 and written at 0 * 2 + 1 = 1. Rows and columns beyond either size are left out.
    auto fill = [&](mxArray* a, Cd* out) {
        const int m = g_mat.fn.mxGetM(a), cols = g_mat.fn.mxGetN(a);
        const double* re = g_mat.fn.mxGetPr(a);
        const double* im = g_mat.fn.mxGetPi(a);
        for (int r = 0; r < n && r < m; ++r)
            for (int c = 0; c < n && c < cols; ++c) out[r * n + c] = {re[c * m + r], im ? im[c * m + r] : 0.0};
    };
    fill(sig, e->response);
    // Without a noise matrix of its own the element's noise is made from its response.
    const bool own_noise = noi && e->reserved == 1;
    if (own_noise) fill(noi, e->noise);
    // The low byte holds the representation of the response, the next byte that of the noise:
    // status 5 gives 0x606 with a noise matrix and 0x006 without.
    e->repr = (rep & 0xFF) | ((own_noise ? rep : 0) << 8);
    return 1;
}

// ---- Release.

int32_t mat_close_engine() {
    if (!g_mat.open) return 0;
    // Destroyed and set to null so that the steps make and send them again after the next opening.
    for (mxArray** a : {&g_mat.max_block, &g_mat.cnt, &g_mat.temp, &g_mat.rl, &g_mat.rs, &g_mat.freq}) destroy(*a);
    const int r = g_mat.fn.engClose(g_mat.engine);
    g_mat.engine = nullptr;
    g_mat.open = false;
    // Makes ready go through the opening and the path again at the next call.
    g_mat.path_set = 0;
    return r;
}

int32_t mat_free_libraries() {
    // The engine is closed first, as closing needs functions from the libraries released on the
    // next line.
    if (g_mat.open) mat_close_engine();
    release_libraries();
    g_mat.fn = EntryPoints{};
    g_mat.bound = false;
    g_mat.path_set = 0;
    return 0;
}
