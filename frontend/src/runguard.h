#pragma once
// The guards of a run: floating-point faults counted as flags (never trapped), and faults of the
// code run inside a guard (an invalid access, an integer division by zero, an exception) turned
// into the code Windows gives them, so that the front end can report them and let the user save
// the work before it closes.
#include <functional>

namespace jq {

enum : unsigned {
    kAccessViolation = 0xC0000005u,
    kFloatDivideByZero = 0xC000008Eu,
    kFloatInvalid = 0xC0000090u,
    kFloatOverflow = 0xC0000091u,
    kFloatStack = 0xC0000092u,
    kFloatUnderflow = 0xC0000093u,
    kIntegerDivideByZero = 0xC0000094u,
    kIntegerOverflow = 0xC0000095u,
    kSoftwareException = 0xE06D7363u,
};

// Clears the overflow, division-by-zero and invalid-operation flags; the faults stay masked.
void MaskAnalysisFpExceptions();
// Whether one of those three flags was raised since.
bool FpErrorOccurred();
// Clears the flags again.
void RestoreFpExceptions();

// Runs the work; 0 when it ran through, else the fault's code. Guards may nest.
unsigned RunGuarded(const std::function<void()>& work);
// The text the user reads for a fault's code.
const char* ExceptionText(unsigned code);

}  // namespace jq
