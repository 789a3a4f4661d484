#pragma once
// The model labels that line elements name (their substrate), and the generated data labels.
#include <string>

#include "pnl/pnl.h"

struct ModelLabel {
    std::string label;   // the first word of the element's label
    std::string subckt;  // the first word of the sub-circuit's name
    PnlHandle inst = nullptr;
    bool found = false;  // a substrate was written for it
    ModelLabel* next = nullptr;
    ModelLabel* prev = nullptr;
};

// 0 for a null label; 1 when the label (compared without case) is listed already or was added
// at the front of the list.
int AddModelLabel(const char* label, const char* subckt, PnlHandle inst);
[[nodiscard]] ModelLabel* ModelLabelAlloc();  // the next entry of the current block of 16
ModelLabel* nl_model_labels();                // newest first
int nl_model_label_blocks();                  // blocks taken in this run
// "label" and the run's counter; a new text that the caller frees.
[[nodiscard]] char* NewLabelName();
// Empties the list and restarts the counter; every run starts here.
void nl_labels_reset();
