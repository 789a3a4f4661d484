#pragma once
// Network data files: option-line n-port files and device files holding several devices, read
// into NetworkData and turned into the data-block record (S-parameters against 50 ohms and, for
// two-ports with noise data, a noise data set).
#include <cstdint>
#include <string>

struct DataBlock;

struct NetworkMatrix {
    int32_t rows, cols, points;
    double* freqs;
    int32_t unit;
    double* values;  // points x rows x cols complex pairs (network) or four doubles a point (noise)
};

struct NetworkData {
    int32_t ports;
    int32_t npoints;
    double fmax, fmin;
    int32_t nnoise;
    double nfmax, nfmin;
    int32_t term_port;
    int32_t term_kind;  // 0 impedance, 1 admittance
    double term_re, term_im;
    int32_t has_noise_ref;
    double noise_ref_re, noise_ref_im;
    int32_t format;  // 0 magnitude/angle, 1 real/imaginary, 2 dB/angle
    int32_t type;    // 0 S, 1 Y, 2 Z, 3 TI, 4 TS
    int32_t noise_kind;
    int32_t option_line;  // read from an option-line file
    NetworkMatrix net;
    NetworkMatrix noise;
};

// The reader's error for a file without an option line when no device is named.
inline constexpr char kNetNoDevice[] = "Device name not specified.";

// spec: a file name, or a device name followed by the file name in double quotes.
// Null with status -1 and the error text on failure.
[[nodiscard]] NetworkData* DataFileReader(const char* spec, int* status, int expected_ports, const char** error);
void nd_free(NetworkData* d);
[[nodiscard]] int dat_load_network_file(const char* file, const char* device, int expected_ports, DataBlock** out,
                                        int plain_file, char* error, int error_size);

// Number tokens of data files: value scaled by the unit suffix; false when the text is no number.
[[nodiscard]] bool eng_number_token(const char* text, int len, double* value);

// The normalised immittance of a reflection coefficient (magnitude, angle in radians) given
// against ref, referred to 50 ohms: (ref / 50) (1 + G) / (1 - G), written over the pair.
void GAMIMM(const double* ref, float* mag_angle);

// A whole file appended to text: 0 read, -1 not opened, 1 read but closing failed.
[[nodiscard]] int eng_read_file(const std::string& path, std::string* text);
