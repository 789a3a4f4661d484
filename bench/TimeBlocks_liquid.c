/* liquid-dsp's 8-tap RLS equaliser on the work of bench_TimeBlocks' rlse_8 case: random +-1
   symbols made beforehand, the desired output the symbol one sample back. Prints
   "rlse_8 samples_per_second", the median of RUNS runs (argument 1, default 5). */
#include <liquid/liquid.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static int by_value(const void* a, const void* b) {
    const double x = *(const double*)a, y = *(const double*)b;
    return x < y ? -1 : x > y;
}

int main(int argc, char** argv) {
    const unsigned n = 300000;
    const int runs = argc > 1 && atoi(argv[1]) > 0 ? atoi(argv[1]) : 5;
    float* x = malloc(n * sizeof *x);
    double* rates = malloc((size_t)runs * sizeof *rates);
    srand(1);
    for (unsigned i = 0; i < n; ++i) x[i] = (rand() & 1) ? -1.0f : 1.0f;
    float sum = 0;
    for (int r = 0; r < runs; ++r) {
        eqrls_rrrf q = eqrls_rrrf_create(NULL, 8);
        eqrls_rrrf_set_bw(q, 0.99f);
        struct timespec t0, t1;
        clock_gettime(CLOCK_MONOTONIC, &t0);
        float y = 0;
        for (unsigned i = 0; i < n; ++i) {
            eqrls_rrrf_push(q, x[i]);
            eqrls_rrrf_execute(q, &y);
            eqrls_rrrf_step(q, i ? x[i - 1] : 0.0f, y);
            sum += y;
        }
        clock_gettime(CLOCK_MONOTONIC, &t1);
        rates[r] = n / ((t1.tv_sec - t0.tv_sec) + 1e-9 * (t1.tv_nsec - t0.tv_nsec));
        eqrls_rrrf_destroy(q);
    }
    qsort(rates, (size_t)runs, sizeof *rates, by_value);
    printf("rlse_8 %.0f\n", rates[runs / 2]);
    fprintf(stderr, "(output sum %g)\n", sum);
    free(rates);
    free(x);
    return 0;
}
