/*
 * Checks the number scanner, the table of variables and the random generator behind it. The
 * scanner tests give text to eq_scan_ereal and its variants, then read the unit, notation and dB
 * mark that the last scan left behind. The variable tests define variables line by line, where
 * line index 0 starts a new set, and look at values, messages and the listing. Seeding goes
 * through the variables too: a RAND_SEE line or a reset restarts the generator, and the draw tests
 * rely on that to repeat a sequence.
 */
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <random>
#include <string>
#include <vector>

#include "englists.h"
#include "engtest.h"

namespace {

// One text with what the scanner must return and the state it must leave behind.
struct ScanCase {
    const char* text;
    // The unit the caller expects; 0 leaves it open. It can decide the meaning of a suffix: 10DB
    // for UNIT_W is 10^(10/10) = 10, while 20DB for UNIT_R is 10^(20/20) = 10.
    int expected;
    // In base units: 77FAH is (77 - 32) * 5/9 + 273.15 = 298.15, and 1MA is 1e6 * 1e-10 = 1e-4.
    // Angles come out in degrees, so 1.5RAD is about 85.94.
    double value;
    // Characters taken, with leading blanks and the unit included: "  1e-3S" gives 2 + 4 + 1 = 7.
    int consumed;
    int unit;  // unit found
    int notation;
    // Set for a bare DB read as power. DB read for UNIT_R and the suffixes DBM, DBW, DBC and DBR
    // leave it 0.
    int dbmark;
    // An error does not discard the number: 3X still gives 3, and 1GHZ where watts are expected
    // still gives 1e9.
    int errors;  // parse diagnostics (28, 29)
};

class ScanTest : public EngineTest {};

TEST_F(ScanTest, NumbersUnitsAndPrefixes) {
    const ScanCase cases[] = {
        {"1.5GHZ", UNIT_HZ, 1.5e9, 6, UNIT_HZ, 0, 0, 0},
        {"2MHZ", UNIT_HZ, 2e6, 4, UNIT_HZ, 0, 0, 0},  // M before HZ is mega
        {"3MW", UNIT_W, 0.003, 3, UNIT_W, 0, 0, 0},   // elsewhere milli
        {"10MOH", 0, 1e7, 5, UNIT_OH, 0, 0, 0},
        {"1MA", 0, 1e-4, 3, UNIT_M, 0, 0, 0},  // mega angstrom
        {"3MM", 0, 0.003, 3, UNIT_M, 0, 0, 0},
        {"25CEL", 0, 298.15, 5, UNIT_KEL, 0, 0, 0},
        {"77FAH", 0, 298.15, 5, UNIT_KEL, 0, 0, 0},  // F is not femto here
        {"1.5RAD", UNIT_DEG, 85.94366926962348, 6, UNIT_DEG, NOTATION_RAD, 0, 0},
        {"10DB", UNIT_W, 10, 4, UNIT_W, NOTATION_DB, 1, 0},
        {"20DB", UNIT_R, 10, 4, UNIT_R, NOTATION_DB, 0, 0},
        {"20DBR", 0, 10, 5, UNIT_R, 0, 0, 0},
        {"-30DBM", UNIT_W, 1e-6, 6, UNIT_W, NOTATION_DBM, 0, 0},
        {"0DBW", UNIT_W, 1, 4, UNIT_W, NOTATION_DBW, 0, 0},
        {"-60DBC", 0, 1e-6, 6, UNIT_NONE, NOTATION_DBC, 0, 0},
        {"5MIL", 0, 1.27e-4, 4, UNIT_M, 0, 0, 0},
        {"2IN", 0, 0.0508, 3, UNIT_M, 0, 0, 0},
        {"3CM", 0, 0.03, 3, UNIT_M, 0, 0, 0},
        {"50%", 0, 0.5, 3, UNIT_NONE, 0, 0, 0},
        {"5/MM", 0, 5000, 4, UNIT_PER_M, 0, 0, 0},
        {"1MHO", 0, 1, 4, UNIT_MHO, 0, 0, 0},
        {"300KEL", UNIT_KEL, 300, 6, UNIT_KEL, 0, 0, 0},
        {"4.7NH", UNIT_H, 4.7e-9, 5, UNIT_H, 0, 0, 0},
        {"1pf", UNIT_F, 1e-12, 3, UNIT_F, 0, 0, 0},                  // lower case
        {"  1e-3S", UNIT_S, 1e-3, 7, UNIT_S, 0, 0, 0},               // leading blanks counted
        {"3-X", 0, 3, 1, 0, 0, 0, 0},                                // the sign goes with what follows
        {"3-2", 0, 3, 3, 0, 0, 0, 0},                                // the conversion stops at the second sign
        {"3X", 0, 3, 2, 0, 0, 0, 1},                                 // 28
        {"1GHZ", UNIT_W, 1e9, 4, UNIT_HZ, 0, 0, 1},                  // 29, the value stands
        {"0DBMWATTS", UNIT_W, 1e-3, 9, UNIT_W, NOTATION_DBM, 0, 0},  // long words are consumed whole
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.text);
        // The count is reset for each row but the messages are not, which lets the two checks
        // after the loop find texts from earlier rows.
        eng_parse_errors = 0;
        // A value that no row expects, so a scan that fails to store its result shows up.
        double v = -99;
        EXPECT_EQ(eq_scan_ereal(c.text, c.expected, &v), c.consumed);
        EXPECT_NEAR(v, c.value, std::fabs(c.value) * 1e-14);
        // These three calls describe the most recent scan, so they must come before another one is
        // made.
        EXPECT_EQ(eq_last_unit(), c.unit);
        EXPECT_EQ(eq_last_notation(), c.notation);
        EXPECT_EQ(eq_last_db_mark(), c.dbmark);
        EXPECT_EQ(eng_parse_errors, c.errors);
    }
    EXPECT_TRUE(has_message("3X are illegal units."));
    EXPECT_TRUE(has_message("Units 1GHZ don't agree with expected units."));
}

TEST_F(ScanTest, NoNumber) {
    // Without a number the scan returns 0 and leaves the caller's value alone, so a default set
    // beforehand survives. A unit or a sign by itself is not a number.
    for (const char* t : {"", "   ", "GHZ", "-X", "X1"}) {
        double v = 42;
        EXPECT_EQ(eq_scan_ereal(t, 0, &v), 0) << t;
        EXPECT_EQ(v, 42) << t;
    }
    float f = 1;
    int unit = -1;
    double d = 5;
    EXPECT_EQ(eq_scan_float("abc", 0, &f), 0);
    // On failure the unit argument is left alone as well, not just the value.
    EXPECT_EQ(eq_scan_with_unit("abc", &unit, &d), 0);
    EXPECT_EQ(unit, -1);
    EXPECT_EQ(eq_scan_float("2.5V", UNIT_V, &f), 4);
    EXPECT_EQ(f, 2.5f);
    EXPECT_EQ(eq_scan_with_unit("10KOH", &unit, &d), 5);
    EXPECT_EQ(unit, UNIT_OH);
    EXPECT_EQ(d, 1e4);
}

// The number part's value is strtod's, bit for bit: short decimals are computed without it.
TEST_F(ScanTest, ValuesAreThoseOfStrtod) {
    // Chosen where rounding is delicate: 1e22 is the largest power of ten a double holds exactly
    // and 1e23 is not exact, and 9007199254740993 is 2^53 + 1, which needs rounding. Others
    // overflow, underflow or stop partway, such as 1.2.3 and 1e+.
    std::vector<std::string> texts = {"0",
                                      "-0",
                                      "+0",
                                      "-0.0",
                                      "0.1",
                                      "0.3",
                                      ".5",
                                      "5.",
                                      "-.",
                                      "+",
                                      "1e",
                                      "1e+",
                                      "1.5e-3",
                                      "2.0e+38",
                                      "1e22",
                                      "1e23",
                                      "1e30",
                                      "9007199254740993",
                                      "9007199254740992",
                                      "12345678901234567890",
                                      "0.000000000000000000000001",
                                      "1e-22",
                                      "1e-23",
                                      "4.35",
                                      "123.456e-7",
                                      "1.7976931348623157e308",
                                      "1e309",
                                      "4.9e-324",
                                      "1e-400",
                                      "00000000000000000000000001",
                                      "1.0000000000000000000000",
                                      "3-2",
                                      "1.2.3",
                                      "1e+-5",
                                      "1E5",
                                      "++1",
                                      "+-1",
                                      "1e99999999999",
                                      "2.2250738585072014e-308",
                                      "0.1e1",
                                      "98765.4321e-2",
                                      "7e15",
                                      "7e16",
                                      "1e-5"};
    // A fixed seed makes mt19937 give the same texts on each run, so a failure can be repeated.
    std::mt19937 random(15);
    const char alphabet[] = "0123456789.e+-";
    for (int i = 0; i < 20000; ++i) {
        // The first character comes from 13 choices without e, since a text starting with e has no
        // number.
        std::string t(1, "0123456789.+-"[random() % 13]);
        const int n = static_cast<int>(random() % 24);
        // Odd rounds append digits alone and give long mantissas; even rounds mix in points, signs
        // and e, which often end the number early.
        for (int k = 0; k < n; ++k) t += i % 2 ? alphabet[random() % 10] : alphabet[random() % 14];
        // Every third text also gets an exponent from -40 to 39, on both sides of the range where
        // powers of ten are exact.
        if (i % 3 == 0) t += "e" + std::to_string(static_cast<int>(random() % 80) - 40);
        texts.push_back(t);
    }
    // strtod follows the current locale's decimal point; a C locale object keeps the reference on
    // the dot without changing the process locale.
    locale_t c = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    for (const std::string& t : texts) {
        double v = -99;
        // Texts such as "-." hold no number and have nothing to compare.
        if (eq_scan_ereal(t.c_str(), 0, &v) == 0) continue;
        const double want = strtod_l(t.c_str(), nullptr, c);
        // Bytes are compared because == would accept 0 for -0.
        EXPECT_EQ(std::memcmp(&v, &want, sizeof v), 0) << t << ": " << v << " against " << want;
    }
    freelocale(c);
}

class VariableTest : public EngineTest {};

TEST_F(VariableTest, PredefinedDefaults) {
    EXPECT_EQ(eq_count(), EQ_FIXED_ENTRIES);
    EXPECT_DOUBLE_EQ(var("PI"), 4 * std::atan(1.0));
    EXPECT_EQ(var("FREQ"), 2e9);
    // Names are cut to eight characters, so the long name and MAX_BLOC find the same entry.
    EXPECT_EQ(var("MAX_BLOCK_SIZE"), 1025);  // key MAX_BLOC
    EXPECT_EQ(eq_find("MAX_BLOC"), static_cast<int>(EQ_IDX_FREQ) + EQ_MAX_BLOCK_SIZE);
    EXPECT_EQ(eq_unit_of(EQ_FREQ), UNIT_HZ);
    EXPECT_EQ(eq_unit_of(EQ_TEMP), UNIT_KEL);
    EXPECT_EQ(eq_unit_of(EQ_V1 + 5), UNIT_V);
    EXPECT_EQ(eq_find(""), -1);  // the reserved first entry cannot be named
}

TEST_F(VariableTest, LinesAndDiagnostics) {
    // The scanner stops after 1GHZ, and a semicolon may then start a comment. The same line with a
    // plain word after the number is an error.
    eq_define_variable("FREQ", " 1GHZ ; the carrier", 0);
    EXPECT_EQ(var("FREQ"), 1e9);
    EXPECT_EQ(eng_parse_errors, 0);

    eq_define_variable("FREQ", " 1GHZ extra", 1);
    EXPECT_TRUE(has_message("Only a comment (beginning with a ;) may follow a variable definition."));
    eq_define_variable("MAX_BLOC", " 9000", 2);
    EXPECT_TRUE(has_message("The value 9.000e+03 assigned to the predefined variable MAX_BLOC is out of range."));
    eq_define_variable("PI", " 3", 3);
    EXPECT_TRUE(has_message("PI is a system reserved term, please rename this user defined variable"));
    eq_define_variable("TEMP", " hot", 4);
    EXPECT_TRUE(has_message("There was an error reading this number: 'hot'."));
    eq_define_variable("X", " nothing", 5);
    EXPECT_EQ(eq_find("X"), -1);  // dropped
    EXPECT_EQ(eng_parse_errors, 5);

    eq_define_variable("GAIN", " 10DB", 6);
    // With no unit expected, DB is read as a power ratio, 10^(10/10) = 10, and the mark records
    // that it was written in dB.
    EXPECT_EQ(var("GAIN"), 10);
    EXPECT_NE(eq_db_mark(eq_find("GAIN") - EQ_IDX_FREQ), 0);
    eq_define_variable("BIG", " 2e20", 7);
    EXPECT_TRUE(has_message("The value 2.000e+20 assigned to the predefined variable BIG is out of range."));
}

TEST_F(VariableTest, FirstLineOfParseDropsOldUserVariables) {
    eq_define_variable("A", "1", 0);
    eq_define_variable("B", "2", 1);
    EXPECT_EQ(eq_count(), EQ_FIXED_ENTRIES + 2);
    // Index 0 marks the first line of a new parse, so A and B go before Z is added and the count
    // drops from two user entries to one.
    eq_define_variable("Z", "3", 0);
    EXPECT_EQ(eq_find("A"), -1);
    EXPECT_EQ(eq_count(), EQ_FIXED_ENTRIES + 1);
    // The listing leaves out the predefined variables. The caller owns it and must free it with
    // eng_free_string_list.
    SysStringList* list = eq_list_variables();
    ASSERT_EQ(list->count, 1);
    EXPECT_STREQ(list->items[0], "Z");
    eng_free_string_list(list);
}

TEST_F(VariableTest, RangeRules) {
    struct {
        int var;
        double value;
        // 1 means out of range. The limit itself is accepted: 1e20 passes and 1.1e20 does not.
        // Zero depends on the variable: FREQ and RAND_SEE take it, P1 and MAX_RATIO do not. NAN
        // must be refused although any ordering comparison with it is false, so a test for being
        // too large or too small would let it through.
        int out;
    } cases[] = {
        {EQ_FREQ, 0, 0},
        {EQ_FREQ, -1, 1},
        {EQ_FREQ, 1e20, 0},
        {EQ_FREQ, 1.1e20, 1},
        {EQ_P1, 0, 1},
        {EQ_RS, 1e-3, 0},
        {EQ_RAND_SEE, 0, 0},
        {EQ_MAX_BLOCK_SIZE, 8912.9, 0},
        {EQ_MAX_BLOCK_SIZE, 0.5, 1},
        {EQ_MAX_RATIO, 1, 0},
        {EQ_MAX_RATIO, 0, 1},
        {EQ_TEMP, -1e20, 0},
        {EQ_FIRST_USER, NAN, 1},
    };
    for (auto& c : cases) EXPECT_EQ(eq_check_range(c.var, c.value), c.out) << c.var << " " << c.value;
}

TEST_F(VariableTest, RemoveVariable) {
    eq_define_variable("X", "1", 0);
    EXPECT_EQ(eq_remove_variable("FREQ"), 1);
    EXPECT_TRUE(has_message("ERROR: Cannot remove variable FREQ because it is a predefined variable."));
    // Returns 0 when the variable is removed and 1 when it is refused. The lower-case name finds
    // X, so case does not matter here.
    EXPECT_EQ(eq_remove_variable("x"), 0);
    EXPECT_EQ(eq_find("X"), -1);
    EXPECT_EQ(eq_count(), EQ_FIXED_ENTRIES + 1);  // the entry stays, blank
    // The blanked entry still counts in eq_count but must not show up in the listing.
    SysStringList* list = eq_list_variables();
    EXPECT_EQ(list->count, 0);
    eng_free_string_list(list);
}

TEST_F(VariableTest, UnitTexts) {
    struct {
        // The output function can override the unit: UNIT_W with OUTFN_DBM has no unit text but
        // the label dBm, and UNIT_R with OUTFN_DEG reads DEG in both.
        int unit, fn;
        const char *text, *label;
    } cases[] = {
        {UNIT_HZ, 0, "HZ", "HZ"},         {UNIT_MHO, 1, "MHO", "MHO"},
        {UNIT_NONE, 0, "", ""},           {UNIT_W, OUTFN_DBM, "", "dBm"},
        {UNIT_W, OUTFN_DB20, "", "dB20"}, {UNIT_R, OUTFN_DEG, "DEG", "DEG"},
        {UNIT_V, OUTFN_INDICES, "", ""},  {18, 0, "", ""},
    };
    for (auto& c : cases) {
        // Both calls return strings the caller must release with free(), even when the text is
        // empty.
        char* t = eq_unit_text(c.unit, c.fn);
        char* l = eq_unit_label(c.unit, c.fn);
        EXPECT_STREQ(t, c.text);
        EXPECT_STREQ(l, c.label);
        std::free(t);
        std::free(l);
    }
}

TEST_F(VariableTest, RandomGeneratorRepeats) {
    // The generator's first draws for seed 1.
    eng_srand(1);
    EXPECT_EQ(eng_rand(), 41);
    EXPECT_EQ(eng_rand(), 18467);
    EXPECT_EQ(eng_rand(), 6334);

    // A reset also restarts the generator, so the first uniform draws after it are fixed values.
    eq_reset_variables();
    const double expected[] = {0.2728965117343669, 0.5316629535813471, 0.8436536759544664};
    for (double e : expected) EXPECT_DOUBLE_EQ(eng_uniform(), e);

    // A RAND_SEE line reseeds at once; the same seed gives the same Gaussian sequence.
    eq_reset_variables();
    eq_define_variable("RAND_SEE", "7", 0);
    EXPECT_TRUE(eq_seed_given());
    double g[4];
    for (double& x : g) x = eng_gauss();
    eq_reset_variables();
    // The reset forgets that a seed was given, so the next RAND_SEE line has to set it again.
    EXPECT_FALSE(eq_seed_given());
    eq_define_variable("RAND_SEE", "7", 0);
    for (double x : g) EXPECT_EQ(eng_gauss(), x);
}

// Draws made in two parts and joined afterwards are, bit for bit and in order, the draws made
// whole: runs of both kinds, a pair split between runs and between calls, and one left pending.
TEST_F(VariableTest, DrawsMadeInPartsJoinToTheDrawsMadeWhole) {
    // Runs the same schedule of draws whole or split. It resets and reseeds first, so both results
    // start from the same generator state.
    auto make = [](bool split) {
        eq_reset_variables();
        eq_define_variable("RAND_SEE", "5", 0);
        (void)eng_gauss();  // a pair's second draw pending before the runs
        // Each of the four calls draws 3 + 4 = 7 uniforms and 5 Gaussians, so u holds 28 and g and
        // r hold 20 each.
        std::vector<double> u(7 * 4), g(5 * 4), r(g.size());
        // The runs take the address of these pointers, so one position is shared by both uniform
        // runs and carried from call to call.
        double *ua = u.data(), *ga = g.data(), *ra = r.data();
        // With one draw pending at the start, the odd run length of 5 makes pairs straddle the
        // calls: none is pending after the first call, one after the second, none after the third
        // and one after the fourth.
        for (int call = 0; call < 4; ++call) {
            if (split) {
                // A split Gaussian run fills two arrays, g and r, with the two parts of each draw;
                // a uniform run has no second part.
                const EngSplitRun runs[] = {{&ua, nullptr, 3, false}, {&ga, &ra, 5, true}, {&ua, nullptr, 4, false}};
                eng_draw_runs_split(runs, 3, 1);
            } else {
                const EngDrawRun runs[] = {{&ua, 3, false}, {&ga, 5, true}, {&ua, 4, false}};
                eng_draw_runs(runs, 3, 1);
            }
        }
        // The split runs leave unfinished Gaussians, so eng_gauss_of joins each pair of parts
        // before the comparison.
        if (split)
            for (size_t k = 0; k < g.size(); ++k) g[k] = eng_gauss_of(g[k], r[k]);
        u.push_back(eng_gauss());  // what follows the runs
        u.insert(u.end(), g.begin(), g.end());
        return u;
    };
    // Whole and split results each hold 28 uniforms, the one draw that follows and 20 Gaussians,
    // 49 values in the same order.
    const std::vector<double> whole = make(false), parts = make(true);
    ASSERT_EQ(whole.size(), parts.size());
    EXPECT_EQ(std::memcmp(whole.data(), parts.data(), whole.size() * sizeof(double)), 0);
}

TEST_F(VariableTest, GaussianMoments) {
    double sum = 0, sq = 0;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        double x = eng_gauss();
        sum += x;
        sq += x * x;
    }
    // The mean of 20000 unit normals has a spread of about 0.007 and the mean of their squares
    // about 0.01, so 0.05 leaves wide room for chance.
    EXPECT_NEAR(sum / n, 0, 0.05);
    EXPECT_NEAR(sq / n, 1, 0.05);
}

}  // namespace
