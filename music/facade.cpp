// The music facade over the player and its output. After MusicStop every call is harmless: with no
// current song the queries read 0 and MusicPlay and MusicStop do nothing.
#include "music/device.h"
#include "music/music.h"
#include "music/player.h"

#include <algorithm>
#include <vector>

Song* currentSong;

Song* MusicInit() {
    // The screen-mode toggle re-runs start-up; the song already loaded (and perhaps playing) goes on.
    if (currentSong) return currentSong;
    SetModuleSource(MemoryFileOpen, MemoryFileClose, MemoryFileRead, MemoryFileSeek, MemoryFileTell);
    OpenOutput(44100);
    currentSong = LoadSong(nullptr);
    return currentSong;
}

int MusicPlay() {
    return StartPlayback(currentSong);
}

void MusicStop() {
    StopPlayback(currentSong);
    FreeSong(currentSong);
    currentSong = nullptr;
}

double MusicTime() {
    return (double)PlaybackTime(currentSong);
}

int MusicOrder() {
    return PlaybackOrder(currentSong);
}

int MusicRow() {
    return PlaybackRow(currentSong);
}

unsigned MusicUnderruns() {
    return underrunCount.load();
}

const char* MusicDeviceName() {
    return outputDevice ? outputDevice->name : "none";
}

int MusicSelectDevice(int kind) {
    if (kind != DeviceSdl && kind != DeviceClock && kind != DeviceManual) return 0;
    if (playingSong) return 0;
    requestedDevice = kind;
    if (outputDevice && outputDevice->kind != kind) OpenOutput(sampleRate);
    return 1;
}

void MusicStartAt(double seconds) {
    // A day of audio is far beyond the song and keeps the frame count well inside 64 bits.
    startSeconds = seconds > 0 ? (seconds < 86400 ? seconds : 86400) : 0;
}

void MusicAdvance(int frames, short* heard) {
    AdvanceOutput(frames, heard);
}

int MusicWalkPositions(long long step, long long end, void (*visit)(int order, double time, void* data),
                       void* data) {
    // The ticks also drive the pattern channels and voices the player shares; while a song plays they
    // belong to the mixer thread, otherwise they are put back as they were.
    if (playingSong || step <= 0) return 0;
    SetModuleSource(MemoryFileOpen, MemoryFileClose, MemoryFileRead, MemoryFileSeek, MemoryFileTell);
    Song* song = LoadSong(nullptr);
    if (!song) return 0;
    std::vector<Channel> savedChannels(channels, channels + ChannelCount);
    std::vector<Voice> savedVoices(voices, voices + VoiceCount);
    ResetSongPosition(song);
    int block = BlockFramesForRate(sampleRate);
    PositionRecord heard{};
    long long blocksDone = 0;
    for (long long frame = 0; frame < end; frame += step) {
        // A frame is heard while the device plays the block that holds it.
        for (; blocksDone <= frame / block; blocksDone++) heard = MixSongBlock(song, nullptr, nullptr, block);
        visit(heard.order, heard.timeMs, data);
    }
    FreeSong(song);
    std::copy(savedChannels.begin(), savedChannels.end(), channels);
    std::copy(savedVoices.begin(), savedVoices.end(), voices);
    return 1;
}
