/*
 * Writes 16-bit stereo PCM WAV files in three steps: WavBegin writes a 44-byte header with both
 * sizes zero, WavAppend streams frames after it, and WavEnd seeks back to fill the RIFF size at
 * offset 4 and the data size at offset 40, then closes. WavStream carries the file, the frames
 * written and the errno of the first failure. Once that is set, appends write nothing and return
 * 0, and WavEnd skips the sizes but still closes. WriteWav runs the three steps for one buffer.
 */
#include "music/wav.h"

#include <cerrno>
#include <cstring>

// The data of a WAV file is at most 2^32 - 1 - 36 bytes.
static const uint32_t maxFrames = (0xffffffffu - 36) / 4;

// Little-endian: the low byte first, as the WAV format stores every number.
static void Put16(unsigned char* at, unsigned value) {
    at[0] = (unsigned char)value;
    at[1] = (unsigned char)(value >> 8);
}

static void Put32(unsigned char* at, uint32_t value) {
    Put16(at, value & 0xffff);
    Put16(at + 2, value >> 16);
}

static void Fail(WavStream* wav, int error) {
    // Only the first failure is kept; one that left errno at 0 is recorded as EIO.
    if (!wav->error) wav->error = error ? error : EIO;
}

int WavBegin(WavStream* wav, const char* path, unsigned rate) {
    *wav = WavStream{};
    // Format tag 1 (PCM) and 2 channels; bytes 4–7 and 40–43 stay zero until WavEnd.
    unsigned char header[44] = {'R', 'I', 'F', 'F', 0,  0, 0, 0, 'W', 'A', 'V', 'E',
                                'f', 'm', 't', ' ', 16, 0, 0, 0, 1,   0,   2,   0};
    Put32(header + 24, rate);
    // Byte rate is rate × 4 because a frame is two 2-byte samples, so 44100 gives 176400; block
    // align is 4 and sample width 16.
    Put32(header + 28, rate * 4);
    Put16(header + 32, 4);
    Put16(header + 34, 16);
    memcpy(header + 36, "data", 4);
    wav->file = std::fopen(path, "wb");
    if (wav->file == nullptr) {
        Fail(wav, errno);
        return 0;
    }
    if (std::fwrite(header, 1, sizeof header, wav->file) != sizeof header) Fail(wav, errno);
    return !wav->error;
}

int WavAppend(WavStream* wav, const short* samples, unsigned frames) {
    if (wav->error || frames == 0) return !wav->error;
    // Written as a subtraction so that wav->frames + frames cannot wrap; maxFrames works out to
    // 1073741814.
    if (frames > maxFrames - wav->frames) {
        Fail(wav, EFBIG);
        return 0;
    }
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // The samples are already in the file's byte order.
    if (std::fwrite(samples, 4, frames, wav->file) != frames) Fail(wav, errno);
#else
    // On big-endian hosts each sample is swapped into a 4096-byte buffer, which is flushed when
    // full or after the last sample.
    unsigned char buffer[4096];
    size_t fill = 0;
    for (size_t i = 0; !wav->error && i < (size_t)frames * 2; i++) {
        Put16(buffer + fill, (unsigned)(uint16_t)samples[i]);
        fill += 2;
        if (fill == sizeof buffer || i + 1 == (size_t)frames * 2) {
            if (std::fwrite(buffer, 1, fill, wav->file) != fill) Fail(wav, errno);
            fill = 0;
        }
    }
#endif
    wav->frames += frames;
    return !wav->error;
}

int WavEnd(WavStream* wav) {
    if (wav->file == nullptr) return 0;
    // frames never exceeds maxFrames, so 1073741814 × 4 = 4294967256 and 36 more still fit in 32
    // bits.
    uint32_t dataBytes = wav->frames * 4u;
    unsigned char size[4];
    if (!wav->error) {
        Put32(size, 36 + dataBytes);
        if (std::fseek(wav->file, 4, SEEK_SET) != 0 || std::fwrite(size, 1, 4, wav->file) != 4)
            Fail(wav, errno);
        Put32(size, dataBytes);
        if (std::fseek(wav->file, 40, SEEK_SET) != 0 || std::fwrite(size, 1, 4, wav->file) != 4)
            Fail(wav, errno);
    }
    // Closing flushes what is still buffered, so its failure is a write failure too.
    if (std::fclose(wav->file) != 0) Fail(wav, errno);
    wav->file = nullptr;
    return !wav->error;
}

int WriteWav(const char* path, const short* samples, unsigned frames, unsigned rate) {
    WavStream wav;
    // Results are not checked between steps because the stream's error state carries forward and
    // WavEnd returns 0 once anything failed, including a file that never opened.
    WavBegin(&wav, path, rate);
    WavAppend(&wav, samples, frames);
    return WavEnd(&wav);
}
