#pragma once
// What the RF side asks of the host of a running analysis. The analysis driver installs these for
// the run; unset entries mean no stop request and no progress report.
struct RfHost {
    int (*stop_poll)() = nullptr;                  // nonzero: the user asked to stop
    void (*progress)(const char* text) = nullptr;  // a status text with progress 0
};
extern RfHost rf_host;
