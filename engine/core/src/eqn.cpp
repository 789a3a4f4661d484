/*
 * Turns bracketed equations into numbers and remembers which variables each result depends on.
 * eq_store_equation normalises the text and keeps it under a number; equation_value then scans its
 * words, records a reference for each variable that can change, and has the text compiled to
 * postfix code and run by eq_eval. References are grouped by owner in g_lists. Two indexes find a
 * list by owner and the owners by target, and because the first holds positions in g_lists, it
 * must be renewed whenever lists move.
 */
#include "eqn.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "enghooks.h"
#include "flatmap.h"
#include "eqsweep.h"
#include "eqvars.h"
#include "netread.h"
#include "sysmsg.h"

namespace {

// Fields of eight characters, blank-padded, with no separator: TRIANGLE and SAWTOOTH fill theirs,
// so the names touch. Field i starts at 8 * i and must describe entry i of kFunctions, so a new
// function goes to the same place in both; TRIANGLE is field 18, at offset 144.
const char kFunctionNames[] =
    "ABS     SQRT    SQR     SIN     COS     TAN     ASIN    ACOS    ATAN    SINH    COSH    TANH    EXP     LN      "
    "LOG     SQUARE  PULSE   PASS    TRIANGLESAWTOOTHSYMBOL  CONSTELL";

// Folds t into one period of length p. Truncation rounds toward zero, so a negative t needs one
// period more: with p = 10, t = 23 gives 3, and t = -3 gives k = -1 and a rest of 7.
double period_rest(double p, double t) {
    double k = std::trunc(t / p);
    if (t < 0) k -= 1;
    return t - k * p;
}

// fmod keeps the sign of k, so -1 yields -1; comparing with 0 instead of 1 makes negative odd
// numbers count too.
bool odd(double k) { return std::fmod(k, 2.0) != 0; }

// These functions read their arguments from a[0] upward in the order written in the equation; a
// points into the evaluation stack of eq_eval, which stores the result over a[0].
double f_abs(const double* a) { return std::fabs(a[0]); }
double f_sqrt(const double* a) { return std::sqrt(a[0]); }
double f_sqr(const double* a) { return a[0] * a[0]; }
double f_sin(const double* a) { return std::sin(a[0]); }
double f_cos(const double* a) { return std::cos(a[0]); }
double f_tan(const double* a) { return std::tan(a[0]); }
double f_asin(const double* a) { return std::asin(a[0]); }
double f_acos(const double* a) { return std::acos(a[0]); }
double f_atan(const double* a) { return std::atan(a[0]); }
double f_sinh(const double* a) { return std::sinh(a[0]); }
double f_cosh(const double* a) { return std::cosh(a[0]); }
double f_tanh(const double* a) { return std::tanh(a[0]); }
double f_exp(const double* a) { return std::exp(a[0]); }
// LN is the natural logarithm and LOG the one to base 10.
double f_ln(const double* a) { return std::log(a[0]); }
double f_log(const double* a) { return std::log10(a[0]); }
// a[0] is the period and a[1] the point. Half periods are counted and odd ones give -1: with
// period 10, the point 7 lies in half period 1 and gives -1, and -3 lies in half period -1 and
// gives -1 too.
double f_square(const double* a) {
    double k = std::trunc(a[1] / (a[0] / 2.0));
    if (a[1] < 0) k -= 1;
    return odd(k) ? -1.0 : 1.0;
}
// a[0] is the period, a[1] the width in percent of it and a[2] the point: with period 10 and width
// 25 the result is 1 while the rest is below 2.5.
double f_pulse(const double* a) { return period_rest(a[0], a[2]) < a[0] * a[1] * 0.01 ? 1.0 : 0.0; }
// Both bounds belong to the band: PASS(1, 5, 5) is 1.
double f_pass(const double* a) { return (a[0] <= a[2] && a[2] <= a[1]) ? 1.0 : 0.0; }
// Rises from 0 to 1 over the first half period and falls back over the second: with period 10,
// both 2.5 and 7.5 give 0.5.
double f_triangle(const double* a) {
    double r = period_rest(a[0], a[1]), h = a[0] / 2.0;
    return r <= h ? r / h : 2.0 - r / h;
}
double f_sawtooth(const double* a) { return period_rest(a[0], a[1]) / a[0]; }
// Alternates between 1 and -1 for successive stretches of length a[0]: with length 2, the point 3
// lies in stretch 1 and gives -1.
double f_symbol(const double* a) { return odd(std::trunc(a[1] / a[0])) ? -1.0 : 1.0; }

// argc serves twice: the compiler parses that many arguments, and eq_eval takes that many values
// off its stack. The two must agree or the stack goes out of step.
struct Function {
    int argc;
    double (*fn)(const double*);
};

const Function kFunctions[EQ_NUM_FUNCTIONS] = {
    {1, f_abs},      {1, f_sqrt},     {1, f_sqr},    {1, f_sin},    {1, f_cos},   {1, f_tan},
    {1, f_asin},     {1, f_acos},     {1, f_atan},   {1, f_sinh},   {1, f_cosh},  {1, f_tanh},
    {1, f_exp},      {1, f_ln},       {1, f_log},    {2, f_square}, {3, f_pulse}, {3, f_pass},
    {2, f_triangle}, {2, f_sawtooth}, {3, f_symbol}, {2, f_symbol},
};

bool g_functions_built = false;

// An equation's number is its position here. Equations are only appended or all cleared together,
// so the numbers kept in references stay right until eq_free_equations.
std::vector<std::string> g_equations;

// The references of one owner: the first in place (most owners hold one), more in an array
// that doubles. Growing throws std::bad_alloc as a vector's would.
class References {
public:
    References() = default;
    References(References&& o) noexcept { take(o); }
    References& operator=(References&& o) noexcept {
        if (this != &o) {
            release();
            take(o);
        }
        return *this;
    }
    References(const References&) = delete;
    References& operator=(const References&) = delete;
    ~References() { release(); }

    bool empty() const { return size_ == 0; }
    size_t size() const { return size_; }
    VariableReference& operator[](size_t i) { return data()[i]; }
    VariableReference* begin() { return data(); }
    VariableReference* end() { return data() + size_; }
    const VariableReference* begin() const { return data(); }
    const VariableReference* end() const { return data() + size_; }
    void push_back(const VariableReference& r) {
        const VariableReference copy = r;  // r may lie in the array that is replaced
        if (size_ == capacity_) {
            auto* grown = static_cast<VariableReference*>(::operator new(2 * capacity_ * sizeof(VariableReference)));
            // The elements are copied before the old array is deleted, and as raw bytes, so
            // VariableReference must stay trivially copyable. The first growth goes from the one
            // in-place element to an array of 2, then 4, 8 and so on.
            std::memcpy(grown, data(), size_ * sizeof(VariableReference));
            if (heap_) ::operator delete(heap_);
            heap_ = grown;
            capacity_ *= 2;
        }
        data()[size_++] = copy;
    }
    void resize(size_t n) { size_ = n; }  // only ever shorter
    void clear() { size_ = 0; }
    // Gives the array back only when nothing is left; a list that still holds references keeps its
    // room.
    void shrink_to_fit() {
        if (size_ == 0) release();
    }

private:
    // Once an array exists it holds the elements, even if the list is later cut to one; first_
    // counts only while heap_ is null.
    VariableReference* data() { return heap_ ? heap_ : &first_; }
    const VariableReference* data() const { return heap_ ? heap_ : &first_; }
    // The capacity returns to 1, not 0, because first_ is a usable place and push_back grows by
    // doubling, which would never leave 0.
    void release() {
        if (heap_) ::operator delete(heap_);
        heap_ = nullptr;
        size_ = 0;
        capacity_ = 1;
    }
    // Takes over o's array, or its in-place element through first_, and leaves o empty but usable.
    // It does not free what this object held, so assignment calls release first.
    void take(References& o) {
        first_ = o.first_;
        heap_ = o.heap_;
        size_ = o.size_;
        capacity_ = o.capacity_;
        o.heap_ = nullptr;
        o.size_ = 0;
        o.capacity_ = 1;
    }
    VariableReference first_{};
    VariableReference* heap_ = nullptr;
    size_t size_ = 0, capacity_ = 1;
};

struct ReferenceList {
    void* owner;
    References refs;
};
// The lists in order of creation; emptied lists are removed lazily, so that freeing one system
// costs what its own references cost. Two indexes keep reading and freeing linear: the list of
// each owner, and for each target the owners whose lists hold a reference to it (nearly always
// one: the target's own system; twins of nested-system copies add the original's).
std::vector<ReferenceList> g_lists;
FlatMap g_owner_list;           // owner -> list position (the list without owner apart)
size_t g_free_list = SIZE_MAX;  // position of the list without owner
FlatMap g_target_owner;         // target -> first owner
std::unordered_multimap<const void*, const void*> g_more_owners;  // further owners of a target
// How many lists in g_lists hold no reference. Code that empties or refills a list must keep this
// in step, since compact_lists does nothing while it is 0.
size_t g_empty_lists = 0;

// Records that a list of owner holds target, once per pair, so that for_each_owner visits an owner
// a single time. When the target is already known, insert hands back the stored first owner; only
// a different owner goes to g_more_owners. Null targets, which belong to variable equations, are
// not indexed.
void note_target(const void* target, const void* owner) {
    if (!target) return;
    uint64_t* first = nullptr;
    if (g_target_owner.insert(flat_key(target), flat_key(owner), &first)) return;
    if (*first == flat_key(owner)) return;
    auto range = g_more_owners.equal_range(target);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == owner) return;
    g_more_owners.emplace(target, owner);
}

// Calls f for the first owner and then for the further ones. f must not change either target index
// during the walk, so callers that need to do so gather the owners in a vector first.
template <class F>
void for_each_owner(const void* target, F&& f) {
    if (uint64_t* first = g_target_owner.find(flat_key(target))) {
        f(reinterpret_cast<const void*>(*first));
        auto range = g_more_owners.equal_range(target);
        for (auto it = range.first; it != range.second; ++it) f(it->second);
    }
}

void forget_target(const void* target) {
    g_target_owner.erase(flat_key(target));
    g_more_owners.erase(target);
}

// Renews the owner positions after lists have moved within g_lists; the target indexes name
// owners, not positions, and stay as they are.
void index_positions() {
    g_owner_list.reset();
    g_free_list = SIZE_MAX;
    for (size_t i = 0; i < g_lists.size(); ++i) {
        if (g_lists[i].owner)
            g_owner_list.insert(flat_key(g_lists[i].owner), i);
        else
            g_free_list = i;
    }
}

// Derives both indexes and the count of empty lists from g_lists alone, at the cost of visiting
// every reference. It serves changes that may touch any list, as in drop_refs.
void rebuild_indexes() {
    index_positions();
    g_target_owner.clear();
    g_more_owners.clear();
    g_empty_lists = 0;
    for (const ReferenceList& l : g_lists) {
        if (l.refs.empty()) ++g_empty_lists;
        for (const VariableReference& r : l.refs) note_target(r.target, l.owner);
    }
}

// Closes the gaps while keeping the order: of A, an emptied B and C, C moves to position 1 and the
// size becomes 2. Positions and pointers into g_lists taken earlier are no longer good afterwards.
void compact_lists() {
    if (g_empty_lists == 0) return;
    size_t w = 0;
    for (size_t i = 0; i < g_lists.size(); ++i)
        if (!g_lists[i].refs.empty()) {
            if (w != i) g_lists[w] = std::move(g_lists[i]);
            ++w;
        }
    g_lists.resize(w);
    index_positions();
    g_empty_lists = 0;
}

// The list without owner has its own position variable, so a null owner is not looked up in the
// map. The pointer holds only until g_lists grows or is compacted.
ReferenceList* list_of(const void* owner) {
    if (!owner) return g_free_list == SIZE_MAX ? nullptr : &g_lists[g_free_list];
    uint64_t* i = g_owner_list.find(flat_key(owner));
    return i ? &g_lists[*i] : nullptr;
}

// Neighbouring characters that make an equation invalid, looked for after square and curly
// brackets have become round ones. The pair ** is left out because it means a power, and (-
// because a sign may open a bracket: 2*(-3) passes where 2*-3 does not.
const char* const kBadPairs[] = {"()", "(*", "(/", "*-", "*+", "*/", "*)", "/*", "/-", "/+", "//",
                                 "/)", "++", "+/", "+)", "+*", "+-", "-+", "-/", "-)", "-*"};

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_name_char(char c) { return is_letter(c) || is_digit(c) || c == '_'; }

// Makes the form that variable and function names are compared in: cut or blank-padded to 8
// characters, upper case, without a terminator. Thus sin becomes SIN and five blanks.
void make_key(const char* s, int n, char key[8]) {
    for (int i = 0; i < 8; ++i) {
        char c = i < n ? s[i] : ' ';
        key[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
}

// ---- compiler ----

struct Compiler {
    // A recursive-descent parser that writes postfix code while it reads: expression calls term,
    // term calls power, power calls factor, and each writes its operator after its operands. (1 +
    // 2*3) becomes the code CCC*+ with the pool 1, 2, 3. On entry to a level the current token is
    // the first one not yet used, and on return the one after what the level took.
    const char* pos;
    int* line;
    CompiledEquation* out;
    bool failed = false;
    // Follows how many values eq_eval will have on its stack at this point of the code, and the
    // highest number reached.
    int depth = 0, max_depth = 0;
    const char* start;

    // The kind of the current token decides which member describes it: op for OP, value for NUM,
    // tok and toklen for NAME.
    enum Kind { END, OP, NUM, NAME, BAD };
    Kind kind = END;
    char op = 0;
    double value = 0;
    const char* tok = nullptr;
    int toklen = 0;

    // Only the first error is reported; after that failed makes the levels return, so one mistake
    // does not bring a chain of messages.
    void fail(int number, const char* s1) {
        if (!failed) SysReportParseMessage(number, SYSMSG_KIND_ERROR, s1, nullptr, nullptr);
        failed = true;
    }

    void limit() {
        std::string text(start, std::strlen(start) > 200 ? 200 : std::strlen(start));
        fail(EM_INVALID_EQUATION, text.c_str());
    }

    void next() {
        for (;;) {
            while (*pos == ' ' || *pos == '\t') ++pos;
            // A line break ends the equation unless the next text, past blanks and empty lines,
            // starts with +. That + only marks the continuation and is not an operator, so the
            // following line needs another one to add. The caller's line count advances only when
            // the continuation is taken; otherwise pos stays at the break.
            if (*pos == '\n' || *pos == '\r') {
                const char* q = pos;
                int lines = 0;
                while (*q == ' ' || *q == '\t' || *q == '\n' || *q == '\r') lines += *q++ == '\n';
                if (*q == '+') {
                    pos = q + 1;
                    *line += lines;
                    continue;
                }
                kind = END;
                return;
            }
            break;
        }
        tok = pos;
        char c = *pos;
        // The end is not stepped over, so a further call gives END again. The test for 0 must come
        // before strchr, which also finds a string's terminator and would report an operator.
        if (c == 0 || c == ';') {
            kind = END;
            return;
        }
        if (std::strchr("()*+,-/^", c)) {
            kind = OP;
            op = c;
            ++pos;
            return;
        }
        if (is_digit(c) || c == '.') {
            int n = eq_scan_ereal(pos, 0, &value);
            if (n <= 0) n = 1;
            pos += n;
            kind = NUM;
            return;
        }
        if (is_letter(c) || c == '_') {
            int n = 0;
            while (is_name_char(pos[n])) ++n;
            toklen = n;
            pos += n;
            kind = NAME;
            return;
        }
        // Any other character starts an unknown word, cut to 99 characters for the message. The
        // kind BAD tells factor that the error has been reported.
        int n = 0;
        char word[100];
        while (pos[n] && pos[n] != ' ' && pos[n] != '\t' && pos[n] != '\n' && n < 99) {
            word[n] = pos[n];
            ++n;
        }
        word[n] = 0;
        fail(EM_EXPR_UNKNOWN, word);
        kind = BAD;
    }

    // Called with the net change in stack values, 1 for an operand and -1 for a binary operator.
    // Refusing code that would pass EQ_MAX_STACK here is what lets eq_eval run without checking
    // its array.
    void push(int d) {
        depth += d;
        if (depth > max_depth) max_depth = depth;
        if (max_depth > EQ_MAX_STACK) limit();
    }

    void emit(char c) {
        if (out->ncode >= EQ_MAX_CODE) return limit();
        out->code[out->ncode++] = c;
        out->code[out->ncode] = 0;
    }

    // A variable's index goes into the same pool as the constants, as a double. eq_eval takes pool
    // entries strictly in order, so each C or V in the code must have exactly one.
    void emit_pool(char c, double v) {
        if (out->npool >= EQ_MAX_POOL) return limit();
        out->pool[out->npool++] = v;
        emit(c);
        push(1);
    }

    // A minus is not accepted directly after an operator: 2 * -3 is reported, while 2 * (-3) goes
    // through factor's bracket case.
    bool operand_follows(char opc) {
        if (kind == NUM || kind == NAME || (kind == OP && op == '(')) return true;
        char s[2] = {opc, 0};
        fail(EM_MISSING_AFTER, s);
        return false;
    }

    // One level of left-associative operators over the next level's operands.
    void binary_level(const char* ops, void (Compiler::*operand)()) {
        (this->*operand)();
        // The operator is written as soon as its right operand is done, which makes the level
        // left-associative: 8 - 3 - 2 becomes CC-C- and gives 3.
        while (!failed && kind == OP && std::strchr(ops, op)) {
            char o = op;
            next();
            if (!operand_follows(o)) return;
            (this->*operand)();
            emit(o);
            push(-1);
        }
    }

    void expression() { binary_level("+-", &Compiler::term); }
    void term() { binary_level("*/", &Compiler::power); }

    // Takes at most one ^ and leaves a second one to the caller, which does not accept it as an
    // operator; a chain of powers needs brackets.
    void power() {
        factor();
        if (!failed && kind == OP && op == '^') {
            next();
            if (!operand_follows('^')) return;
            factor();
            emit('^');
            push(-1);
        }
    }

    void factor() {
        if (failed) return;
        if (kind == NUM) {
            emit_pool('C', value);
            next();
            return;
        }
        if (kind == OP && op == '(') {
            next();
            expression();
            if (failed) return;
            if (!(kind == OP && op == ')')) return fail(EM_EXPR_PARENTHESIS, nullptr);
            next();
            return;
        }
        // The sign applies to the next factor only and so binds tighter than ^: (-2^2) becomes
        // CMC^ and gives 4.
        if (kind == OP && op == '-') {
            next();
            factor();
            emit('M');
            return;
        }
        if (kind == NAME) {
            std::string name(tok, toklen > 31 ? 31 : toklen);
            char key[8];
            make_key(tok, toklen, key);
            // Variables are looked up before functions, so a variable with a function's name hides
            // that function.
            int idx = eq_find_key(key);
            if (idx >= 0) {
                emit_pool('V', idx);
                next();
                return;
            }
            int f = eq_find_function(key);
            if (f < 0) return fail(EM_UNKNOWN_NAME, name.c_str());
            next();
            if (!(kind == OP && op == '(')) return fail(EM_FUNCTION_NO_PARENTHESES, name.c_str());
            next();
            int argc = kFunctions[f].argc;
            for (int i = 0; i < argc && !failed; ++i) {
                expression();
                if (failed) return;
                // The function's argument count decides the message: a missing comma before the
                // last argument means too few parameters, and anything but a closing bracket after
                // the last means too many.
                if (i < argc - 1) {
                    if (!(kind == OP && op == ',')) return fail(EM_FUNCTION_FEW_PARAMETERS, name.c_str());
                    next();
                }
            }
            if (failed) return;
            if (!(kind == OP && op == ')')) return fail(EM_FUNCTION_MANY_PARAMETERS, name.c_str());
            next();
            if (out->ncalls >= EQ_MAX_CALLS) return limit();
            // Function numbers stand in calls in the order of the F codes, as constants do in the
            // pool. The net stack change is one result less argc arguments, so -2 for PULSE.
            out->calls[out->ncalls++] = f;
            emit('F');
            push(1 - argc);
            return;
        }
        if (kind != BAD) fail(EM_EXPR_MISSING, nullptr);
    }
};

// ---- splitting an equation into words for its references ----

enum class Mode { Variable, Parameter, Carrier };

// What the word scan found. The counts tell equation_value whether the text is a plain number or
// has to be compiled.
struct SplitResult {
    int vars = 0, funcs = 0, nums = 0;
    double last_number = 0;
    int last_unit = 0;
    bool stopped = false;  // an unknown word ended a parameter equation
};

SplitResult split_words(const char* eq, int number, Mode mode, int expected, int self, void* owner, void* target,
                        int param) {
    SplitResult r;
    // Walks the stored text word by word, without regard to structure, to collect references and
    // counts. A word is tried as a variable, then as a function, then as a number; only what fits
    // none of these is reported as undefined.
    const auto& svc = eng_element_services();
    const char* p = eq;
    const char* seps = " \t+-*/()^";
    while (*p) {
        while (*p && std::strchr(seps, *p)) ++p;
        if (!*p) break;
        int n = 0;
        while (p[n] && !std::strchr(seps, p[n])) ++n;
        std::string word(p, n);
        p += n;
        char key[8];
        make_key(word.c_str(), n, key);
        int idx = eq_find_key(key);
        if (idx >= 0) {
            ++r.vars;
            // Keys below EQ_IDX_FREQ are constants. They still count in vars, so the equation is
            // compiled, but they leave no reference.
            int var = idx - EQ_IDX_FREQ;
            if (var < 0) continue;  // a constant: nothing to follow
            char name[9];
            std::memcpy(name, key, 8);
            name[8] = 0;
            // A variable whose own equation names it is reported as undefined, since it would need
            // its value before having one.
            if (mode == Mode::Variable && var == self) {
                SysReportParseMessage(EM_UNDEFINED_VARIABLE, SYSMSG_KIND_ERROR, name, nullptr, nullptr);
            } else if (mode != Mode::Carrier && eq_db_mark(var) != 0 &&
                       (mode == Mode::Variable ||
                        (svc.is_sparam_magnitude && svc.is_sparam_magnitude(target, param)))) {
                SysReportParseMessage(EM_EQUATION_DB, SYSMSG_KIND_ERROR, eq, name, nullptr);
            } else {
                eq_add_reference(owner, target, param, var, number);
                // A variable beyond EQ_RL that has a slot bit is also noted in the element's sweep
                // mask, through the service if it is set.
                if (mode == Mode::Parameter && var > EQ_RL) {
                    uint32_t bit = eq_slot_bit_of(var);
                    if (bit && svc.add_sweep_mask) svc.add_sweep_mask(owner, target, bit);
                }
            }
            continue;
        }
        if (eq_find_function(key) >= 0) {
            ++r.funcs;
            continue;
        }
        double v = 0;
        if (eq_scan_ereal(word.c_str(), mode == Mode::Parameter ? expected : 0, &v) > 0) {
            ++r.nums;
            r.last_number = v;
            r.last_unit = eq_last_unit();
            continue;
        }
        if (word[0] == ';' || word[0] == '!') break;
        char name[9];
        std::memcpy(name, key, 8);
        name[8] = 0;
        SysReportParseMessage(EM_UNDEFINED_VARIABLE, SYSMSG_KIND_ERROR, name, nullptr, nullptr);
        // A variable's equation is scanned to its end, so further unknown words are reported too.
        // In the other modes the scan stops at the first one and equation_value clears *write, so
        // the caller's value stays as it was.
        if (mode != Mode::Variable) {
            r.stopped = true;
            break;
        }
    }
    return r;
}

// Finds a d directly followed by a b anywhere in the text, in either case, also inside a name.
bool has_db_text(const char* s) {
    for (; s[0] && s[1]; ++s)
        if ((s[0] == 'd' || s[0] == 'D') && (s[1] == 'b' || s[1] == 'B')) return true;
    return false;
}

// The value of an equation value: stores it, records its references and computes it.
// Returns the characters consumed; *write is false when no value may be written.
int equation_value(const char* text, Mode mode, int expected, int self, void* owner, void* target, int param,
                   double* value, int* unit, bool* write) {
    // The steps below report errors only through this global count, so comparing it with its value
    // on entry shows whether one of them failed.
    const int e0 = eng_parse_errors;
    int consumed = 0;
    int number = eq_store_equation(text, &consumed);
    *write = true;
    *value = 1.0;
    *unit = 0;
    // The text does not start with a bracket. Returning 0 characters tells the caller to try
    // another form.
    if (number < 0) return 0;
    const char* eq = eq_equation_text(number);
    SplitResult r;
    if (mode == Mode::Variable && (std::strncmp(eq, "(NULL)", 6) == 0 || std::strncmp(eq, "(null)", 6) == 0)) {
        char name[9];
        std::memcpy(name, eq_key(self + EQ_IDX_FREQ), 8);
        name[8] = 0;
        SysReportParseMessage(EM_VARIABLE_NOT_SPECIFIED, SYSMSG_KIND_ERROR, name, nullptr, nullptr);
    } else if (eng_parse_errors == e0) {
        r = split_words(eq, number, mode, expected, self, owner, target, param);
    }
    *unit = r.last_unit;
    if (r.stopped) {
        *write = false;
        return consumed;
    }
    // After an error *value is still 1.0 and *write still true, so the callers go on with 1.0 and
    // the parser moves past the equation.
    if (eng_parse_errors != e0) return consumed;
    // Names, or more than one number, mean there is something to compute, as in (2*3). A text with
    // one number and no minus takes its value straight from the scan without compiling.
    if (r.vars > 0 || r.funcs > 0 || r.nums > 1) {
        // A dB unit has no place within arithmetic: it is reported and the last number scanned is
        // used.
        if (has_db_text(eq)) {
            SysReportParseMessage(EM_INVALID_EQUATION, SYSMSG_KIND_ERROR, eq, nullptr, nullptr);
            *value = r.last_number;
        } else if (mode == Mode::Carrier && (r.vars > 0 || r.funcs > 0)) {
            *value = 1.0;  // the variables bring the real value when they are applied
        } else {
            *value = eq_evaluate_stored(number);
        }
    } else if (r.nums == 1) {
        // The word scan drops signs: (-5) is evaluated, so that it is -5.
        *value = std::strchr(eq, '-') ? eq_evaluate_stored(number) : r.last_number;
    } else {
        SysReportParseMessage(EM_INVALID_EQUATION, SYSMSG_KIND_ERROR, eq, nullptr, nullptr);  // no word at all
    }
    return consumed;
}

// Cuts only upward, at 2e38, which still fits a single-precision float; negative values pass
// unchanged.
double limit_value(double v) { return v >= 2e38 ? 2e38 : v; }

}  // namespace

// ---------------------------------------------------------------------------------------------

void eq_build_functions() { g_functions_built = true; }
void eq_free_functions() { g_functions_built = false; }

// key8 must come in the form make_key gives, upper case and padded to 8, because the bytes are
// compared as they are.
int eq_find_function(const char key8[8]) {
    for (int i = 0; i < EQ_NUM_FUNCTIONS; ++i)
        if (std::memcmp(kFunctionNames + 8 * i, key8, 8) == 0) return i;
    return -1;
}

// Copies the text from the opening bracket to the one that closes it, rewrites it and returns its
// number, or -1 when no bracket opens it. An equation with a reported error is stored and numbered
// all the same, so callers must watch eng_parse_errors.
int eq_store_equation(const char* text, int* consumed) {
    if (consumed) *consumed = 0;
    if (!text) return -1;
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    if (*p != '(' && *p != '[' && *p != '{') return -1;
    std::string eq;
    const char* q = p;
    int depth = 0;
    for (;;) {
        char c = *q;
        if (c == 0) {
            SysReportParseMessage(EM_INVALID_EQUATION, SYSMSG_KIND_ERROR, p, nullptr, nullptr);
            break;
        }
        // These characters cannot stand within an equation, so a missing closing bracket ends here
        // instead of swallowing the next statement. q stays on the character, which is therefore
        // not consumed.
        if (c == ';' || c == '=' || c == '\n') {
            SysReportParseMessage(EM_INVALID_EQUATION, SYSMSG_KIND_ERROR, eq.c_str(), nullptr, nullptr);
            break;
        }
        // The three kinds of bracket are counted together and stored as round ones, so the later
        // steps know only one kind.
        if (c == '(' || c == '[' || c == '{') {
            ++depth;
            c = '(';
        } else if (c == ')' || c == ']' || c == '}') {
            --depth;
            c = ')';
        }
        eq += c;
        ++q;
        if (depth == 0) break;
    }
    // Counted from text, not from p, so leading blanks are included and the caller can advance by
    // this number directly.
    if (consumed) *consumed = static_cast<int>(q - text);
    for (const char* pair : kBadPairs)
        if (eq.find(pair) != std::string::npos) {
            SysReportParseMessage(EM_INVALID_EQUATION, SYSMSG_KIND_ERROR, eq.c_str(), nullptr, nullptr);
            break;
        }
    std::string out;
    out.reserve(eq.size() * 2);
    for (size_t i = 0; i < eq.size(); ++i) {
        char c = eq[i];
        // The power sign ** becomes a single ^; both stars are skipped, so neither is taken for a
        // multiplication.
        if (c == '*' && i + 1 < eq.size() && eq[i + 1] == '*') {
            out += '^';
            ++i;
            continue;
        }
        // The sign of a number's exponent stays with its number.
        bool exponent_sign = (c == '+' || c == '-') && i >= 2 && (eq[i - 1] == 'e' || eq[i - 1] == 'E') &&
                             (is_digit(eq[i - 2]) || eq[i - 2] == '.');
        // Operators get blanks on both sides: (2**3+1e-3) is stored as (2^3 + 1e-3), where the
        // minus of the exponent stays in place.
        if ((c == '*' || c == '/' || c == '+' || c == '-') && !exponent_sign) {
            out += ' ';
            out += c;
            out += ' ';
        } else {
            out += c;
        }
    }
    g_equations.push_back(std::move(out));
    return static_cast<int>(g_equations.size()) - 1;
}

// The pointer belongs to the stored string and must not be kept over another eq_store_equation,
// since a growing vector may move its strings.
const char* eq_equation_text(int number) {
    if (number < 0 || number >= static_cast<int>(g_equations.size())) return nullptr;
    return g_equations[number].c_str();
}

int eq_equation_count() { return static_cast<int>(g_equations.size()); }

// Compiles one expression from *pos and returns code to be freed with eq_free_code, or null after
// an error. *pos is advanced in both cases, and by one token beyond the expression unless that was
// the end, because the parser reads one token ahead.
CompiledEquation* eq_compile(const char** pos, int* line) {
    const int e0 = eng_parse_errors;
    auto* code = static_cast<CompiledEquation*>(eng_calloc(1, sizeof(CompiledEquation)));
    if (!code) return nullptr;
    int dummy = 0;
    // The values follow the order of the members of Compiler, so a member moved or added before
    // start has to be matched here.
    Compiler c{*pos, line ? line : &dummy, code, false, 0, 0, *pos};
    c.next();
    c.expression();
    *pos = c.pos;
    if (c.failed || eng_parse_errors != e0 || code->ncode == 0) {
        std::free(code);
        return nullptr;
    }
    return code;
}

// Runs the postfix code on a small stack. For CCC*+ with the pool 1, 2, 3 it pushes the three,
// replaces 2 and 3 by 6, and then 1 and 6 by 7. pool and call advance with each C, V and F, so the
// code must run from its start.
double eq_eval(const CompiledEquation* code) {
    double stack[EQ_MAX_STACK];
    int sp = 0, pool = 0, call = 0;
    for (int i = 0; i < code->ncode; ++i) {
        char op = code->code[i];
        switch (op) {
        case 'C': stack[sp++] = code->pool[pool++]; break;
        case 'V': {
            // The value is read at each run, so the same code gives a new result after the
            // variable changes. An index outside the table counts as 0.
            int idx = static_cast<int>(code->pool[pool++]);
            stack[sp++] = idx >= 0 && idx < eq_count() ? eq_value(idx) : 0.0;
            break;
        }
        case 'F': {
            const Function& f = kFunctions[code->calls[call++]];
            // Lowering sp by argc makes stack + sp point at the first argument; the result takes
            // its place.
            sp -= f.argc;
            stack[sp] = f.fn(stack + sp);
            ++sp;
            break;
        }
        case 'M': stack[sp - 1] = -stack[sp - 1]; break;
        default: {
            // The right operand lies on top: b is taken off and a is overwritten by the result.
            double b = stack[--sp];
            double a = stack[sp - 1];
            double r;
            switch (op) {
            case '+': r = a + b; break;
            case '-': r = a - b; break;
            case '*': r = a * b; break;
            // Division by zero gives 3e20, whatever a is, so that no infinity spreads through the
            // rest of the equation.
            case '/': r = b == 0 ? 3e20 : a / b; break;
            default:
                // Keeps powers beyond 1e30 out of pow: for 10^40 the logarithm 1 exceeds 30 / 40 =
                // 0.75, so the result is 1e30, and 10^-40 gives 1e-30. a and b are tested for 0
                // first because the logarithm and the quotient need it.
                if (a != 0 && b != 0 && std::log10(std::fabs(a)) > 30.0 / std::fabs(b))
                    r = b > 0 ? 1e30 : 1e-30;
                else
                    r = std::pow(a, b);
                break;
            }
            stack[sp - 1] = r;
            break;
        }
        }
    }
    return sp > 0 ? stack[sp - 1] : 0.0;
}

void eq_free_code(CompiledEquation* code) { std::free(code); }

// Compiles the text anew on each call and keeps no code. An unknown number or a failed compilation
// gives 1.0.
double eq_evaluate_stored(int number) {
    const char* pos = eq_equation_text(number);
    if (!pos) return 1.0;
    int line = 0;
    CompiledEquation* code = eq_compile(&pos, &line);
    if (!code) return 1.0;
    double v = eq_eval(code);
    eq_free_code(code);
    return v;
}

// References of a variable's equation have neither owner nor target and carry the variable itself
// as param; the drop functions below recognise them by that. write is not looked at because this
// mode does not clear it.
int eq_variable_equation(int var, const char* text, double* value, int* unit) {
    bool write = true;
    return equation_value(text, Mode::Variable, 0, var, nullptr, nullptr, var, value, unit, &write);
}

// Accepts three forms in turn: a bracketed equation, a number with a unit, and a bare variable
// name. Returns the characters consumed, or 0 when none fits. *value is left alone when a name is
// unknown.
int eq_parameter_value(const char* text, int expected, double* value, void* system, void* element, int param) {
    const auto& svc = eng_element_services();
    double v = 0;
    int unit = 0;
    bool write = true;
    int n = equation_value(text, Mode::Parameter, expected, -1, system, element, param, &v, &unit, &write);
    if (n > 0) {
        if (write) *value = limit_value(v);
        return n;
    }
    n = eq_scan_ereal(text, expected, &v);
    if (n > 0) {
        *value = limit_value(v);
        return n;
    }
    char key[9];
    n = nl_get_field(key, text, " \t+-*/(", 8);
    if (n <= 0) return 0;
    int idx = eq_find_key(key);
    if (idx < 0) {
        SysReportParseMessage(EM_UNDEFINED_VARIABLE, SYSMSG_KIND_ERROR, key, nullptr, nullptr);
        // The word counts as consumed although it is unknown, so the parser goes on after it.
        return n;
    }
    int var = idx - EQ_IDX_FREQ;
    v = eq_value(idx);
    // Equation number -1 marks a parameter that takes the variable's value directly, with no
    // equation to evaluate.
    eq_add_reference(system, element, param, var, -1);
    if (var > EQ_RL) {
        uint32_t bit = eq_slot_bit_of(var);
        if (bit && svc.add_sweep_mask) svc.add_sweep_mask(system, element, bit);
    }
    // A dB-marked variable goes into an S-parameter magnitude as its square root, so 4 becomes 2.
    // Negative values are passed on as they are, since their root would be NaN.
    if (var >= 0 && eq_db_mark(var) != 0 && svc.is_sparam_magnitude && svc.is_sparam_magnitude(element, param) &&
        v >= 0)
        v = std::sqrt(v);
    *value = limit_value(v);
    return n;
}

// The carrier table stands as target and the slot as parameter, in the list without owner. Unlike
// eq_parameter_value this takes no bare variable name: the result is then not positive.
int eq_carrier_value(const char* text, int expected, double* value, CarrierTable* carriers, int slot) {
    double v = 0;
    int unit = 0;
    bool write = true;
    int n = equation_value(text, Mode::Carrier, expected, -1, nullptr, carriers, slot, &v, &unit, &write);
    if (n > 0) {
        if (write) *value = limit_value(v);
        return n;
    }
    n = eq_scan_ereal(text, expected, &v);
    if (n > 0) *value = limit_value(v);
    return n;
}

// Three slots belong to one carrier: its frequency and its two levels. Slot 7 is carrier 2 with
// remainder 1, so it sets levels[4].
void eq_set_carrier_value(CarrierTable* carriers, int slot, double value) {
    if (!carriers || slot < 0) return;
    int k = slot / 3;
    if (k >= carriers->count) return;
    switch (slot % 3) {
    case 0: carriers->freqs[k] = value; break;
    case 1: carriers->levels[2 * k] = value; break;
    default: carriers->levels[2 * k + 1] = value; break;
    }
}

// ---------------------------------------------------------------------------------------------
// Reference lists

void eq_add_reference(void* owner, void* target, int param, int var, int equation) {
    ReferenceList* list = list_of(owner);
    if (!list) {
        // The position is noted before the list exists, as the size before emplace_back. list is
        // taken only after it, because growth moves the lists.
        if (owner)
            g_owner_list.insert(flat_key(owner), g_lists.size());
        else
            g_free_list = g_lists.size();
        g_lists.emplace_back();
        g_lists.back().owner = owner;
        list = &g_lists.back();
    } else if (list->refs.empty()) {
        // An emptied list whose owner comes back is used again, so it no longer counts as empty.
        --g_empty_lists;
    }
    list->refs.push_back({target, var, param, equation});
    note_target(target, owner);
}

void eq_reserve_owners(int n) {
    if (n <= 0) return;
    try {
        g_lists.reserve(g_lists.size() + static_cast<size_t>(n));
        g_owner_list.reserve(g_owner_list.size() + static_cast<size_t>(n));
        g_target_owner.reserve(g_target_owner.size() + static_cast<size_t>(n));
    } catch (const std::bad_alloc&) {
        // The lists grow as references come.
    }
}

void eq_prefetch_owner(const void* owner) {
    if (owner) g_owner_list.prefetch(flat_key(owner));
}

void eq_prefetch_target(const void* target) {
    if (target) g_target_owner.prefetch(flat_key(target));
}

// Changes the first reference that matches and stops; the target stays the same, so no index needs
// care.
void eq_move_reference(void* owner, void* target, int old_param, int new_param) {
    ReferenceList* l = list_of(owner);
    if (!l) return;
    for (auto& r : l->refs)
        if (r.target == target && r.param == old_param) {
            r.param = new_param;
            return;
        }
}

void eq_copy_sweep_refs(void* source, void* copy) {
    // The owners are gathered first because note_target below adds to the indexes that
    // for_each_owner walks.
    std::vector<const void*> owners;
    for_each_owner(source, [&](const void* o) { owners.push_back(o); });
    for (const void* owner : owners) {
        ReferenceList* l = list_of(owner);
        if (!l) continue;
        // The length is fixed before the loop, since the twins are appended to the same list and
        // must not be visited in turn.
        size_t n = l->refs.size();
        for (size_t k = 0; k < n; ++k)
            if (l->refs[k].target == source) {
                VariableReference twin = l->refs[k];
                twin.target = copy;
                l->refs.push_back(twin);
                note_target(copy, owner);
            }
    }
}

// References hold equation numbers, so lists, indexes and equations have to go together.
void eq_free_equations() {
    g_lists.clear();
    g_lists.shrink_to_fit();
    g_owner_list.clear();
    g_free_list = SIZE_MAX;
    g_target_owner.clear();
    g_more_owners.clear();
    g_empty_lists = 0;
    g_equations.clear();
    g_equations.shrink_to_fit();
}

// Compacts first, so that positions from 0 to the count belong to lists with references. The three
// accessors below check no range, and their positions hold only until lists are removed again.
int eq_reference_list_count() {
    compact_lists();
    return static_cast<int>(g_lists.size());
}
void* eq_reference_list_owner(int i) { return g_lists[i].owner; }
int eq_reference_count(int i) { return static_cast<int>(g_lists[i].refs.size()); }
VariableReference* eq_reference(int i, int k) { return &g_lists[i].refs[k]; }

namespace {
// Filters every list in place, keeping the order of what stays. The indexes are rebuilt before
// compacting, because that is where the empty lists are counted again.
template <class P>
void drop_refs(P pred) {
    for (auto& l : g_lists) {
        auto& v = l.refs;
        size_t w = 0;
        for (size_t k = 0; k < v.size(); ++k)
            if (!pred(v[k])) v[w++] = v[k];
        v.resize(w);
    }
    rebuild_indexes();
    compact_lists();
}

// The list keeps its place in g_lists, so the other positions stay right; compact_lists removes it
// later. An already empty list returns early and is not counted twice.
void empty_list(ReferenceList* l) {
    if (!l || l->refs.empty()) return;
    l->refs.clear();
    l->refs.shrink_to_fit();
    ++g_empty_lists;
}
}  // namespace

// Drops both the references that use var and, by the second condition, those that var's own
// equation makes to other variables.
void eq_drop_variable_refs(int var) {
    drop_refs([var](const VariableReference& r) { return r.var == var || (!r.target && r.param == var); });
}

namespace {
// Filters the targets out of every list that holds them, except the list of `keep`.
void drop_targets(const void* keep, bool skip_keep, void* const* targets, int count) {
    // A system frees a handful of elements at a time: sorted arrays serve better than sets. They
    // keep their room from one system to the next (this does not reenter).
    static std::vector<const void*> gone, owners;
    gone.clear();
    owners.clear();
    for (int i = 0; i < count; ++i) {
        // A target that no list holds is left out after one lookup, so elements without variables
        // cost little.
        bool held = false;
        for_each_owner(targets[i], [&](const void* o) {
            held = true;
            if (!skip_keep || o != keep) owners.push_back(o);
        });
        if (!held) continue;
        gone.push_back(targets[i]);
        // The target leaves the indexes even when the kept owner still holds it, so a caller that
        // sets skip_keep must empty that owner's list itself.
        forget_target(targets[i]);
    }
    if (owners.empty()) return;
    // The binary search needs gone sorted, and unique removes only neighbouring duplicates, so
    // owners is sorted as well and each list is filtered once.
    std::sort(gone.begin(), gone.end());
    std::sort(owners.begin(), owners.end());
    owners.erase(std::unique(owners.begin(), owners.end()), owners.end());
    for (const void* o : owners) {
        ReferenceList* l = list_of(o);
        if (!l) continue;
        auto& v = l->refs;
        size_t w = 0;
        for (size_t k = 0; k < v.size(); ++k)
            if (!std::binary_search(gone.begin(), gone.end(), static_cast<const void*>(v[k].target))) v[w++] = v[k];
        // The count must be raised before resize, after which v would look empty in any case.
        if (w == 0 && !v.empty()) ++g_empty_lists;
        v.resize(w);
    }
}
}  // namespace

// Leaves emptied lists in place; they go at the next compaction.
void eq_drop_target_refs(void* const* targets, int count) { drop_targets(nullptr, false, targets, count); }

void eq_drop_element_refs(const void* owner, void* const* targets, int count) {
    // Only the lists that hold a reference to one of the targets are filtered; the owner's own
    // list goes as a whole.
    drop_targets(owner, true, targets, count);
    if (ReferenceList* own = list_of(owner)) {
        // What the owner's list still holds targets elements of other systems (twins of its own);
        // those targets keep their other owners.
        for (const VariableReference& r : own->refs) {
            if (!r.target) continue;
            // The remaining owners are saved before forget_target wipes all of them, and then
            // entered again without this owner.
            std::vector<const void*> rest;
            for_each_owner(r.target, [&](const void* o) {
                if (o != owner) rest.push_back(o);
            });
            forget_target(r.target);
            for (const void* o : rest) note_target(r.target, o);
        }
        empty_list(own);
    }
    // Waits until more than 64 lists, and more than half of them, are empty: 100 empty ones among
    // 150 are removed, among 300 they stay. This spreads the cost of moving lists over many calls.
    if (g_empty_lists > 64 && g_empty_lists * 2 > g_lists.size()) compact_lists();
}

// Drops only what var's own equation refers to; references of others to var stay, unlike in
// eq_drop_variable_refs.
void eq_drop_dependent_refs(int var) {
    drop_refs([var](const VariableReference& r) { return !r.target && r.param == var; });
}
