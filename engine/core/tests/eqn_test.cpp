#include <cmath>
#include <cstring>
#include <map>

#include "engtest.h"

namespace {

class EquationTest : public EngineTest {
protected:
    // Value of an equation through a user variable line, and the parse diagnostics it raised.
    double value_of(const char* text, int* errors = nullptr) {
        // The error counter runs on through a test, so the caller gets the difference made by this
        // one definition.
        int e0 = eng_parse_errors;
        eq_define_variable("V_TEST", text, 1);
        if (errors) *errors = eng_parse_errors - e0;
        return var("V_TEST");
    }
};

TEST_F(EquationTest, StoredTextIsNormalised) {
    struct {
        const char *in, *stored;
    } cases[] = {
        {"(A**2+B**2)", "(A^2 + B^2)"}, {"(A**2)", "(A^2)"},        {"[X+1]", "(X + 1)"},
        {"{X+1}", "(X + 1)"},           {"(2*1E-3)", "(2 * 1E-3)"},  // the exponent keeps its sign
        {"(1.e+2-X)", "(1.e+2 - X)"},
    };
    for (auto& c : cases) {
        int consumed = 0;
        // The consumed count refers to the source text, not to the stored one: "[X+1]" gives 5,
        // although "(X + 1)" has 7 characters.
        int n = eq_store_equation(c.in, &consumed);
        ASSERT_GE(n, 0);
        EXPECT_STREQ(eq_equation_text(n), c.stored);
        EXPECT_EQ(consumed, static_cast<int>(std::strlen(c.in)));
    }
    // Starts at 5 to show that the call resets it. A text that does not open with a bracket is no
    // equation: the result is -1, without an error.
    int consumed = 5;
    EXPECT_EQ(eq_store_equation("  12", &consumed), -1);
    EXPECT_EQ(consumed, 0);
    EXPECT_EQ(eng_parse_errors, 0);
}

// Equal operators group from the left: 8/2/2 is 2, not 8. A leading minus binds tighter than the
// power, so -2^2 is 4. Results are also bounded: 10^40 becomes 1e30, 10^(0-40) becomes 1e-30, and
// a division by zero gives 3e20. FREQ/2 relies on the reset in the fixture, which leaves FREQ at
// 2e9.
TEST_F(EquationTest, PrecedenceAndClamps) {
    struct {
        const char* text;
        double value;
    } cases[] = {
        {"(1+2*3)", 7},         {"((1+2)*3)", 9}, {"(2^3*2)", 16},   {"(2*3^2)", 18},   {"(8/2/2)", 2},
        {"(10-2-3)", 5},        {"(-2^2)", 4},    {"(-(3))", -3},    {"(-5)", -5},      {"(2*1E-3)", 0.002},
        {"(2GHZ/1KHZ)", 2e6},   {"(PI)", M_PI},   {"(1/0)", 3e20},   {"(0/0)", 3e20},   {"(10^40)", 1e30},
        {"(10^(0-40))", 1e-30}, {"(0^0)", 1},     {"(2**10)", 1024}, {"(FREQ/2)", 1e9},
    };
    for (auto& c : cases) {
        int errors = -1;
        EXPECT_DOUBLE_EQ(value_of(c.text, &errors), c.value) << c.text;
        EXPECT_EQ(errors, std::fabs(c.value) > 1e20 ? 1 : 0) << c.text;  // 200: out of range, the value stands
    }
}

// The periodic functions must also wrap arguments outside the first period: SAWTOOTH(4, 5) is 1/4,
// and at -1 it is 3/4. SQUARE(2, -0.5) equals its value at 1.5, which is -1.
TEST_F(EquationTest, Functions) {
    struct {
        const char* text;
        double value;
    } cases[] = {
        {"(ABS(0-2))", 2},
        {"(SQRT(16))", 4},
        {"(SQR(3))", 9},
        {"(SIN(PI/2))", 1},
        {"(COS(0))", 1},
        {"(TAN(0))", 0},
        {"(ASIN(1))", M_PI / 2},
        {"(ACOS(1))", 0},
        {"(ATAN(1))", M_PI / 4},
        {"(SINH(0))", 0},
        {"(COSH(0))", 1},
        {"(TANH(0))", 0},
        {"(EXP(1))", M_E},
        {"(LN(EXP(2)))", 2},
        {"(LOG(1000))", 3},
        {"(SQUARE(2, 0.5))", 1},
        {"(SQUARE(2, 1.5))", -1},
        {"(SQUARE(2, 0-0.5))", -1},
        {"(PULSE(10, 20, 1))", 1},
        {"(PULSE(10, 20, 3))", 0},
        {"(PASS(1, 2, 1.5))", 1},
        {"(PASS(1, 2, 3))", 0},
        {"(TRIANGLE(4, 1))", 0.5},
        {"(TRIANGLE(4, 3))", 0.5},
        {"(SAWTOOTH(4, 5))", 0.25},
        {"(SAWTOOTH(4, 0-1))", 0.75},
        {"(SYMBOL(2, 4, 99))", 1},
        {"(SYMBOL(2, 2, 0))", -1},
        {"(CONSTELLATION(1, 3))", -1},
    };
    for (auto& c : cases) {
        int errors = -1;
        // The tolerance is absolute and leaves room for the last bits only. Near 9 neighbouring
        // doubles are about 1.8e-15 apart, so SQR(3) must be exact.
        EXPECT_NEAR(value_of(c.text, &errors), c.value, 1e-15) << c.text;
        EXPECT_EQ(errors, 0) << c.text;
    }
}

TEST_F(EquationTest, DiagnosticsTakeOne) {
    struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"(2^3^2)", "Missing right parenthesis in expression."},
        {"(2*-X)", "(2*-X) was not recognized as a legal equation."},
        {"(10^(0-2)", "was not recognized as a legal equation."},
        {"(3*NOPE)", "NOPE is an undefined variable."},
        {"(SQRT 4)", "Function SQRT is missing ()."},
        {"(PASS(1, 2))", "Not enough parameters for function PASS."},
        {"(ABS(1, 2))", "Function ABS has too many parameters."},
        {"(1+2#)", "#) cannot be identified as a legal number, function, variable, or operator"},
        {"(FREQ + )", "Missing number, name, or left parenthesis after +."},
        {"(V_TEST+1)", "V_TEST is an undefined variable."},
        {"(GAIN*2)", "Don't know how to handle equation (GAIN * 2) because GAIN is given in dB."},
        {"(NULL)", "Variable V_TEST isn't specified."},
        {"( )", "( ) was not recognized as a legal equation."},
    };
    // Defined once for the whole loop; the GAIN*2 case needs a variable given in dB.
    eq_define_variable("GAIN", "3DB", 0);
    for (auto& c : cases) {
        // Without this, a message left by an earlier case could satisfy the check below.
        sys_msglist_clear();
        int errors = 0;
        // A refused equation leaves the variable with the value 1.
        EXPECT_EQ(value_of(c.text, &errors), 1.0) << c.text;
        EXPECT_GT(errors, 0) << c.text;
        EXPECT_TRUE(has_message(c.message)) << c.text;
        // The next case must find V_TEST undefined; the case (V_TEST+1) depends on it, since it
        // expects a variable not to be usable in its own definition.
        EXPECT_EQ(eq_remove_variable("V_TEST"), 0);
    }
}

TEST_F(EquationTest, CompilerDiagnostics) {
    // Texts that reach the compiler: the word scan finds nothing wrong with them.
    struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"(10^-2)", "Missing number, name, or left parenthesis after ^."},
        {"(FOO(1))", "FOO was not recognized as a legal function or variable name."},
        {"(1,2)", "Missing right parenthesis in expression."},
    };
    for (auto& c : cases) {
        sys_msglist_clear();
        // The compiler takes the address of a read position, so it gets a copy and the table entry
        // keeps its start.
        const char* pos = c.text;
        int line = 0;
        EXPECT_EQ(eq_compile(&pos, &line), nullptr) << c.text;
        EXPECT_TRUE(has_message(c.message)) << c.text;
    }
    // (10^-2) through a variable line: the pair "^-" is not refused by the store, the compiler is.
    EXPECT_EQ(value_of("(10^-2)"), 1.0);
}

TEST_F(EquationTest, DbTextIsRefusedAfterTheWords) {
    sys_msglist_clear();
    EXPECT_EQ(value_of("(3DB+1)"), 1);  // last number scanned
    // The message quotes the stored form, with blanks around the plus, not the text as typed.
    EXPECT_TRUE(has_message("(3DB + 1) was not recognized as a legal equation."));
}

TEST_F(EquationTest, VariableFollowsItsReference) {
    // The leading blank and the text after the semicolon are not part of the equation and raise no
    // error.
    eq_define_variable("HALF", " (FREQ/2) ; half", 0);
    EXPECT_EQ(var("HALF"), 1e9);
    EXPECT_EQ(eng_parse_errors, 0);
    ASSERT_EQ(eq_reference_list_count(), 1);
    VariableReference r = *eq_reference(0, 0);
    // A null target marks a reference held by a variable rather than by an element; param then
    // holds that variable's index, counted from EQ_IDX_FREQ.
    EXPECT_EQ(r.target, nullptr);
    EXPECT_EQ(r.var, EQ_FREQ);
    EXPECT_EQ(r.param, eq_find("HALF") - EQ_IDX_FREQ);
    eq_set_variable(EQ_FREQ, 5e9, nullptr);
    EXPECT_EQ(var("HALF"), 2.5e9);
    // A second-level dependent follows too.
    eq_define_variable("QUART", "(HALF/2)", 1);
    // One call carries the change down both levels: FREQ 8e9 makes HALF 4e9 and QUART 2e9.
    eq_set_variable(EQ_FREQ, 8e9, nullptr);
    EXPECT_EQ(var("QUART"), 2e9);
    EXPECT_EQ(eq_unit_of(eq_find("QUART") - EQ_IDX_FREQ), UNIT_NONE);
    // The unit comes from the number in the text: 3MM makes LEN a length, while QUART, built from
    // a variable and a plain number, has none.
    eq_define_variable("LEN", "(2*3MM)", 2);
    EXPECT_EQ(eq_unit_of(eq_find("LEN") - EQ_IDX_FREQ), UNIT_M);
}

// Element services over a map of (element, parameter) -> value.
struct FakeElements {
    // Reading a missing key with [] adds it as 0, so a parameter that was never written shows up
    // as 0 in a comparison.
    static std::map<std::pair<void*, int>, double> params;
    static std::map<void*, uint32_t> masks;
    static int checks;
    static void set(void* e, int i, double v) { params[{e, i}] = v; }
    // Accepts the first 1000 calls and reports failure from the next one on.
    static int check(void*) { return ++checks > 1000; }
    // Parameters 1, 3, 5 and 7 count as S magnitudes; the tests use index 1 for such a parameter
    // and index 0 for a plain one.
    static int sparam(void*, int i) { return i % 2 == 1 && i <= 7; }
    static void mask(void* s, void* e, uint32_t bits) {
        masks[e] |= bits;
        masks[s] |= bits;
    }
    // The records are static and outlive a test, so they are emptied here. The fixture removes the
    // services before each test, so a test that needs them must call this itself.
    static void install() {
        params.clear();
        masks.clear();
        checks = 0;
        EngElementServices s{};
        s.set_param = set;
        s.check_params = check;
        s.is_sparam_magnitude = sparam;
        s.add_sweep_mask = mask;
        eng_set_element_services(&s);
    }
};
std::map<std::pair<void*, int>, double> FakeElements::params;
std::map<void*, uint32_t> FakeElements::masks;
int FakeElements::checks = 0;

TEST_F(EquationTest, ParameterValues) {
    FakeElements::install();
    // Only the addresses of these matter: they identify the owner and the element.
    int sys = 0, elt = 0;
    eq_define_variable("G", "10DB", 0);
    eq_define_variable("L", "2MM", 1);
    double v = 0;
    // A bare name of a dB variable: the ratio for plain parameters, its root for S magnitudes.
    EXPECT_EQ(eq_parameter_value("G rest", UNIT_NONE, &v, &sys, &elt, 0), 1);
    EXPECT_EQ(v, 10);
    EXPECT_EQ(eq_parameter_value("G", UNIT_R, &v, &sys, &elt, 1), 1);
    EXPECT_DOUBLE_EQ(v, std::sqrt(10.0));
    // The leading blank counts as used: 1 + 5 characters make 6. The value is 2 mm times 2.
    EXPECT_EQ(eq_parameter_value(" (L*2) next", UNIT_M, &v, &sys, &elt, 2), 6);
    EXPECT_DOUBLE_EQ(v, 0.004);
    EXPECT_EQ(eq_parameter_value("(1E39*1)", UNIT_NONE, &v, &sys, &elt, 3), 8);
    // The value is cut to 2e38 without raising an error, as the check of eng_parse_errors below
    // confirms.
    EXPECT_EQ(v, 2e38);
    EXPECT_EQ(eq_parameter_value("5GHZ", UNIT_HZ, &v, &sys, &elt, 4), 4);
    EXPECT_EQ(v, 5e9);
    EXPECT_EQ(eng_parse_errors, 0);

    // A marker value, to show that a failed read leaves the output untouched while the text still
    // counts as used.
    v = -1;
    EXPECT_EQ(eq_parameter_value("NOPE", UNIT_NONE, &v, &sys, &elt, 5), 4);
    EXPECT_EQ(v, -1);
    EXPECT_TRUE(has_message("NOPE is an undefined variable."));
    EXPECT_EQ(eq_parameter_value("(NOPE+1)", UNIT_NONE, &v, &sys, &elt, 5), 8);
    EXPECT_EQ(v, -1);  // not written
    EXPECT_EQ(eq_parameter_value("(G*2)", UNIT_R, &v, &sys, &elt, 1), 5);
    EXPECT_TRUE(has_message("Don't know how to handle equation (G * 2) because G is given in dB."));

    // References: the owner's list holds G (direct, twice), L (equation).
    ASSERT_GE(eq_reference_list_count(), 1);
    EXPECT_EQ(eq_reference_list_owner(0), &sys);
    // Propagation writes into the element.
    eq_set_variable(eq_find("L") - EQ_IDX_FREQ, 0.01, nullptr);
    // The variable is set first, then its new value is passed on to the elements. The parameter
    // gets the result of its equation, 0.01 * 2, not the variable's value.
    eq_propagate_to_elements(eq_find("L") - EQ_IDX_FREQ, 0.01, nullptr);
    EXPECT_DOUBLE_EQ((FakeElements::params[{&elt, 2}]), 0.02);
    // After the move the equation (L*2) feeds parameter 9. The copy made next gives a second
    // element the same references, so one propagation writes 0.02 to both.
    eq_move_reference(&sys, &elt, 2, 9);
    int copy = 0;
    eq_copy_sweep_refs(&elt, &copy);
    eq_propagate_to_elements(eq_find("L") - EQ_IDX_FREQ, 0.01, nullptr);
    EXPECT_DOUBLE_EQ((FakeElements::params[{&elt, 9}]), 0.02);
    EXPECT_DOUBLE_EQ((FakeElements::params[{&copy, 9}]), 0.02);
    eq_set_variable(eq_find("G") - EQ_IDX_FREQ, 100, nullptr);
    eq_propagate_to_elements(eq_find("G") - EQ_IDX_FREQ, 100, nullptr);
    EXPECT_EQ((FakeElements::params[{&elt, 0}]), 100);
    // A later change keeps the rule used at the first read: the plain parameter gets the ratio
    // 100, the S magnitude its root, 10.
    EXPECT_EQ((FakeElements::params[{&elt, 1}]), 10);
    EXPECT_EQ(eq_run_error, 0);
}

TEST_F(EquationTest, CarrierValues) {
    double freqs[2] = {0, 0}, levels[4] = {0, 0, 0, 0};
    // With two carriers, indices 0 and 1 address the frequencies and 2 to 5 the levels.
    CarrierTable ct{2, freqs, levels};
    double v = 0;
    EXPECT_EQ(eq_carrier_value("(FREQ*2)", UNIT_HZ, &v, &ct, 0), 8);
    EXPECT_EQ(v, 1.0);  // the real value comes with the variables
    EXPECT_EQ(eq_carrier_value("(1+2)", UNIT_W, &v, &ct, 1), 5);
    EXPECT_EQ(v, 3);
    // A bare variable name is not taken here, and 0 characters are used; a variable has to stand
    // in an equation.
    EXPECT_EQ(eq_carrier_value("FREQ", UNIT_HZ, &v, &ct, 3), 0);
    eq_set_variable(EQ_FREQ, 3e9, &ct);
    eq_propagate_to_elements(EQ_FREQ, 3e9, &ct);
    EXPECT_EQ(freqs[0], 6e9);
    // Index 5 is past the two frequencies, so it lands in levels[5 - 2].
    eq_set_carrier_value(&ct, 5, 45);
    EXPECT_EQ(levels[3], 45);
    eq_set_carrier_value(&ct, 6, 1);  // beyond the count: ignored
}

TEST_F(EquationTest, RemovingAVariableDropsItsReferences) {
    FakeElements::install();
    int sys = 0, elt = 0;
    eq_define_variable("W", "1", 0);
    double v;
    ASSERT_GT(eq_parameter_value("W", 0, &v, &sys, &elt, 0), 0);
    ASSERT_EQ(eq_reference_list_count(), 1);
    EXPECT_EQ(eq_remove_variable("W"), 0);
    // The list goes away with its last reference, so nothing can later write through a variable
    // that no longer exists.
    EXPECT_EQ(eq_reference_list_count(), 0);
}

}  // namespace
