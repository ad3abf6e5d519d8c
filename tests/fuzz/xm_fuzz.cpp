// libFuzzer target: any byte string as a module, loaded and, when it loads, played for a few seconds.
#include "music/player.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 24)) return 0;
    SetMemoryFileBytes(data, (int32_t)size);
    UseMemoryFileSource();
    Song* song = LoadSong("fuzz");
    if (song != nullptr) {
        StartOfflineRender(song, 44100);
        std::vector<short> pcm((size_t)BlockFramesForRate(44100) * 2);
        // Three seconds of audio reach the effects, envelopes and loops of the first rows.
        for (int block = 0; block < 150; block++) RenderBlock(song, pcm.data());
        FreeSong(song);
    }
    SetMemoryFileBytes(nullptr, 0);
    return 0;
}
