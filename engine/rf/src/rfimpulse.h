#pragma once
// Impulse responses of an RF subsystem for a time-domain run: the subsystem's network solved at
// N frequencies around the carrier for each input port, each spectrum turned into complex
// baseband samples by an inverse FFT and trimmed to its significant length; likewise the output
// noise of each output port and the voltage and power probes inside.
//
// The caller (the RF-subsystem block) hands a zero-filled ImpulseResult, keeps it for the run and
// releases it with rf_impulse_free.
#include <cstdint>

#include "cnum.h"

struct SystemRecord;

struct SampledResponse {
    int32_t count;
    Cd* samples;  // at times 0, Ts, 2 Ts, ...
    Cd* second;   // zero for responses; the white Gaussian sequence of a noise record
};

struct OutputResponse {
    char* probe_name;  // NAME of the VP on the output node, or null
    int32_t probe_id;
    char* name;                   // the VP's instance name, or the first connected element's
    SampledResponse** responses;  // one per input
    SampledResponse* noise;
};

struct ProbeResponse {
    char* probe_name;
    int32_t probe_id;
    char* name;
    int32_t unused;
    double carrier;
    double sampling_time;
    SampledResponse** responses;  // one per input: the probe node's voltage, or a PP's first pin
    SampledResponse** second;     // PP only: the current through the probe, per input
};

struct ImpulseResult {
    int32_t inputs, outputs, node_probes, element_probes;
    OutputResponse** out;
    ProbeResponse** node;
    ProbeResponse** element;
};

// 0 done or stopped by the user, 1 failed (reported, or an element failed).
[[nodiscard]] int rf_impulse_response(SystemRecord* s, ImpulseResult* result, double ts, double fc);
// Leading samples of an n-sample response to keep (the MAX_RATIO rule): up to and with its last
// significant local maximum; report allows message 191.
int rf_impulse_length(const Cd* h, int n, int report, const char* name, int line = 0);
void rf_impulse_free(ImpulseResult* result);
