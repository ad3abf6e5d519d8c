// libFuzzer target: any byte string as a module, loaded and, when it loads, played for a while: three
// seconds (fuzz_xm), which reach the effects, envelopes and loops of the first rows, or two blocks
// (fuzz_xm_load), which still read every voice's first sample data but run a hundred times as many
// inputs a second through the loader.
#include "music/player.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#ifndef TLV_FUZZ_BLOCKS
#define TLV_FUZZ_BLOCKS 150
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 24)) return 0;
    SetMemoryFileBytes(data, (int32_t)size);
    UseMemoryFileSource();
    Song* song = LoadSong("fuzz");
    if (song != nullptr) {
        StartOfflineRender(song, 44100);
        std::vector<short> pcm((size_t)BlockFramesForRate(44100) * 2);
        for (int block = 0; block < TLV_FUZZ_BLOCKS; block++) RenderBlock(song, pcm.data());
        FreeSong(song);
    }
    SetMemoryFileBytes(nullptr, 0);
    return 0;
}
