#include "sysmsg.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sysmsglist.h"

int eng_parse_line = 0;
int eng_parse_errors = 0;

namespace {

struct MessageRow {
    const char* text;
    int kind;  // 4 warning, 8 error
};

// The rows past 221 are reserved; nothing issues them.
const MessageRow kMessageTable[SYSMSG_TABLE_SIZE] = {
    {"%s", 8},                                                                                       // 0
    {"%s is not a block descriptor that I recognize.", 8},                                           // 1
    {"There was an error reading this number: '%s'.", 8},                                            // 2
    {"Invalid keyword: '%s'.", 8},                                                                   // 3
    {"The sweep %s has only 2 values:%s. It must have 3 values.", 8},                                // 4
    {"The units of 3 values after %s:%s, must be consistent.", 8},                                   // 5
    {"The units of the first 2 values after %s:%s, must be consistent.", 8},                         // 6
    {"The values after %s:%s, are unreasonable.", 8},                                                // 7
    {"Must specify a nonzero power if your system is power-dependent.", 8},                          // 8
    {"%s was not recognized as a legal function or variable name.", 8},                              // 9
    {"%s was not recognized as a legal equation.", 8},                                               // 10
    {"The number of swept values for %s:%s is larger than the maximum allowed number of 2500.", 8},  // 11
    {"No power level specified for this carrier.", 8},                                               // 12
    {"Missing number, name, or left parenthesis after %s.", 8},                                      // 13
    {"Can't parse IMP yet.", 8},                                                                     // 14
    {"Error opening file %s.", 8},                                                                   // 15
    {"Cannot find file %s.", 8},                                                                     // 16
    {"There is no text in file %s.", 8},                                                             // 17
    {"Cannot find device %s in file %s.", 8},                                                        // 18
    {"Error closing file %s.", 8},                                                                   // 19
    {"Not enough values in %s table.", 8},                                                           // 20
    {"Can't do non-50 ohm terminations yet.", 8},                                                    // 21
    {"RREF without value.", 8},                                                                      // 22
    {"Can't do NC option yet.", 8},                                                                  // 23
    {"Can't parse BLK yet.", 8},                                                                     // 24
    {"Unrecognized component data keyword: %s.", 8},                                                 // 25
    {"There's an illegal branch in system %s at node %s.", 8},                                       // 26
    {"The chain for system %s is broken at node %s.", 8},                                            // 27
    {"%s are illegal units.", 8},                                                                    // 28
    {"Units %s don't agree with expected units.", 8},                                                // 29
    {"%s is a constant and cannot be assigned to.", 8},                                              // 30
    {"%s is an undefined variable.", 8},                                                             // 31
    {"Fenwyck can only sweep up to 28 user defined variables.  %s is too many.", 8},                 // 32
    {"%s is an invalid component name", 8},                                                          // 33
    {"SYS or LAD block without definition (name: 2POR n1 n2).", 8},                                  // 34
    {"SYS or LAD block without any components.", 8},                                                 // 35
    {"%s %s does not have any variable definitions.", 8},                                            // 36
    {"%s cannot be identified as a legal number, function, variable, or operator (e.g. +) in this expression.",
     8},                                                                                                     // 37
    {"Missing right parenthesis in expression.", 8},                                                         // 38
    {"Missing  number, function, variable, or operator (e.g. +) in expression.", 8},                         // 39
    {"Function %s is missing ().", 8},                                                                       // 40
    {"Not enough parameters for function %s.", 8},                                                           // 41
    {"Function %s has too many parameters.", 8},                                                             // 42
    {"MODULATION definition needs nonzero N = xx parameter.", 8},                                            // 43
    {"MODULATION definition needs nonzero PERIOD = xx.x parameter.", 8},                                     // 44
    {"Undetermined error.", 8},                                                                              // 45
    {"VH_Library: Could not find component name %s.", 8},                                                    // 46
    {"VH_Library: Not enough node numbers given while parsing %s.", 8},                                      // 47
    {"VH_Library: Too many node numbers given while parsing %s.", 8},                                        // 48
    {"VH_Library: Undefined error while parsing %s.", 8},                                                    // 49
    {"VH_Library: Matched component name (%s), but could not match option.", 8},                             // 50
    {"No values are assigned to variable %s.", 8},                                                           // 51
    {"Substrate definitions missing required keyword: %s.", 8},                                              // 52
    {"LADDER %s contains a nested SYSTEM, which is not allowed.", 8},                                        // 53
    {"Cannot remove variable %s because it is used in a source.  Please remove that source first.", 8},      // 54
    {"Cannot remove variable %s because it is a predefined variable.", 8},                                   // 55
    {"%s filter frequency limit %s must be greater than zero.", 8},                                          // 56
    {"%s filter lower frequency limit %s must be greater than zero.", 8},                                    // 57
    {"%s filter upper frequency limit %s must be greater than lower frequency limit %s.", 8},                // 58
    {"The combination of input and LO frequencies have caused the calculation frequency to be <= 0Hz.", 8},  // 59
    {"Input power to the nonlinear element exceeded the maximum P1 in the datasections under label %s, the result may not be correct.",
     8},                                                                                                // 60
    {"Could not find any data lines when tried to parse data section in external file.", 8},            // 61
    {"The calculation you requested exceeds memory limitations.", 8},                                   // 62
    {"Must have a datablock for this component.", 8},                                                   // 63
    {"Independent variable P1 is 0W in the datasections under label %s.", 8},                           // 64
    {"More than one other independent variables in the datasections under label %s.", 8},               // 65
    {"%s definition is missing required label.", 8},                                                    // 66
    {"Source variable definition is missing the variable name.", 8},                                    // 67
    {"Circuit %s is missing the END following its definition.", 8},                                     // 68
    {"%s is no longer an available %s for the %s.", 4},                                                 // 69
    {"Only a comment (beginning with a ;) may follow a variable definition.", 8},                       // 70
    {"Found some unexpected text: %s. If this is a comment, it must begin with a semicolon.", 8},       // 71
    {"In data block %s, Ostrabel format not accepted, Please change to Marrowel format.", 8},           // 72
    {"Please only specify IP3 or P1dB for component %s.", 8},                                           // 73
    {"Calculation does not converge.", 8},                                                              // 74
    {"%s is being swept more than once in this source.", 8},                                            // 75
    {"%s filter %s parameter should be larger than 0dB.", 8},                                           // 76
    {"%s filter %s parameter should be larger than  1.0.", 8},                                          // 77
    {"Two integer values must follow '2POR' in the SYS block.", 8},                                     // 78
    {"Number of bits (NB) for binary sources must be a positive integer less than 2,147,483,648.", 8},  // 79
    {"Number of constellation points (M) for an MPSK modulater or demodulator should satisfy the following:  2 <= M <= 128.",
     8},                                                                                                          // 80
    {"BETA of the RRCF filter model must be in the range 0 < BETA <= 1.", 8},                                     // 81
    {"Error in processing the %s inside the system %s.", 8},                                                      // 82
    {"Number of bits to be packed into one symbol (NB) must be positive and less than (or equal) 8.", 8},         // 83
    {"Expansion factor (EF) or decimation factor (DF) must be at least 1.", 8},                                   // 84
    {"No result is available at %s for %s due to Abort.", 8},                                                     // 85
    {"No source elements are used in the system %s.", 8},                                                         // 86
    {"No sink elements are used in the system %s.", 8},                                                           // 87
    {"Node numbers for component %s must always be positive.", 8},                                                // 88
    {"All node numbers for component %s must be included.", 8},                                                   // 89
    {"Error in system analysis.", 8},                                                                             // 90
    {"Number of Taps for filter must be at least 1.", 8},                                                         // 91
    {"The Delay must be greater than zero.", 8},                                                                  // 92
    {"The length of filter impulse response must be equal to or greater than 8.", 8},                             // 93
    {"The forgetting factor (LAMBDA) must be less than or equal to unity.", 8},                                   // 94
    {"The random seed (SEED) must be >= 0.", 8},                                                                  // 95
    {"In a fading channel, two different paths can't have the same delay.", 8},                                   // 96
    {"The number of symbols (V) must be >= 2.", 8},                                                               // 97
    {"Number of bits per symbol (NB) times V must be <= 32.", 8},                                                 // 98
    {"Number of symbols (V) must be >= RESPONSE_LENGTH.", 8},                                                     // 99
    {"M must be < P, and M and P must be relative prime numbers.", 8},                                            // 100
    {"Number of items written to either output of a DMUX must be > 0.", 8},                                       // 101
    {"Number of items written from either input of a MUX must be > 0.", 8},                                       // 102
    {"The product (K * L) of the convolutional coder or a Viterbi decoder must be > 0 and <= 32.", 8},            // 103
    {"The number of encoded or decoded bits n for the convolutional coder or Viterbi decoder must be <= 8.", 8},  // 104
    {"The number of stages (L) in a convolutional coder or Viterbi decoder must be >= 2.", 8},                    // 105
    {"The memory reset period (MEMORY_RESET) of a Viterbi Decoder must be >= VD_DEPTH.", 8},                      // 106
    {"The value (MEMORY_RESET*N) of a Viterbi Decoder must be <= MAX_BLOCK_SIZE.", 8},                            // 107
    {"The period of any bit_pattern for BGEN must be >= 0 but <= 32.", 8},                                        // 108
    {"The winodw length of a RECW must be >= 1.", 8},                                                             // 109
    {"The length of the filter's impulse response must be < MAX_BLOCK_SIZE samples.", 8},                         // 110
    {"System definition is missing.", 8},                                                                         // 111
    {"The %s inside the system %s is out of memory.", 8},                                                         // 112
    {"Not enough memory to display report.", 8},                                                                  // 113
    {"Check node connections at input and output of RF subsystem.", 8},                                           // 114
    {"The output and input(s) connected at node %s in system %s must have the same type.", 8},                    // 115
    {"The keyword POR is missing from the datablock %s.", 8},                                                     // 116
    {"Divergence in LMS equalization algorithm. Wrong values for DELTA may cause overflow.", 8},                  // 117
    {"The value assigned to the parameter %s is very large and may cause overflow.", 8},                          // 118
    {"The element connected to node %s in system %s can't be open.", 8},                                          // 119
    {"An error was encountered while scheduling elements in the system %s.", 8},                                  // 120
    {"The mixer connection at node %s caused an invalid topology in the system %s.", 8},                          // 121
    {"The nonlinear element connection at node %s caused an invalid topology in the system %s.", 8},              // 122
    {"The subsystem %s must be a two port subsystem.", 8},                                                        // 123
    {"Error in the DSP-RF interface in system %s.", 8},                                                           // 124
    {"The format of the datasections under label as %s are not concordant.", 4},                                  // 125
    {"No right datasection in the datasections labeled as %s for nonlinear curve fitting, the result may not be correct.",
     8},                                                                                                   // 126
    {"Can't do multitone analysis since the selected source is not suitable for multitone analysis.", 8},  // 127
    {"The FQI95 component supports only a 9600 bps or a 4800 bps frame data rates", 8},                    // 128
    {"Unable to process the %s inside the system %s due to insufficient input samples.", 4},               // 129
    {"An invalid multichannel topology resulted from the connection at node %s in the system %s.", 8},     // 130
    {"According to the sampling rate %s and the specified MIN_BW, \n the estimated impulse response maybe inaccurate (truncated). This maybe solved by reducing the specified MIN_BW.",
     8},                                                                                               // 131
    {"The fundamental input frequency resulted in two different frequencies at nodes %s and %s.", 8},  // 132
    {"The %s inside the system %s requires a minimum number of input samples which exceeds %s samples = MAX_BLOCK_SIZE.",
     8},  // 133
    {"The %s inside the system %s requires a minimum number of input samples which exceeds %s samples = MAX_BLOCK_SIZE.",
     8},  // 134
    {"The number of input samples into either input of the CONV element may not exceed MAX_BLOCK_SIZE/2 samples.",
     8},                                                                                                      // 135
    {"Error processing the %s inside the system %s due to different input sampling rates.", 8},               // 136
    {"Error processing the %s inside the system %s due to different input center frequencies.", 8},           // 137
    {"The system %s represents an invalid mixed topology.", 8},                                               // 138
    {"The connections at node %s in the system %s are invalid.", 8},                                          // 139
    {"The specified minimum bandwidth (MIN_BW) and the simulation time step %s may result in aliasing.", 8},  // 140
    {"Based on the simulation time step %s, the frequency separation between the input carriers is large and may result in aliasing.",
     8},  // 141
    {"Wide phase noise data spectrum (i.e., calculated RMS frequency deviation is not << F1). Results may be inaccurate.",
     8},                                                                                                         // 142
    {"Multiple functional/DSP output connections were detected at node %s in the system %s.", 8},                // 143
    {"Fenwyck no longer supports the keywords MODULATION and DEMODULATION.", 8},                                 // 144
    {"The T2 value for the waveform component %s must be larger than T1.", 8},                                   // 145
    {"The PERIOD value for the waveform component %s must be larger than or equal to T2.", 8},                   // 146
    {"The PERIOD value for the waveform component %s must be larger than the time step = 1.0/SAMPLE_RATE.", 8},  // 147
    {"The DUTY value for the waveform component %s must be larger than 0.0 and smaller than 1.0.", 8},           // 148
    {"T1 and T2 for the waveform component %s must be larger than 0 second and T1 + T2 > PERIOD*DUTY.", 8},      // 149
    {"The traffic channel block interleaving/deinterleaving components for IS-95 support only the following frame data rates: 9600 bps, 4800 bps, 2400 bps, and 1200 bps.",
     8},                                                                       // 150
    {"The maximum shift register length for the LFSR component is 32.", 8},    // 151
    {"The nested system %s may only be functional or linear electrical.", 8},  // 152
    {"The FIRIS95 filter may only be used with a %s sampling rate.", 8},       // 153
    {"The Walsh function number (WF_NUM) in the WALSHGEN component must always be an integer less than 2 to the power N.",
     8},                                                                                                // 154
    {"The number of bits per symbol(N) in the WALSHMOD component must be an positive integer.", 8},     // 155
    {"%s is missing probe name.", 8},                                                                   // 156
    {"An error was encountered while processing the mask data for the LONGCD95 component.", 8},         // 157
    {"An error was encountered while reading the FIR tap coefficients data.", 8},                       // 158
    {"Missing data block for FIR component.", 8},                                                       // 159
    {"The constellation order (M) for a QAM modulator/demodulator should be a power of 4.", 8},         // 160
    {"The pole value for the component %s shouldn't be 0.", 8},                                         // 161
    {"The real pole part for the component %s should be negative.", 8},                                 // 162
    {"The TYPE parameter for the component %s may only assume the values %s.", 8},                      // 163
    {"The Peak log error (E) value for the component %s should not be smaller than 0dB.", 8},           // 164
    {"The log error cycle (EC) value for the component %s should be larger than 0dB.", 8},              // 165
    {"The negative output saturation voltage (VN) value for the component %s should be negative.", 8},  // 166
    {"The positive output saturation voltage (VP) value for the component %s should be positive.", 8},  // 167
    {"The gain value for the component %s should be positive.", 8},                                     // 168
    {"The NSAMP parameter for the %s probe should be <= MAX_BLOCK_SIZE.", 8},                           // 169
    {"The CORRELATION_LENGTH for the component %s should be <= MAX_BLOCK_SIZE.", 8},                    // 170
    {"Based on the time step of the input signal into the MRFC component, the specified maximum path delay is too large.",
     8},  // 171
    {"The number of input sample (NSAMP) into the %s component must be >= than the sum of the other two parameters.",
     8},                                                                                    // 172
    {"For the element %s, the value %s assigned to the parameter %s is out of range.", 8},  // 173
    {"For parse %s file - %s - %s", 8},                                                     // 174
    {"Non-zero frequency was detected at the input of the IQMOD.", 8},                      // 175
    {"A zero voltage is assigned to the VREF parameter for the %s element.", 8},            // 176
    {"A zero voltage is assigned to the REF parameter for the %s element.", 8},             // 177
    {"According to the sampling rate %s and the specified MIN_BW, \n the length of the impulse response may exceede the maximum allowed limit of %s samples.",
     8},  // 178
    {"According to the sampling rate %s the specified MIN_BW, \n the estimated impulse response maybe inaccurate (truncated). This maybe solved by reducing the specified MIN_BW.",
     8},                                                                                                  // 179
    {"Divergence in RLS equalization algorithm. Wrong values for LAMBDA may cause overflow.", 8},         // 180
    {"An out-of-range input value of %s was detected at the input of the math function element %s.", 8},  // 181
    {"Some input values were detected as %s, the math function element %s just took %s as input value. The results may not be accurate.",
     4},                                                                             // 182
    {"Error in data storage.", 8},                                                   // 183
    {"The probe %s is referenced more than once through the same system path.", 8},  // 184
    {"The system %s needs at least one RF source for RF analysis.", 8},              // 185
    {"The system %s can not have any RF SOURCE.", 8},                                // 186
    {"The system %s needs at least one RF SOURCE.", 8},                              // 187
    {"RF SOURCE should only be applicable to RF system, SWEEP should only be applicable to DSP/Mixed system.",
     8},                                                                             // 188
    {"The use of external ports with the mixed mode system %s is not allowed.", 8},  // 189
    {"No top-level system available for simulation.", 8},                            // 190
    {"The last calculated ratio (local maximum/global maximum) of the impulse response is %s > MAX_RATIO.\n You may consider increasing MAX_RATIO or decreasing MIN_BW.",
     4},                                                                                                   // 191
    {"No value assigned to the parameter %s.", 8},                                                         // 192
    {"Required paraemter %s not provided.", 8},                                                            // 193
    {"The specified Doppler Frequency (FD) is larger than half the input signal sampling frequency.", 8},  // 194
    {"The Phase noise TYPE parameter may only be 0 (low Q) or 1 (high Q).", 8},                            // 195
    {"The signal sampling frequency must be at least twice the specified FDEV phase noise corner frequency.",
     8},                                                                               // 196
    {"Must provide all phase noise corner frequencies F1, F2, and FDEV.", 8},          // 197
    {"The TYPE parameter of the PSDP element may only assume the values 0 or 1.", 8},  // 198
    {"For Type 3 CMULT, the lower input carrier frequency %s is more than half the input envelope sampling frequency %s.",
     8},                                                                                                      // 199
    {"The value %s assigned to the predefined variable %s is out of range.", 8},                              // 200
    {"The max. frequency offset (FDEV) for the PNP element exceeded half the input sampling frequency.", 8},  // 201
    {"Redefinition for subsystem: %s. (Note: The program only use the first 8 characters for subsystem name)",
     8},  // 202
    {"The input carriers have a frequency separation of %sHz which exceeds half the inputs sampling rate %sHz",
     8},                                                                                                  // 203
    {"Invalid specification for metalization: only specify (MET1,MET2,MET3) or RS : '%s'.", 8},           // 204
    {"Check for possible invalid connections inside the system %s at (or leading to) node %s.", 8},       // 205
    {"The number of SOURCE or SWEEP is limited to 30.", 8},                                               // 206
    {"%s is a system reserved term, please use other name to Label this %s Block", 8},                    // 207
    {"%s is a system reserved term, please rename this user defined variable in the Variable Block", 8},  // 208
    {"More than two variables are swept in the %s %s.", 8},                                               // 209
    {"No swept variables are allowed when CARRIERS is specified in the RF Source %s.", 8},                // 210
    {"Polynomial curve-fitting errors are %s and %s, the results may be not accurate.", 8},               // 211
    {"Can't load MATLAB Library", 8},                                                                     // 212
    {"Can't start MATLAB engine", 8},                                                                     // 213
    {"Calculation error from MATLAB engine: may be inccorect MatLab commands", 8},                        // 214
    {"Null pointer for MATLAB model: Function output not assigned", 8},                                   // 215
    {"Wrong parameter for MATLAB model: may be devided by zero", 8},                                      // 216
    {"The WINDOW_TYPE parameter may only assume the values 0(Bartlett), 1(Hanning), 2(Hamming), 3(Blackman)",
     8},                                                                           // 217
    {"Don't know how to handle equation %s because %s is given in dB.", 8},        // 218
    {"Variable %s isn't specified.", 8},                                           // 219
    {"Source has a wrong sampling rate.", 8},                                      // 220
    {"%s data in the datablock %s is ignored because %s doesn't support it.", 4},  // 221
    {"Undetermined error.", 8},                                                    // 222, reserved
    {"Undetermined error.", 8},                                                    // 223, reserved
    {"Undetermined error.", 8},                                                    // 224, reserved
    {"Undetermined error.", 8},                                                    // 225, reserved
    {"Undetermined error.", 8},                                                    // 226, reserved
    {"Undetermined error.", 8},                                                    // 227, reserved
};

// Reports nest when an allocation inside a report fails; one nested report of message 62 is
// tried, deeper ones are dropped so that a lasting shortage cannot recurse.
int g_report_depth = 0;

int clamp_number(int number) { return (number < 0 || number >= SYSMSG_TABLE_SIZE) ? SYSMSG_UNDETERMINED : number; }

// Length of the text without its trailing blanks.
size_t trimmed_length(const char* s) {
    if (!s) return 0;
    size_t n = std::strlen(s);
    while (n > 0 && s[n - 1] == ' ') --n;
    return n;
}

struct ArgText {
    const char* p;
    size_t n;
};

// The table text with each "%s" replaced by the next argument (missing ones empty).
// Only "%s" is a placeholder, so a stray '%' in an argument or a row prints as itself.
char* fill_placeholders(const char* format, const ArgText args[3], const char* prefix, size_t prefix_len) {
    size_t len = prefix_len + std::strlen(format) + 1;
    for (int i = 0; i < 3; ++i) len += args[i].n;
    auto* out = static_cast<char*>(eng_malloc(static_cast<ptrdiff_t>(len)));
    if (!out) return nullptr;
    char* w = out;
    std::memcpy(w, prefix, prefix_len);
    w += prefix_len;
    int next = 0;
    for (const char* f = format; *f; ++f) {
        if (f[0] == '%' && f[1] == 's') {
            if (next < 3) {
                std::memcpy(w, args[next].p, args[next].n);
                w += args[next].n;
            }
            ++next;
            ++f;
        } else {
            *w++ = *f;
        }
    }
    *w = '\0';
    return out;
}

}  // namespace

const char* sys_message_text(int number) { return kMessageTable[clamp_number(number)].text; }
int sys_message_kind(int number) { return kMessageTable[clamp_number(number)].kind; }

char* sys_format_message(int number, int line, bool line_form, int kind, const char* s1, const char* s2, const char* s3,
                         int* kind_out) {
    number = clamp_number(number);
    ArgText args[3] = {
        {s1 ? s1 : "", trimmed_length(s1)}, {s2 ? s2 : "", trimmed_length(s2)}, {s3 ? s3 : "", trimmed_length(s3)}};
    // Severity 2 takes the row's own kind.
    if (kind == SYSMSG_KIND_SEVERITY) kind = kMessageTable[number].kind;

    char prefix[64];
    int prefix_len = 0;
    const char* format = nullptr;
    switch (kind) {
    case SYSMSG_KIND_PLAIN:
        // The first text as given (a closing blank is part of it), then the others trimmed.
        args[0].n = s1 ? std::strlen(s1) : 0;
        format = "%s%s%s";
        if (line_form) prefix_len = std::snprintf(prefix, sizeof prefix, "ERROR>>Line No: %d ==> ", line);
        // The host shows only information, warnings and errors.
        kind = SYSMSG_KIND_ERROR;
        break;
    case SYSMSG_KIND_WARNING:
        format = kMessageTable[number].text;
        prefix_len = line_form ? std::snprintf(prefix, sizeof prefix, "WARNING>>Line No: %d ==> ", line)
                               : std::snprintf(prefix, sizeof prefix, "WARNING: ");
        break;
    case SYSMSG_KIND_ERROR:
        format = kMessageTable[number].text;
        prefix_len = line_form ? std::snprintf(prefix, sizeof prefix, "ERROR>>Line No: %d ==> ", line)
                               : std::snprintf(prefix, sizeof prefix, "ERROR: ");
        break;
    default:
        format = "Unidentified error";
        kind = SYSMSG_KIND_ERROR;
        break;
    }
    if (kind_out) *kind_out = kind;
    return fill_placeholders(format, args, prefix, static_cast<size_t>(prefix_len));
}

namespace {
void report(int number, int line, bool line_form, int kind, const char* s1, const char* s2, const char* s3) {
    if (g_report_depth > 1) return;
    ++g_report_depth;
    int out_kind = SYSMSG_KIND_ERROR;
    char* text = sys_format_message(number, line, line_form, kind, s1, s2, s3, &out_kind);
    if (text) {
        sys_msglist_add(out_kind, text);
        std::free(text);
    }
    --g_report_depth;
}
}  // namespace

void SysReportMessage(int number, int line, int kind, const char* s1, const char* s2, const char* s3) {
    report(number, line, line != 0, kind, s1, s2, s3);
}

void SysReportLineMessage(int number, int line, int kind, const char* s1, const char* s2, const char* s3) {
    report(number, line, true, kind, s1, s2, s3);
}

void SysReportParseMessage(int number, int kind, const char* s1, const char* s2, const char* s3) {
    SysReportLineMessage(number, eng_parse_line, kind, s1, s2, s3);
    ++eng_parse_errors;
}

namespace {
void report_out_of_memory() { SysReportMessage(SYSMSG_OUT_OF_MEMORY, 0, SYSMSG_KIND_ERROR, nullptr, nullptr, nullptr); }
}  // namespace

void eng_report_text(const char* text) { SysReportMessage(0, 0, SYSMSG_KIND_PLAIN, text, nullptr, nullptr); }

void* eng_malloc(ptrdiff_t size) {
    if (size < 1) return nullptr;
    void* p = std::malloc(static_cast<size_t>(size));
    if (!p) report_out_of_memory();
    return p;
}

void* eng_calloc(ptrdiff_t count, ptrdiff_t size) {
    if (size < 1) return nullptr;
    void* p = count < 0 ? nullptr : std::calloc(static_cast<size_t>(count), static_cast<size_t>(size));
    if (!p && count != 0) report_out_of_memory();
    return p;
}

void* eng_realloc(void* block, ptrdiff_t size) {
    void* p = nullptr;
    if (size >= 0) p = block ? std::realloc(block, static_cast<size_t>(size)) : std::malloc(static_cast<size_t>(size));
    if (!p && size != 0) report_out_of_memory();
    return p;
}

void eng_free_list(void* list) {
    struct BlockList {
        int32_t count;
        void** items;
    };
    auto* l = static_cast<BlockList*>(list);
    if (!l) return;
    for (int32_t i = 0; i < l->count; ++i) std::free(l->items[i]);
    if (l->count != 0) std::free(l->items);
    std::free(l);
}

char* eng_str_upper(char* text) {
    if (!text) return text;
    for (char* c = text; *c; ++c)
        if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
    return text;
}

char* eng_trim_right(char* text) {
    if (!text) return text;
    text[trimmed_length(text)] = '\0';
    return text;
}
