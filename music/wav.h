// WAV files of 16-bit stereo PCM, as the player renders them.
#pragma once

#include <cstdint>
#include <cstdio>

// A WAV file being written block by block: the header's sizes are filled in when it is finished.
struct WavStream {
    FILE* file;
    uint32_t frames; // written so far
    int error;       // errno of the first failure, 0 while all is well
};

// Creates path and writes a header for rate; 1 on success, else 0 with error set.
int WavBegin(WavStream* wav, const char* path, unsigned rate);
// Appends frames of interleaved left/right samples; 0 (with error set) once anything failed, including
// more audio than a WAV file can hold.
int WavAppend(WavStream* wav, const short* samples, unsigned frames);
// Fills in the sizes and closes the file; 1 when the whole file was written.
int WavEnd(WavStream* wav);

// Writes frames of interleaved left/right samples at rate as a canonical 44-byte-header WAV file;
// 1 on success, 0 when the file cannot be written completely.
int WriteWav(const char* path, const short* samples, unsigned frames, unsigned rate);
