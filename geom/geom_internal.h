// Helpers shared by the primitive units; not part of the subsystem's interface.
#pragma once

#include <cmath>

// Degrees to radians with the divisor every primitive uses.
inline double Radians(double degrees) {
    return degrees / 57.29577951308232;
}

// 1 if a single-precision counter stepping by step from 0 always moves on below limit; a zero,
// negative or vanishing step would otherwise spin forever (slices above 360 in integer division give
// a step of 0).
inline int StepAdvances(float step, float limit) {
    float top = std::fabs(limit);
    return step > 0 && step >= std::nextafter(top, INFINITY) - top;
}

// Binds textureTable[slot]; slots past the table bind the default texture instead of reading past it.
void BindSlot(unsigned slot);
