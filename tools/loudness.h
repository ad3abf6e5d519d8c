// Loudness as broadcast meters weigh it (ITU-R BS.1770, K weighting, ungated): xmrender prints it and
// the song's tests measure the mix with the same filters.
#pragma once

#include <cmath>

// One second-order section, run in double precision (transposed direct form II).
struct Biquad {
    double b0, b1, b2, a1, a2;
    double z1, z2;
};

inline double Filter(Biquad* f, double x) {
    double y = f->b0 * x + f->z1;
    f->z1 = f->b1 * x - f->a1 * y + f->z2;
    f->z2 = f->b2 * x - f->a2 * y;
    return y;
}

// The K weighting, a high shelf (+4 dB above about 1.7 kHz, for the head) then a high pass (about 38 Hz),
// derived for the rate from their analog prototypes: at 48 kHz they give the standard's own coefficients,
// and at any rate the same curve.
inline void KWeighting(double rate, Biquad* shelf, Biquad* highPass) {
    const double pi = 3.14159265358979323846;
    double k = std::tan(pi * 1681.974450955533 / rate), q = 0.7071752369554196;
    double vh = std::pow(10.0, 3.999843853973347 / 20.0), vb = std::pow(vh, 0.4996667741545416);
    double a0 = 1.0 + k / q + k * k;
    *shelf = Biquad{(vh + vb * k / q + k * k) / a0,
                    2.0 * (k * k - vh) / a0,
                    (vh - vb * k / q + k * k) / a0,
                    2.0 * (k * k - 1.0) / a0,
                    (1.0 - k / q + k * k) / a0,
                    0,
                    0};
    k = std::tan(pi * 38.13547087602444 / rate);
    q = 0.5003270373238773;
    a0 = 1.0 + k / q + k * k;
    *highPass = Biquad{1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0, 0, 0};
}

// Ungated loudness of 16-bit audio: the K-weighted squares of the two sides summed over frames; silence
// reads -200.
inline double Lufs(double weightedSquares, double frames) {
    return frames > 0 && weightedSquares > 0
               ? -0.691 + 10.0 * std::log10(weightedSquares / frames / (32768.0 * 32768.0))
               : -200.0;
}
