/*
 * Keeps the generator's single 32-bit state, which each Rand call advances, and defines the shared
 * animation values.
 */
#include "base/runtime.h"

static unsigned randState = 1;

void Srand(unsigned seed) {
    randState = seed;
}

int Rand() {
    // Unsigned overflow wraps, so the state stays modulo 2^32 on every system.
    randState = randState * 214013u + 2531011u;
    return (int)((randState >> 16) & 0x7fff);
}

unsigned RandState() {
    return randState;
}
void SetRandState(unsigned state) {
    randState = state;
}

float brightness = 1.0f;
float animTime = 0.0f;
float spinAngle = 0.0f;
float swayValue = 0.0f;
