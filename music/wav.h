// WAV files of 16-bit stereo PCM, as the player renders them.
#pragma once

// Writes frames of interleaved left/right samples at rate as a canonical 44-byte-header WAV file;
// 1 on success, 0 when the file cannot be written completely.
int WriteWav(const char* path, const short* samples, unsigned frames, unsigned rate);
