#pragma once
// The array record the matrix and engine libraries share.
#include <string>

#include "matlabeng.h"

struct MxArrayObj {
    std::string name;
    int m = 0, n = 0;
    mxClassID cls = mxDOUBLE_CLASS;
    double* pr = nullptr;
    double* pi = nullptr;
};
