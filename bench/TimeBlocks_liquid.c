/* liquid-dsp's 8-tap RLS equaliser on the work of bench_TimeBlocks' rlse_8 case: random +-1
   symbols, the desired output the symbol one sample back. Prints "rlse_8 samples_per_second". */
#include <liquid/liquid.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

int main(void) {
    const unsigned n = 300000;
    float* x = malloc(n * sizeof *x);
    srand(1);
    for (unsigned i = 0; i < n; ++i) x[i] = (rand() & 1) ? -1.0f : 1.0f;
    eqrls_rrrf q = eqrls_rrrf_create(NULL, 8);
    eqrls_rrrf_set_bw(q, 0.99f);
    struct timespec t0, t1;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    float y = 0, sum = 0;
    for (unsigned i = 0; i < n; ++i) {
        eqrls_rrrf_push(q, x[i]);
        eqrls_rrrf_execute(q, &y);
        eqrls_rrrf_step(q, i ? x[i - 1] : 0.0f, y);
        sum += y;
    }
    clock_gettime(CLOCK_MONOTONIC, &t1);
    const double s = (t1.tv_sec - t0.tv_sec) + 1e-9 * (t1.tv_nsec - t0.tv_nsec);
    printf("rlse_8 %.0f\n", n / s);
    fprintf(stderr, "(output sum %g)\n", sum);
    eqrls_rrrf_destroy(q);
    free(x);
    return 0;
}
