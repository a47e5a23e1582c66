/* A program written for the FFTW 2.x interface, linked against libnxrfft2:
   a one-dimensional complex transform checked against a plain DFT, a
   forward and backward two-dimensional round trip, and a real
   two-dimensional transform. Prints one line per check and exits with 0
   when every result is within its tolerance. */
#include <math.h>
#include <stdio.h>

#include "fftw.h"
#include "rfftw.h"

#define N 24
#define ROWS 6
#define COLUMNS 10

static const double two_pi = 6.28318530717958647692;

/* The return value is a failure count of 0 or 1 that main adds up. A plan that could not be
   created is reported through here too, with error 1 against tolerance 0, so it prints FAILED and
   counts like a wrong result. */
static int report(const char* what, double error, double tolerance) {
  printf("%-40s max error %.3g %s\n", what, error, error <= tolerance ? "ok" : "FAILED");
  return error <= tolerance ? 0 : 1;
}

static int complex_one_dimensional(void) {
  fftw_complex in[N], out[N];
  double error = 0;
  int j, k;
  /* Without FFTW_IN_PLACE the result goes to out, and in keeps the samples that the plain DFT
     below sums again. */
  fftw_plan plan = fftw_create_plan(N, FFTW_FORWARD, FFTW_ESTIMATE);
  if (plan == NULL) return report("1-D complex plan", 1, 0);
  for (j = 0; j < N; ++j) {
    c_re(in[j]) = cos(0.3 * j) + 0.1 * j;
    c_im(in[j]) = sin(0.7 * j);
  }
  fftw_one(plan, in, out);
  for (k = 0; k < N; ++k) {
    double re = 0, im = 0;
    for (j = 0; j < N; ++j) {
      /* Reducing j * k modulo N first keeps the angle within one turn, where cos and sin lose no
         precision: j = k = 23 gives 529 % 24 = 1, so the angle is -two_pi / 24. */
      const double angle = -two_pi * (double)((j * k) % N) / N;
      re += c_re(in[j]) * cos(angle) - c_im(in[j]) * sin(angle);
      im += c_re(in[j]) * sin(angle) + c_im(in[j]) * cos(angle);
    }
    error = fmax(error, hypot(c_re(out[k]) - re, c_im(out[k]) - im));
  }
  fftw_destroy_plan(plan);
  return report("1-D complex forward, 24 points", error, 1e-12);
}

static int complex_round_trip(void) {
  fftw_complex data[ROWS * COLUMNS], original[ROWS * COLUMNS];
  double error = 0;
  int i;
  fftwnd_plan forward = fftw2d_create_plan(ROWS, COLUMNS, FFTW_FORWARD, FFTW_IN_PLACE);
  fftwnd_plan backward = fftw2d_create_plan(ROWS, COLUMNS, FFTW_BACKWARD, FFTW_IN_PLACE);
  if (forward == NULL || backward == NULL) return report("2-D complex plans", 1, 0);
  for (i = 0; i < ROWS * COLUMNS; ++i) {
    /* The transforms overwrite data, so original keeps the values to compare with. */
    c_re(data[i]) = c_re(original[i]) = (double)(i % 7) - 3;
    c_im(data[i]) = c_im(original[i]) = (double)(i % 5) * 0.5;
  }
  /* Both plans work in place, so there is no output array to pass, and the backward call reads
     what the forward one left in data. */
  fftwnd_one(forward, data, NULL);
  fftwnd_one(backward, data, NULL);
  /* Transforms are not scaled: the round trip multiplies by ROWS * COLUMNS. */
  for (i = 0; i < ROWS * COLUMNS; ++i)
    error = fmax(error, hypot(c_re(data[i]) / (ROWS * COLUMNS) - c_re(original[i]),
                              c_im(data[i]) / (ROWS * COLUMNS) - c_im(original[i])));
  fftwnd_destroy_plan(forward);
  fftwnd_destroy_plan(backward);
  return report("2-D complex 6x10 in-place round trip", error, 1e-13);
}

static int real_two_dimensional(void) {
  fftw_real in[ROWS][COLUMNS];
  /* Real input gives a conjugate-symmetric spectrum, so each row stores only 10 / 2 + 1 = 6 of its
     10 columns. */
  fftw_complex out[ROWS][COLUMNS / 2 + 1];
  double error = 0;
  int r, c, k1, k2;
  rfftwnd_plan plan = rfftw2d_create_plan(ROWS, COLUMNS, FFTW_REAL_TO_COMPLEX, FFTW_ESTIMATE);
  if (plan == NULL) return report("2-D real plan", 1, 0);
  for (r = 0; r < ROWS; ++r)
    for (c = 0; c < COLUMNS; ++c) in[r][c] = sin(0.5 * r + 0.2 * c) + 0.01 * r * c;
  rfftwnd_one_real_to_complex(plan, &in[0][0], &out[0][0]);
  for (k1 = 0; k1 < ROWS; ++k1)
    for (k2 = 0; k2 <= COLUMNS / 2; ++k2) {
      double re = 0, im = 0;
      for (r = 0; r < ROWS; ++r)
        for (c = 0; c < COLUMNS; ++c) {
          /* Each index product is reduced by its own dimension's length: r = k1 = 5 gives 25 % 6 =
             1, a sixth of a turn. */
          const double angle =
              -two_pi * ((double)((r * k1) % ROWS) / ROWS + (double)((c * k2) % COLUMNS) / COLUMNS);
          re += in[r][c] * cos(angle);
          im += in[r][c] * sin(angle);
        }
      error = fmax(error, hypot(c_re(out[k1][k2]) - re, c_im(out[k1][k2]) - im));
    }
  rfftwnd_destroy_plan(plan);
  return report("2-D real-to-complex 6x10", error, 1e-12);
}

/* The checks run one after another even when an earlier one fails; the sum is then reduced to an
   exit code of 0 or 1. */
int main(void) {
  int failures = 0;
  printf("libnxrfft2: fftw_real is %d bytes\n", fftw_sizeof_fftw_real());
  failures += complex_one_dimensional();
  failures += complex_round_trip();
  failures += real_two_dimensional();
  return failures == 0 ? 0 : 1;
}
