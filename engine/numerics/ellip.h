#pragma once
// Complete elliptic integral of the first kind K(k) and Jacobi sn(u, k), modulus k (not k^2).
float ELLIPK(const float* k);
float JACSN(const float* u, const float* k);
