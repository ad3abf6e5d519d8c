#include "app/capture.h"

#include "base/platform.h"
#include "base/runtime.h"
#include "music/music.h"
#include "music/wav.h"
#include "scenes/scenes.h"
#include "texgen/texgen.h"
#include "text/text.h"

#include <GL/gl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

static const long long captureRate = 44100;

// The end test of the live frame: the first frame whose song time passes it is the last one drawn.
static const float endTimeMs = 267000.0f;

static volatile std::sig_atomic_t interrupted = 0;
static long long tickPosition = 0;

static void OnInterrupt(int) { interrupted = 1; }

// Milliseconds of the steady clock, for the progress bar while the tick count follows the capture.
static unsigned RealTicks() {
    using namespace std::chrono;
    return (unsigned)duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

long long CaptureFramePosition(long long fromFrame, int fps, long long k) {
    return fromFrame + k * captureRate / fps;
}

unsigned CaptureTicks(long long position) { return (unsigned)(position * 1000 / captureRate); }

static unsigned CaptureTickSource() { return CaptureTicks(tickPosition); }

// Pieces no longer than a block, so the output refills every block before the device reaches it
// again, as the mixer thread would.
void CaptureAdvanceTo(long long* position, long long target, std::vector<short>* heard) {
    const int step = 884;
    while (*position < target) {
        int frames = (int)std::min<long long>(step, target - *position);
        short* into = nullptr;
        if (heard != nullptr) {
            heard->resize(heard->size() + (size_t)frames * 2);
            into = heard->data() + heard->size() - (size_t)frames * 2;
        }
        MusicAdvance(frames, into);
        *position += frames;
    }
}

// A live run draws tens of frames a second; its frames are taken to fall at 60 a second from the start of
// the music, whatever rate a capture draws at, so every block is seen and sections start where it starts
// them.
static const int liveFps = 60;

static long long LiveFramePosition(long long k) {
    return CaptureFramePosition(0, liveFps, k);
}

// Where the next start of the piece begins, in audio frames, and the frame the replay has in hand.
static long long seekTarget = 0;
static int seekFramePending = 0;
static int seekOrder = 0;
static double seekTime = 0.0;

// Drawn into the back buffer and never shown: the next frame clears it.
static void DrawUnshownFrame(int order, double time) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    RunTimelineAt(order, time);
}

// Each frame is replayed once the next one is known, so the last stays in hand.
static void ReplayFrame(int order, double time, void*) {
    if (seekFramePending) AdvanceTimeline(seekOrder, seekTime);
    seekFramePending = 1;
    seekOrder = order;
    seekTime = time;
}

void SetSeekTarget(long long target) {
    seekTarget = target;
}

void ReplaySeek() {
    // The values the piece starts with; the loading screen has just set brightness to the same 1.0.
    sectionOrder = 0;
    sectionStartTime = 0.0f;
    brightness = 1.0f;
    animTime = spinAngle = swayValue = 0.0f;
    seekFramePending = 0;
    if (seekTarget > 0) MusicWalkPositions(LiveFramePosition(1), seekTarget, ReplayFrame, nullptr);
    seekTarget = 0;
    if (!seekFramePending) return;
    seekFramePending = 0;
    // Drawn, not only replayed: the random generator and the GL switches come out as this frame leaves them.
    DrawUnshownFrame(seekOrder, seekTime);
}

// The live frames strictly between two capture frames, replayed without drawing; the last of them is
// drawn unshown when it belongs to another schedule row than the frame drawn last, because the random
// generator and the GL switches a frame leaves differ from row to row, not from frame to frame.
static void ReplayLiveFrames(long long* position, long long after, long long before,
                             const ScheduleRow** lastRow) {
    for (long long k = after / LiveFramePosition(1) + 1; LiveFramePosition(k) < before; k++) {
        CaptureAdvanceTo(position, LiveFramePosition(k), nullptr);
        tickPosition = *position;
        int order = MusicOrder();
        double time = MusicTime();
        if (LiveFramePosition(k + 1) >= before && &FindScheduleRow(order) != *lastRow) {
            DrawUnshownFrame(order, time);
            *lastRow = &FindScheduleRow(order);
        } else {
            AdvanceTimeline(order, time);
        }
    }
}

void PrepareLiveStart(double seconds) {
    SetSeekTarget((long long)(seconds * captureRate));
    MusicStartAt(seconds);
}

// Outputs are written under a temporary name and renamed over the target, which must therefore be
// a regular file or nothing yet: renaming over a device such as /dev/null would replace it.
static int CheckTarget(const std::string& path) {
    std::error_code error;
    std::filesystem::file_status status = std::filesystem::status(path, error);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        std::fprintf(stderr, "tolvarin: cannot write %s: not a regular file\n", path.c_str());
        return 0;
    }
    return 1;
}

// Paths are checked before any work: a bad one costs nothing and leaves nothing behind.
static int CheckWritable(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "tolvarin: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        return 0;
    }
    std::fclose(file);
    std::remove(path.c_str());
    return 1;
}

// ffmpeg reads raw frames on its standard input; the arguments go to it directly, never through a
// shell, so no file name can change what runs.
static int StartEncoder(PlatformProcess* encoder, const AppOptions* options, const std::string& wavPath,
                        const std::string& outPath) {
    std::string size = std::to_string(options->width) + "x" + std::to_string(options->height);
    std::string rate = std::to_string(options->fps);
    const char* argv[] = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "rawvideo",
                          "-pixel_format", "rgba", "-video_size", size.c_str(), "-framerate", rate.c_str(),
                          "-i", "pipe:0", "-i", wavPath.c_str(), "-vf", "vflip", "-c:v", "libx264",
                          "-pix_fmt", "yuv420p", "-crf", "18", "-c:a", "aac", "-b:a", "192k", "-shortest",
                          "-f", "mp4", outPath.c_str(), nullptr};
    return PlatformStartProcess(encoder, argv);
}

// A bar on the terminal; nothing when stderr goes to a file or a pipe.
static void ShowProgress(long long done, long long total, unsigned startTicks) {
    static const int terminal = isatty(2);
    static unsigned lastShown = 0;
    if (!terminal) return;
    unsigned now = RealTicks();
    if (done != total && now - lastShown < 100) return;
    lastShown = now;
    double seconds = (now - startTicks) / 1000.0;
    double speed = seconds > 0.0 ? done / seconds : 0.0;
    double left = speed > 0.0 ? (total - done) / speed : 0.0;
    const int width = 30;
    int filled = total > 0 ? (int)(done * width / total) : width;
    char bar[width + 1];
    for (int i = 0; i < width; i++) bar[i] = i < filled ? '#' : '-';
    bar[width] = '\0';
    std::fprintf(stderr, "\r[%s] %lld/%lld frames  %.1f fps  %d:%02d left ", bar, done, total, speed,
                 (int)left / 60, (int)left % 60);
    if (done == total) std::fputc('\n', stderr);
    std::fflush(stderr);
}

// The audio pass: plays the range on the manual device without drawing, which gives the frame count
// (the song's end test needs the clock at each frame) and the samples of the range.
static long long RenderAudio(const AppOptions* options, long long fromFrame, std::vector<short>* audio) {
    MusicSelectDevice(DeviceManual);
    MusicInit();
    MusicPlay();
    long long position = 0;
    CaptureAdvanceTo(&position, fromFrame, nullptr);
    long long toFrame = options->toSeconds >= 0.0 ? (long long)(options->toSeconds * captureRate) : -1;
    long long count = 0;
    for (long long k = 0;; k++) {
        long long at = CaptureFramePosition(fromFrame, options->fps, k);
        if (toFrame >= 0 && at >= toFrame) break;
        CaptureAdvanceTo(&position, at, audio);
        count = k + 1;
        if (toFrame < 0 && MusicTime() > endTimeMs) break;
        // A song whose clock never passes the end test still ends after ten minutes of capture.
        if (toFrame < 0 && at - fromFrame >= 600 * captureRate) break;
    }
    CaptureAdvanceTo(&position, CaptureFramePosition(fromFrame, options->fps, count), audio);
    MusicStop();
    return count;
}

static std::string PartialName(const std::string& path) { return path + ".part"; }

int RunCapture(const AppOptions* options) {
    namespace fs = std::filesystem;
    std::string framesDir = options->framesDir != nullptr ? options->framesDir : "";
    if (!framesDir.empty()) {
        std::error_code error;
        fs::create_directories(framesDir, error);
        if (!CheckWritable(framesDir + "/frame_000000.png.part")) return 2;
    }
    std::string exportPath = options->exportPath != nullptr ? options->exportPath : "";
    std::string wavPath = options->wavPath != nullptr ? options->wavPath : "";
    if (!exportPath.empty() && (!CheckTarget(exportPath) || !CheckWritable(PartialName(exportPath)))) return 2;
    if (!wavPath.empty() && (!CheckTarget(wavPath) || !CheckWritable(PartialName(wavPath)))) return 2;
    if (!exportPath.empty() && !PlatformFindProgram("ffmpeg")) {
        std::fprintf(stderr, "tolvarin: --export needs the ffmpeg program, which is not installed\n");
        return 1;
    }

    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);

    long long fromFrame = (long long)(options->fromSeconds * captureRate);
    std::vector<short> audio;
    long long total = RenderAudio(options, fromFrame, &audio);
    unsigned audioFrames = (unsigned)(audio.size() / 2);

    // The video needs the audio as a file; --wav gives it one, else a temporary file does.
    std::string audioFile = wavPath.empty() ? "" : PartialName(wavPath);
    if (!exportPath.empty() && audioFile.empty()) audioFile = PartialName(exportPath) + ".wav";
    if (!audioFile.empty() && !WriteWav(audioFile.c_str(), audio.data(), audioFrames, (unsigned)captureRate)) {
        std::fprintf(stderr, "tolvarin: cannot write %s\n", audioFile.c_str());
        std::remove(audioFile.c_str());
        return 2;
    }
    std::vector<short>().swap(audio);

    int ok = 1, writeFailed = 0;
    if (!framesDir.empty() || !exportPath.empty()) {
        PlatformUseOffscreen();
        int keys[256];
        AppInfo info;
        AppWindow window;
        InitAppWindow(&window, &info, keys, options->width, options->height);
        if (!PlatformInit() || !PlatformLoadGl() || !CreateAppWindow(&window)) {
            std::fprintf(stderr, "tolvarin: cannot open an offscreen OpenGL context: %s\n", PlatformError());
            if (wavPath.empty()) std::remove(audioFile.c_str());
            return 1;
        }
        textScale = (float)options->height / 768.0f;
        MusicSelectDevice(DeviceManual);
        InitGlState(&window);
        keepRunning = 1;
        // The frames before the range are replayed as a live run would have drawn them.
        SetSeekTarget(fromFrame);
        StartPiece();
        // A range that starts later has had its last replayed frame drawn.
        const ScheduleRow* lastRow = fromFrame > 0 ? &FindScheduleRow(frameOrder) : nullptr;

        PlatformProcess encoder = {-1, -1};
        if (!exportPath.empty() && !StartEncoder(&encoder, options, audioFile, PartialName(exportPath))) {
            std::fprintf(stderr, "tolvarin: cannot start ffmpeg\n");
            ok = 0;
        }

        long long position = 0;
        PlatformSetTickSource(CaptureTickSource);
        CaptureAdvanceTo(&position, fromFrame, nullptr);

        std::vector<unsigned char> pixels((size_t)options->width * options->height * 4);
        std::vector<unsigned char> flipped(framesDir.empty() ? 0 : pixels.size());
        size_t rowBytes = (size_t)options->width * 4;
        unsigned startTicks = RealTicks();
        for (long long k = 0; ok && k < total; k++) {
            if (interrupted) {
                ok = 0;
                break;
            }
            long long at = CaptureFramePosition(fromFrame, options->fps, k);
            if (k > 0)
                ReplayLiveFrames(&position, CaptureFramePosition(fromFrame, options->fps, k - 1), at,
                                 &lastRow);
            CaptureAdvanceTo(&position, at, nullptr);
            tickPosition = position;
            DrawFrame();
            lastRow = &FindScheduleRow(frameOrder);
            glReadPixels(0, 0, options->width, options->height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            PlatformSwapBuffers();
            if (!framesDir.empty()) {
                // PNG rows run top down, GL's bottom up.
                for (int y = 0; y < options->height; y++)
                    std::memcpy(flipped.data() + (size_t)y * rowBytes,
                                pixels.data() + (size_t)(options->height - 1 - y) * rowBytes, rowBytes);
                char name[32];
                std::snprintf(name, sizeof name, "/frame_%06lld.png", k);
                std::string path = framesDir + name;
                if (!WritePng(PartialName(path).c_str(), options->width, options->height, flipped.data())) {
                    std::remove(PartialName(path).c_str());
                    ok = 0;
                    writeFailed = 1;
                } else if (!PlatformRenameOver(PartialName(path).c_str(), path.c_str())) {
                    std::fprintf(stderr, "tolvarin: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
                    std::remove(PartialName(path).c_str());
                    ok = 0;
                    writeFailed = 1;
                }
            }
            if (ok && encoder.input >= 0 && !PlatformWriteProcess(&encoder, pixels.data(), pixels.size())) {
                std::fprintf(stderr, "\ntolvarin: ffmpeg stopped taking frames\n");
                ok = 0;
            }
            ShowProgress(k + 1, total, startTicks);
        }
        PlatformSetTickSource(nullptr);
        MusicStop();
        if (encoder.id > 0) {
            if (!ok) PlatformStopProcess(&encoder);
            if (!PlatformFinishProcess(&encoder) && ok) {
                std::fprintf(stderr, "tolvarin: ffmpeg failed to write %s\n", exportPath.c_str());
                ok = 0;
            }
        }
        DestroyAppWindow(&window);
        PlatformShutdown();
        textScale = 1.0f;
    }

    // Only a finished file gets its final name.
    if (!exportPath.empty()) {
        if (ok && !PlatformRenameOver(PartialName(exportPath).c_str(), exportPath.c_str())) ok = 0;
        if (!ok) std::remove(PartialName(exportPath).c_str());
        if (wavPath.empty()) std::remove(audioFile.c_str());
    }
    if (!wavPath.empty()) {
        if (ok && !PlatformRenameOver(audioFile.c_str(), wavPath.c_str())) ok = 0;
        if (!ok) std::remove(audioFile.c_str());
    }
    if (interrupted) {
        std::fprintf(stderr, "tolvarin: capture interrupted\n");
        return 130;
    }
    // A path that could not be written is a bad value, as when it is refused up front.
    return ok ? 0 : writeFailed ? 2 : 1;
}
