#pragma once
// Data blocks of the DAT section: labelled element data (S, Y, Z, noise, IP3, output power,
// mixer spurs, noise figure, x-y tables) written inline or taken from files.
#include <cmath>
#include <cstdint>
#include <string>

struct Cd;

enum : int {
    DK_SPARAMETERS = 1,
    DK_YPARAMETERS = 2,
    DK_ZPARAMETERS = 3,
    DK_NOISE = 4,
    DK_IP3 = 5,
    DK_POUT = 6,
    DK_MIXERSPURS = 7,
    DK_XY = 12,
    DK_NF = 13,
};

enum : uint32_t {
    DF_NETWORK = 1,
    DF_NOISE = 2,
    DF_POWER = 4,
    DF_MAGANGLE = 8,
    DF_RENORM = 16,
    DF_NC = 32,
    DF_SPURS = 0x200000,
};

enum : int { IV_FREQ = 0, IV_TEMP = 1, IV_P1 = 2, IV_P2 = 3, IV_BIAS = 4, IV_P1P2 = 5 };

struct DataSet {
    uint32_t mask;
    int32_t keyword;
    uint32_t flags;
    int32_t per_point;
    int32_t kind;
    float fixed[5];
    int32_t points;
    float* x;
    float* x2;
    float* values;
};

// The diagnostic that reading a file as network data gave, kept for the elements that need its
// data: a file that names no device and has no option line is a plain text file (the samples of a
// file source), which only an element wanting network data from it finds wrong.
struct DataDeferred {
    int32_t number;
    char text[3][160];
};

struct DataBlock {
    uint32_t mask;
    int32_t zero;
    int32_t ports;
    uint32_t flags;
    int32_t nsets;
    DataSet** sets;
    char* file;
    float* substrate;  // a substrate definition's data record of 30 words
    DataDeferred* deferred;
};

// The DAT section reader (header line current); registers each block under its label.
void dat_read_section(char* header);
uint32_t dat_dependency_mask(const DataBlock* b);
const char* dat_get_file_name(const DataBlock* b);
// Reports the deferred diagnostic of a block that an element needing its data refers to.
void dat_report_deferred(const DataBlock* b);
void dat_get_table(const DataBlock* b, int* count, const float** x, const float** values);
void dat_free(DataBlock* b);
void dat_free_record(void* b);
// Values of one data set at x (linear, by bisection; no extrapolation); out holds per_point.
void dat_interpolate_set(const DataSet* s, double x, double* out);
// Element data at the operating point (FREQ, TEMP, P1, P2 and the bias key; temp and bias, when
// nonzero, stand in for TEMP and the bias key meanwhile). s is the caller's ports x ports port
// matrix (row-major: S11, S12, S21, S22 for two ports), noise its 2x2 noise correlation matrix;
// null outputs are skipped and outputs without data keep what the caller put there. 1 when S or
// POUT data were applied and no IP3 table was needed.
int dat_get_element_data(int id, const DataBlock* b, Cd* s, Cd* noise, double* ip3, double* psat, double temp,
                         double bias, int ports = 2);
// The NF data at the operating point; 0 when the block has none.
double dat_interpolate(const DataBlock* b, double temp, double bias);
// S-parameters given for reference r at every port renormalised to 50 ohms, point by point;
// false ("Wrong datasize!" reported) for sizes other than 1 to 4 ports.
[[nodiscard]] bool dat_renormalise(float* values, int per_point, int points, double r);
// Y (kind 2) or Z (kind 3) values, real and imaginary, turned into S against 50 ohms.
void dat_to_sparameters(float* values, int ports, int points, int kind);
// Resolves a FILE= name against the netlist's folder (both separators, case-insensitive).
std::string dat_resolve_file(const char* name);
// The folder relative FILE= names are taken from (the netlist's); "" for the working folder.
void dat_set_netlist_folder(const char* folder);

// |a - b| <= 1e-8 |a|, with 0.01 in place of |a| when either value is 0 (inline: the models ask
// it at every frequency point; the scale picked without a branch, since the bit-error probe asks
// it of bits as random as the noise).
inline bool eng_fequal(double a, double b) {
    const double scales[2] = {0.01, std::fabs(a)};
    return std::fabs(a - b) <= 1e-8 * scales[(a != 0) & (b != 0)];
}
bool eng_fequalf(float a, float b);

struct DataSet* dat_new_set();
void dat_free_set(DataSet* s);
[[nodiscard]] bool dat_add_set(DataBlock* b, DataSet* s);
