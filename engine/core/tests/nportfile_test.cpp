#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <string>

#include "data/nport/nport_reference.h"
#include "datblock.h"
#include "engtest.h"
#include "netfile.h"
#include "npcnv.h"

namespace {

// Not from __FILE__: a compiler cache may hand the compiler a path relative to the build folder.
std::string data_dir() { return std::string(BRV_TEST_SOURCE_DIR) + "/core/tests/data/nport"; }

class NportFileTest : public EngineTest {
protected:
    std::filesystem::path tmp;
    void SetUp() override {
        EngineTest::SetUp();
        tmp = std::filesystem::temp_directory_path() / ("jqeng_nport_" + std::to_string(::getpid()));
        std::filesystem::create_directories(tmp);
    }
    void TearDown() override {
        std::filesystem::remove_all(tmp);
        EngineTest::TearDown();
    }
    std::string write(const std::string& name, const std::string& text) {
        std::ofstream((tmp / name).string()) << text;
        return (tmp / name).string();
    }
};

TEST_F(NportFileTest, ReadsAsScikitRfReads) {
    for (const NportReference& ref : kNportReference) {
        SCOPED_TRACE(ref.file);
        DataBlock* b = nullptr;
        char err[128];
        const std::string path = data_dir() + "/" + ref.file;
        ASSERT_EQ(dat_load_network_file(path.c_str(), nullptr, 0, &b, 1, err, sizeof err), 0) << err;
        ASSERT_EQ(b->ports, ref.ports);
        const DataSet* s = b->sets[0];
        EXPECT_EQ(s->keyword, DK_SPARAMETERS);
        ASSERT_EQ(s->points, static_cast<int>(ref.freqs.size()));
        ASSERT_EQ(s->per_point, 2 * ref.ports * ref.ports);
        for (int k = 0; k < s->points; ++k) EXPECT_NEAR(s->x[k], ref.freqs[k], ref.freqs[k] * 1e-6);
        for (size_t i = 0; i < ref.s.size(); ++i) EXPECT_NEAR(s->values[i], ref.s[i], 2e-5) << i;
        dat_free(b);
    }
}

TEST_F(NportFileTest, TwoPortNoiseData) {
    DataBlock* b = nullptr;
    char err[128];
    const std::string path = data_dir() + "/amp.s2p";
    ASSERT_EQ(dat_load_network_file(path.c_str(), nullptr, 0, &b, 1, err, sizeof err), 0) << err;
    ASSERT_EQ(b->nsets, 2);
    const DataSet* n = b->sets[1];
    EXPECT_EQ(n->keyword, DK_NOISE);
    ASSERT_EQ(n->points, 2);
    const std::complex<double> g = std::polar(0.40, 30 * M_PI / 180);
    const std::complex<double> z = (1.0 + g) / (1.0 - g);
    EXPECT_NEAR(n->values[0], std::pow(10.0, 0.12), 1e-6);
    EXPECT_NEAR(n->values[1], z.real(), 1e-6);
    EXPECT_NEAR(n->values[2], z.imag(), 1e-6);
    EXPECT_NEAR(n->values[3], 50 * 0.30, 1e-5);
    dat_free(b);
}

TEST_F(NportFileTest, ReferenceOtherThanFiftyScalesNoiseToo) {
    const std::string p =
        write("n75.s2p", "# GHz S MA R 75\n1 0.1 0 0.5 0 0.5 0 0.1 0\n2 0.1 0 0.5 0 0.5 0 0.1 0\n1 2 0.5 0 0.2\n");
    DataBlock* b = nullptr;
    char err[128];
    ASSERT_EQ(dat_load_network_file(p.c_str(), nullptr, 0, &b, 1, err, sizeof err), 0) << err;
    ASSERT_EQ(b->nsets, 2);
    // Gamma-opt 0.5 against 75 ohms is 225 ohms: 4.5 normalised to 50; Rn 0.2 of 75 ohms.
    EXPECT_NEAR(b->sets[1]->values[1], 4.5, 1e-5);
    EXPECT_NEAR(b->sets[1]->values[3], 15.0, 1e-5);
    dat_free(b);
}

TEST_F(NportFileTest, ReaderDiagnostics) {
    struct Case {
        std::string text;
        const char* error;
    } cases[] = {
        {"# ghz ti ri\n1 0 0\n", "Unit type not match data type."},
        {"# ghz s ma r 50\n2 0.1 0 1 0 0 0 0.1 0\n1 0.1 0 1 0 0 0 0.1 0\n1 0.1 0 1 0 0 0 0.1 0\n",
         "Network data redefinition in same frequency."},
        {"# ghz s ma q 50\n1 0 0\n", "Invalid termination in SNP head."},
        {"# ghz s ma r 50\n1 0 0 0\n", "Invalid data line."},
        {"1 0 0\n", "Device name not specified."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string p = write("bad.snp", c.text);
        int status = 0;
        const char* err = "";
        NetworkData* d = DataFileReader(p.c_str(), &status, 0, &err);
        EXPECT_EQ(d, nullptr);
        EXPECT_EQ(status, -1);
        EXPECT_STREQ(err, c.error);
    }
    int status = 0;
    const char* err = "";
    EXPECT_EQ(DataFileReader((tmp / "none.s2p").c_str(), &status, 0, &err), nullptr);
    EXPECT_STREQ(err, "Failure to open file for reading.");
}

// Inputs that once crashed or were taken: each now ends in the reader's own message.
TEST_F(NportFileTest, MalformedCountsEndInAMessage) {
    std::string wrapped = "# GHz S RI R 50\n1 0 0 0 0 0 0 0 0\n";
    for (int i = 0; i < 8; ++i) wrapped += "0 0 0 0 0 0 0 0\n";
    wrapped += ":\n";
    struct Case {
        const char* file;
        const char* device;  // read as DEVICE"file" when set
        std::string text;
        const char* error;
    } cases[] = {
        {"a.dat", nullptr, "#\n1\n", "Invalid data line."},                       // no port count at all
        {"lib.dat", "Q1", "Q1 0 0 1 50 1\n1\n", "Invalid data line."},            // the same in a device file
        {"a.s6p", nullptr, wrapped, "Invalid data line."},                        // a separator line starts a point
        {"lib.dat", "Q1", "Q1 0 0 3.1e10 50 1\n", "Error in device head line."},  // a count past any point count
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string p = write(c.file, c.text);
        const std::string spec = c.device ? std::string(c.device) + "\"" + p + "\"" : p;
        int status = 0;
        const char* err = "";
        EXPECT_EQ(DataFileReader(spec.c_str(), &status, 0, &err), nullptr);
        EXPECT_EQ(status, -1);
        EXPECT_STREQ(err, c.error);
    }
}

TEST_F(NportFileTest, OptionLineFormsAndOrdering) {
    // Fields left out take GHz, S, MA and R 50; descending frequencies are sorted.
    const std::string p = write("short.s2p", "#\n2 0.5 90 1 0 0 0 0.5 0\n1 0.5 0 1 0 0 0 0.5 0\n");
    int status = 0;
    const char* err = "";
    NetworkData* d = DataFileReader(p.c_str(), &status, 0, &err);
    ASSERT_NE(d, nullptr) << err;
    EXPECT_EQ(d->ports, 2);
    EXPECT_EQ(d->npoints, 2);
    EXPECT_DOUBLE_EQ(d->net.freqs[0], 1e9);
    EXPECT_DOUBLE_EQ(d->net.values[8 + 1], 90);  // S11 angle of the 2 GHz point
    EXPECT_DOUBLE_EQ(d->term_re, 50);
    nd_free(d);
    // dB values: magnitude 10^(dB/20).
    const std::string q = write("db.s1p", "# mhz s db r 50\n100 -6 180\n");
    DataBlock* b = nullptr;
    char e2[128];
    ASSERT_EQ(dat_load_network_file(q.c_str(), nullptr, 0, &b, 1, e2, sizeof e2), 0) << e2;
    EXPECT_NEAR(b->sets[0]->values[0], -std::pow(10.0, -0.3), 1e-6);
    EXPECT_FLOAT_EQ(b->sets[0]->x[0], 1e8f);
    dat_free(b);
}

TEST_F(NportFileTest, DeviceFiles) {
    const std::string p = write("lib.dat",
                                "* devices\nQ1 0 0 2 50 1\n1e9 0.5 0 2 0 0.1 0 0.4 0\n2e9 0.5 0 2 0 0.1 0 0.4 0\n"
                                "Q2 0 0 1 25 s\n1e9 0.2 0\n");
    int status = 0;
    const char* err = "";
    NetworkData* d = DataFileReader(("Q2\"" + p + "\"").c_str(), &status, 0, &err);
    ASSERT_NE(d, nullptr) << err;
    EXPECT_EQ(d->ports, 1);
    EXPECT_DOUBLE_EQ(d->term_re, 25);
    nd_free(d);
    EXPECT_EQ(DataFileReader(("Q3\"" + p + "\"").c_str(), &status, 0, &err), nullptr);
    EXPECT_STREQ(err, "Can not find specified device.");
    const std::string bad = write("bad.dat", "Q1 0 0 3 50 1\n1e9 0.5 0 2 0 0.1 0 0.4 0\n");
    EXPECT_EQ(DataFileReader(("Q1\"" + bad + "\"").c_str(), &status, 0, &err), nullptr);
    EXPECT_STREQ(err, "Freq point number does not match data.");
    DataBlock* b = nullptr;
    char e2[128];
    ASSERT_EQ(dat_load_network_file(p.c_str(), "Q1", 0, &b, 0, e2, sizeof e2), 0) << e2;
    EXPECT_EQ(b->ports, 2);
    EXPECT_NEAR(b->sets[0]->values[4], 2.0, 1e-6);
    dat_free(b);
}

TEST(NportConversion, OnePortCases) {
    const int n = 1;
    float r = 50;
    Cf w1[1], w2[1], w3[1];
    struct Case {
        int which;
        Cf in;
        Cf out;
    } cases[] = {
        {1, {50, 0}, {0, 0}}, {1, {0, 0}, {-1, 0}},    {1, {100, 0}, {1.0f / 3, 0}}, {3, {0.02f, 0}, {0, 0}},
        {3, {0, 0}, {1, 0}},  {2, {0, 0}, {0.02f, 0}}, {2, {1, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        Cf a = c.in, out{9, 9};
        if (c.which == 1)
            NPCNV1(&n, &r, &a, &out, w1, w2, w3);
        else if (c.which == 2)
            NPCNV2(&n, &r, &a, &out, w1, w2, w3);
        else
            NPCNV3(&n, &r, &a, &out, w1, w2, w3);
        EXPECT_NEAR(out.re, c.out.re, 1e-6) << c.which;
        EXPECT_NEAR(out.im, c.out.im, 1e-6) << c.which;
    }
}

TEST(NportConversion, SingularInversions) {
    const int n1 = 1, n2 = 2;
    Cf a{0, 0}, b{7, 7};
    INVRTT(&n1, &n1, &a, &b);
    EXPECT_EQ(model_error.status, 402);
    EXPECT_EQ(model_error.detail, 1);
    EXPECT_STREQ(model_error.tag, "<INVRTT>  ");
    EXPECT_EQ(b.re, 7);
    Cf m[4] = {{1, 0}, {2, 0}, {2, 0}, {4, 0}}, inv[4];
    INVRTT(&n2, &n2, m, inv);
    EXPECT_EQ(model_error.status, 402);
    EXPECT_EQ(model_error.detail, 1);
    // S = 1 makes I + S singular in S -> Y only when S = -1; the output stays as it was.
    float r = 50;
    Cf s{-1, 0}, y{5, 5}, w1, w2, w3;
    NPCNV2(&n1, &r, &s, &y, &w1, &w2, &w3);
    EXPECT_EQ(y.re, 5);
    Cf x{4, 0}, xi;
    INVRTT(&n1, &n1, &x, &xi);
    EXPECT_EQ(model_error.status, 0);
    EXPECT_FLOAT_EQ(xi.re, 0.25f);
    EXPECT_FLOAT_EQ(invrtt_condition(), 1.0f);
    const int n4 = 4;
    Cf id[16] = {}, out[16];
    for (int i = 0; i < 4; ++i) id[i * 5] = Cf{1, 0};
    INVRTT(&n4, &n4, id, out);
    EXPECT_EQ(model_error.status, 0);
    EXPECT_FLOAT_EQ(invrtt_condition(), 1.0f);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(out[i].re, (i % 5) == 0 ? 1.0f : 0.0f);
}

}  // namespace
