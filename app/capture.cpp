#include "app/capture.h"

#include "base/platform.h"
#include "base/runtime.h"
#include "music/music.h"
#include "music/player.h"
#include "music/wav.h"
#include "scenes/scenes.h"
#include "texgen/texgen.h"
#include "text/text.h"

#include <GL/gl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

static const long long captureRate = 44100;

static long long tickPosition = 0;

// Milliseconds of the steady clock, for the progress bar while the tick count follows the capture.
static unsigned RealTicks() {
    using namespace std::chrono;
    return (unsigned)duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

long long CaptureFramePosition(long long fromFrame, int fps, long long k) {
    return fromFrame + k * captureRate / fps;
}

unsigned CaptureTicks(long long position) {
    return (unsigned)(position * 1000 / captureRate);
}

static unsigned CaptureTickSource() {
    return CaptureTicks(tickPosition);
}

// Pieces no longer than a block, so the output refills every block before the device reaches it
// again, as the mixer thread would.
void CaptureAdvanceTo(long long* position, long long target, std::vector<short>* heard) {
    const int step = BlockFramesForRate((unsigned)captureRate);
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
    // clang-format off
    const char* argv[] = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-y",
                          "-f", "rawvideo", "-pixel_format", "rgba", "-video_size", size.c_str(),
                          "-framerate", rate.c_str(), "-i", "pipe:0",
                          "-i", wavPath.c_str(),
                          "-vf", "vflip", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-crf", "18",
                          "-c:a", "aac", "-b:a", "192k", "-shortest",
                          "-f", "mp4", outPath.c_str(), nullptr};
    // clang-format on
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
        if (toFrame < 0 && MusicTime() > musicEndMs) break;
        // A song whose clock never passes the end test still ends after ten minutes of capture.
        if (toFrame < 0 && at - fromFrame >= 600 * captureRate) break;
    }
    CaptureAdvanceTo(&position, CaptureFramePosition(fromFrame, options->fps, count), audio);
    MusicStop();
    return count;
}

static std::string PartialName(const std::string& path) {
    return path + ".part";
}

// What a capture writes. Each output is written under a partial name and renamed when complete.
struct CaptureTargets {
    std::string framesDir;  // empty when no frames are written
    std::string exportPath; // empty when no video is made
    std::string wavPath;    // empty when no WAV is kept
    std::string audioFile;  // the WAV being written: the partial --wav, or a temporary one for the video
};

// Every path is checked before any work; 0 when all can be written, else the exit code.
static int CheckTargets(const AppOptions* options, CaptureTargets* targets) {
    targets->framesDir = options->framesDir != nullptr ? options->framesDir : "";
    targets->exportPath = options->exportPath != nullptr ? options->exportPath : "";
    targets->wavPath = options->wavPath != nullptr ? options->wavPath : "";
    const std::string& exportPath = targets->exportPath;
    const std::string& wavPath = targets->wavPath;
    if (!targets->framesDir.empty()) {
        std::error_code error;
        std::filesystem::create_directories(targets->framesDir, error);
        if (!CheckWritable(targets->framesDir + "/frame_000000.png.part")) return 2;
    }
    if (!exportPath.empty() && (!CheckTarget(exportPath) || !CheckWritable(PartialName(exportPath))))
        return 2;
    if (!wavPath.empty() && (!CheckTarget(wavPath) || !CheckWritable(PartialName(wavPath)))) return 2;
    if (!exportPath.empty() && !PlatformFindProgram("ffmpeg")) {
        std::fprintf(stderr, "tolvarin: --export needs the ffmpeg program, which is not installed\n");
        return 1;
    }
    // The video needs the audio as a file; --wav gives it one, else a temporary file does.
    targets->audioFile = wavPath.empty() ? "" : PartialName(wavPath);
    if (!exportPath.empty() && wavPath.empty()) targets->audioFile = PartialName(exportPath) + ".wav";
    return 0;
}

// Renders the range's audio and writes it to the audio file if there is one; the number of frames
// to draw, or -1 when the file cannot be written.
static long long WriteCaptureAudio(const AppOptions* options, long long fromFrame,
                                   const CaptureTargets& targets) {
    std::vector<short> audio;
    long long total = RenderAudio(options, fromFrame, &audio);
    const std::string& audioFile = targets.audioFile;
    if (!audioFile.empty() &&
        !WriteWav(audioFile.c_str(), audio.data(), (unsigned)(audio.size() / 2), (unsigned)captureRate)) {
        std::fprintf(stderr, "tolvarin: cannot write %s\n", audioFile.c_str());
        std::remove(audioFile.c_str());
        return -1;
    }
    return total;
}

// The drawing side of a capture: the offscreen window, the encoder, and the audio position the
// frames have reached.
struct FrameCapture {
    const AppOptions* options;
    long long fromFrame;
    int keys[256];
    AppWindow window;
    PlatformProcess encoder;
    long long position;
    const ScheduleRow* lastRow; // the schedule row of the frame drawn last
    std::vector<unsigned char> pixels, flipped;
};

// Opens the offscreen GL context and brings the piece to the first frame of the range, as a live run
// that started at the beginning would have; 0 (with the message shown) when there is no context.
static int OpenFrameCapture(FrameCapture* capture) {
    const AppOptions* options = capture->options;
    PlatformUseOffscreen();
    InitAppWindow(&capture->window, capture->keys, options->width, options->height);
    if (!PlatformInit() || !PlatformLoadGl() || !CreateAppWindow(&capture->window)) {
        std::fprintf(stderr, "tolvarin: cannot open an offscreen OpenGL context: %s\n", PlatformError());
        return 0;
    }
    textScale = (float)options->height / 768.0f;
    MusicSelectDevice(DeviceManual);
    InitGlState(&capture->window);
    keepRunning = 1;
    // The frames before the range are replayed as a live run would have drawn them.
    SetSeekTarget(capture->fromFrame);
    StartPiece();
    // A range that starts later has had its last replayed frame drawn.
    capture->lastRow = capture->fromFrame > 0 ? &FindScheduleRow(frameOrder) : nullptr;
    capture->encoder = {-1, -1};
    return 1;
}

// Writes one drawn frame as a PNG under its partial name, then renames it; 0 (with the message
// shown) when it cannot.
static int WriteFramePng(FrameCapture* capture, const std::string& framesDir, long long k) {
    const AppOptions* options = capture->options;
    // PNG rows run top down, GL's bottom up.
    size_t rowBytes = (size_t)options->width * 4;
    for (int y = 0; y < options->height; y++)
        std::memcpy(capture->flipped.data() + (size_t)y * rowBytes,
                    capture->pixels.data() + (size_t)(options->height - 1 - y) * rowBytes, rowBytes);
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%06lld.png", k);
    std::string path = framesDir + name;
    if (!WritePng(PartialName(path).c_str(), options->width, options->height, capture->flipped.data())) {
        std::remove(PartialName(path).c_str());
        return 0;
    }
    if (!PlatformRenameOver(PartialName(path).c_str(), path.c_str())) {
        std::fprintf(stderr, "tolvarin: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        std::remove(PartialName(path).c_str());
        return 0;
    }
    return 1;
}

// Frame k of the range: the live frames since the previous one replayed, this one drawn at its exact
// audio position and read back.
static void DrawCaptureFrame(FrameCapture* capture, long long k) {
    const AppOptions* options = capture->options;
    long long at = CaptureFramePosition(capture->fromFrame, options->fps, k);
    if (k > 0)
        ReplayLiveFrames(&capture->position, CaptureFramePosition(capture->fromFrame, options->fps, k - 1),
                         at, &capture->lastRow);
    CaptureAdvanceTo(&capture->position, at, nullptr);
    tickPosition = capture->position;
    DrawFrame();
    capture->lastRow = &FindScheduleRow(frameOrder);
    glReadPixels(0, 0, options->width, options->height, GL_RGBA, GL_UNSIGNED_BYTE, capture->pixels.data());
    PlatformSwapBuffers();
}

// Draws the total frames of the range into the outputs until one fails or an interrupt comes; 1 when
// all were written. A frame that cannot be written sets writeFailed.
static int CaptureFrames(FrameCapture* capture, const CaptureTargets& targets, long long total,
                         int* writeFailed) {
    const AppOptions* options = capture->options;
    capture->position = 0;
    PlatformSetTickSource(CaptureTickSource);
    CaptureAdvanceTo(&capture->position, capture->fromFrame, nullptr);
    capture->pixels.resize((size_t)options->width * options->height * 4);
    capture->flipped.resize(targets.framesDir.empty() ? 0 : capture->pixels.size());
    unsigned startTicks = RealTicks();
    for (long long k = 0; k < total; k++) {
        if (PlatformInterrupted()) return 0;
        DrawCaptureFrame(capture, k);
        if (!targets.framesDir.empty() && !WriteFramePng(capture, targets.framesDir, k)) {
            *writeFailed = 1;
            return 0;
        }
        if (capture->encoder.input >= 0 &&
            !PlatformWriteProcess(&capture->encoder, capture->pixels.data(), capture->pixels.size())) {
            std::fprintf(stderr, "\ntolvarin: ffmpeg stopped taking frames\n");
            return 0;
        }
        ShowProgress(k + 1, total, startTicks);
    }
    return 1;
}

// Stops the clock and the music, waits for the encoder (stopped at once when the capture failed) and
// closes the window; 0 when the capture failed or the encoder did.
static int CloseFrameCapture(FrameCapture* capture, const CaptureTargets& targets, int ok) {
    PlatformSetTickSource(nullptr);
    MusicStop();
    if (capture->encoder.id > 0) {
        if (!ok) PlatformStopProcess(&capture->encoder);
        if (!PlatformFinishProcess(&capture->encoder) && ok) {
            std::fprintf(stderr, "tolvarin: ffmpeg failed to write %s\n", targets.exportPath.c_str());
            ok = 0;
        }
    }
    DestroyAppWindow(&capture->window);
    PlatformShutdown();
    textScale = 1.0f;
    return ok;
}

// Only a finished file gets its final name; a failed one is removed, as is the video's temporary
// audio. 0 when the capture failed or a rename did.
static int FinishTargets(const CaptureTargets& targets, int ok) {
    if (!targets.exportPath.empty()) {
        if (ok && !PlatformRenameOver(PartialName(targets.exportPath).c_str(), targets.exportPath.c_str()))
            ok = 0;
        if (!ok) std::remove(PartialName(targets.exportPath).c_str());
        if (targets.wavPath.empty()) std::remove(targets.audioFile.c_str());
    }
    if (!targets.wavPath.empty()) {
        if (ok && !PlatformRenameOver(targets.audioFile.c_str(), targets.wavPath.c_str())) ok = 0;
        if (!ok) std::remove(targets.audioFile.c_str());
    }
    return ok;
}

int RunCapture(const AppOptions* options) {
    CaptureTargets targets;
    int status = CheckTargets(options, &targets);
    if (status != 0) return status;
    PlatformCatchInterrupts();

    long long fromFrame = (long long)(options->fromSeconds * captureRate);
    long long total = WriteCaptureAudio(options, fromFrame, targets);
    if (total < 0) return 2;

    int ok = 1, writeFailed = 0;
    if (!targets.framesDir.empty() || !targets.exportPath.empty()) {
        FrameCapture capture;
        capture.options = options;
        capture.fromFrame = fromFrame;
        if (!OpenFrameCapture(&capture)) {
            FinishTargets(targets, 0);
            return 1;
        }
        if (!targets.exportPath.empty() &&
            !StartEncoder(&capture.encoder, options, targets.audioFile, PartialName(targets.exportPath))) {
            std::fprintf(stderr, "tolvarin: cannot start ffmpeg\n");
            ok = 0;
        }
        if (ok) ok = CaptureFrames(&capture, targets, total, &writeFailed);
        ok = CloseFrameCapture(&capture, targets, ok);
    }
    ok = FinishTargets(targets, ok);
    if (PlatformInterrupted()) {
        std::fprintf(stderr, "tolvarin: capture interrupted\n");
        return 130;
    }
    // A path that could not be written is a bad value, as when it is refused up front.
    return ok ? 0 : writeFailed ? 2 : 1;
}
