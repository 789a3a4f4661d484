#pragma once
// Services that the variable, equation and sweep code needs of the element records, the systems
// and the RF models. Those modules install their routines here at engine start; a null entry is
// skipped, so the variable and sweep code also runs on its own (as the tests do).
#include <cstdint>

struct EngElementServices {
    // Writes a parameter value into an element record.
    void (*set_param)(void* element, int index, double value);
    // Checks an element's parameters again after a change; nonzero when the check failed.
    int (*check_params)(void* element);
    // True for the S-parameter magnitudes, which take the square root of a power ratio.
    int (*is_sparam_magnitude)(void* element, int index);
    // ORs sweep-slot bits into the dependency masks of an element and of its system.
    void (*add_sweep_mask)(void* system, void* element, uint32_t bits);
    // The models' frequency (set whenever FREQ is set) and their second frequency (set when a
    // sweep block is entered).
    void (*set_model_freq)(double freq);
    void (*set_model_freq2)(double freq);
    // The qualified probe name of a probe element.
    const char* (*probe_name)(void* element);
};

// Installs the services (null: none); the table is copied.
void eng_set_element_services(const EngElementServices* services);
const EngElementServices& eng_element_services();

// The start-up of the layers above the core (RF models, blocks), run by SysInitializeEngine once
// the element catalogue is built. The engine library sets it (engine/layers.cpp); the core on its
// own, as its tests link it, runs without.
void eng_set_layer_startup(void (*startup)());
void eng_start_layers();
