// Process-wide values shared by every subsystem: the seeded generator and the animation values
// that scenes set and primitives read.
#pragma once

// The generator of the Windows C runtime's rand, reproduced bit for bit on every system: the seeded
// textures and layouts are the pictures this exact sequence gives. Never use the C library's rand for them.
void Srand(unsigned seed); // state = seed
int Rand();                // state = state * 214013 + 2531011; returns bits 16..30 (0..32767)
unsigned RandState();      // the raw 32-bit state, for tests and for saving around side work
void SetRandState(unsigned state);

extern float brightness; // colour multiplier for fades; 1.0 at start
extern float animTime;   // animation phase set by some scenes each frame
extern float spinAngle;  // set by the title and wheel scenes
extern float swayValue;  // set by the title and wheel scenes
