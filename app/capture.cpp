#include "app/capture.h"

#include "base/output_file.h"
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
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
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

// Outputs are written under a partial name and renamed over the target, which must therefore be one
// a rename can replace.
static int CheckTarget(const std::string& path) {
    if (CanReplace(path)) return 1;
    std::fprintf(stderr, "tolvarin: cannot write %s: not a regular file\n", path.c_str());
    return 0;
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

// ffmpeg reads raw frames on its standard input, already in the encoder's 4:2:0 form: made on the writing
// thread (FrameToVideo), that spares ffmpeg a conversion and the pipe 60 % of the bytes. The arguments go
// to it directly, never through a shell, so no file name can change what runs. At 1080p x264's "veryfast"
// preset takes about 40 % less time than "faster", which takes a third less than its default ("medium"),
// and the encoder competes with the drawing for the processors; at quality factor 17 (one step finer than
// the 18 that suits the slower presets) it gives as close a picture (PSNR and SSIM against the frames
// drawn) in a file within about 15 % of their size.
static int StartEncoder(PlatformProcess* encoder, const AppOptions* options, const std::string& wavPath,
                        const std::string& outPath) {
    std::string size = std::to_string(options->width) + "x" + std::to_string(options->height);
    std::string rate = std::to_string(options->fps);
    // clang-format off
    const char* argv[] = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-y",
                          "-f", "rawvideo", "-pixel_format", "yuv420p", "-video_size", size.c_str(),
                          "-framerate", rate.c_str(), "-i", "pipe:0",
                          "-i", wavPath.c_str(),
                          "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-crf", "17",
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

// A drawn frame on its way out. Compressing a frame to PNG takes longer than drawing it, so frames leave
// the drawing thread as soon as they are read back: other threads compress them and write them, and
// feed the video encoder, while the next frames draw. Frames are written in their order, one at a
// time, so a failure or an interrupt leaves the frames before it complete and nothing after them.
enum SlotState {
    SlotFree,
    SlotFilling,  // the drawing thread reads a frame back into it
    SlotDrawn,    // waiting for a thread to compress it
    SlotEncoding, // being compressed
    SlotEncoded   // waiting for its turn to be written
};

struct FrameSlot {
    int state;
    long long index;                   // the frame's number in the range
    std::vector<unsigned char> pixels; // RGBA as glReadPixels gives them, bottom row first
    std::vector<unsigned char> png;    // the PNG file's bytes, when frames are written
    int encoded;                       // 1 when png holds the frame
    std::vector<unsigned char> video;  // the frame in 4:2:0 form, when a video is made
};

enum WriteFailure { WriteOk, WriteFramesFailed, WriteEncoderFailed };

// The frames in flight and the threads that write them. Slots are few, so drawing waits when the
// writing falls behind.
struct FrameWriter {
    std::string framesDir;    // empty when no frames are written
    PlatformProcess* encoder; // null when no video is made
    int width, height;
    std::mutex lock; // guards everything below
    std::condition_variable changed;
    std::vector<FrameSlot> slots;
    long long nextToWrite;
    int writing;  // 1 while a thread writes frame nextToWrite
    int failure;  // the first write that failed; nothing is written after it
    int stopping; // no more frames come
    int dropping; // the frames not yet written are dropped: the capture stops short
    std::vector<std::thread> threads;
};

// The drawing side of a capture: the offscreen window, the encoder, the audio position the frames have
// reached, and the frames on their way out.
struct FrameCapture {
    const AppOptions* options;
    long long fromFrame;
    AppWindow window;
    PlatformProcess encoder;
    long long position;
    const ScheduleRow* lastRow; // the schedule row of the frame drawn last
    FrameWriter writer;
};

// Opens the offscreen GL context and brings the piece to the first frame of the range, as a live run
// that started at the beginning would have; 0 (with the message shown) when there is no context.
static int OpenFrameCapture(FrameCapture* capture) {
    const AppOptions* options = capture->options;
    PlatformUseOffscreen();
    InitAppWindow(&capture->window, options->width, options->height);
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

// Writes one compressed frame under its partial name, then renames it; 0 (with the message shown)
// when it cannot.
static int WriteFramePng(const FrameWriter* writer, const FrameSlot* slot) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%06lld.png", slot->index);
    std::string path = writer->framesDir + name;
    if (!slot->encoded) {
        std::fprintf(stderr, "tolvarin: cannot write %s: the frame could not be compressed\n", path.c_str());
        return 0;
    }
    int written = WriteEncodedPng(PartialName(path).c_str(), slot->png);
    if (FinishOutput(path, written)) return 1;
    if (written) std::fprintf(stderr, "tolvarin: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
    return 0;
}

void FrameToVideo(int width, int height, const unsigned char* rgba, std::vector<unsigned char>* video) {
    // BT.601 studio range in 16-bit fixed point, as ffmpeg converts RGB for x264; each row of a
    // colour-difference weight sums to 0, so greys have none.
    const int yr = 16829, yg = 33039, yb = 6416;
    const int ur = -9714, ug = -19070, ub = 28784;
    const int vr = 28784, vg = -24103, vb = -4681;
    int halfWidth = width / 2, halfHeight = height / 2;
    size_t lumaSize = (size_t)width * height, chromaSize = (size_t)halfWidth * halfHeight;
    video->resize(lumaSize + 2 * chromaSize);
    unsigned char* luma = video->data();
    unsigned char* u = luma + lumaSize;
    unsigned char* v = u + chromaSize;
    size_t stride = (size_t)width * 4;
    for (int y = 0; y < height; y++) {
        const unsigned char* row = rgba + (size_t)(height - 1 - y) * stride;
        unsigned char* out = luma + (size_t)y * width;
        for (int x = 0; x < width; x++) {
            const unsigned char* p = row + 4 * x;
            out[x] = (unsigned char)((yr * p[0] + yg * p[1] + yb * p[2] + (16 << 16) + (1 << 15)) >> 16);
        }
    }
    for (int y = 0; y < halfHeight; y++) {
        const unsigned char* upper = rgba + (size_t)(height - 1 - 2 * y) * stride;
        const unsigned char* lower = upper - stride;
        for (int x = 0; x < halfWidth; x++) {
            const unsigned char* a = upper + 8 * x;
            const unsigned char* b = lower + 8 * x;
            int r = a[0] + a[4] + b[0] + b[4];
            int g = a[1] + a[5] + b[1] + b[5];
            int bl = a[2] + a[6] + b[2] + b[6];
            // Four pixels' sums: two more bits to shift away.
            u[(size_t)y * halfWidth + x] =
                (unsigned char)((ur * r + ug * g + ub * bl + (128 << 18) + (1 << 17)) >> 18);
            v[(size_t)y * halfWidth + x] =
                (unsigned char)((vr * r + vg * g + vb * bl + (128 << 18) + (1 << 17)) >> 18);
        }
    }
}

// Hands one frame to every output, PNG file first; which of them failed (a PNG file's failure with
// its message shown), or WriteOk.
static int WriteFrame(FrameWriter* writer, const FrameSlot* slot) {
    if (!writer->framesDir.empty() && !WriteFramePng(writer, slot)) return WriteFramesFailed;
    if (writer->encoder != nullptr &&
        !PlatformWriteProcess(writer->encoder, slot->video.data(), slot->video.size()))
        return WriteEncoderFailed;
    return WriteOk;
}

static FrameSlot* FindSlot(FrameWriter* writer, int state, long long index) {
    for (FrameSlot& slot : writer->slots)
        if (slot.state == state && (index < 0 || slot.index == index)) return &slot;
    return nullptr;
}

// Writes the frames whose turn has come, unless another thread is writing; called with the lock held.
// An encoder that stops taking frames is reported here, unless the frames were being dropped: then it
// was stopped on purpose.
static void WriteInOrder(FrameWriter* writer, std::unique_lock<std::mutex>* hold) {
    while (!writer->writing) {
        FrameSlot* slot = FindSlot(writer, SlotEncoded, writer->nextToWrite);
        if (slot == nullptr) return;
        writer->writing = 1;
        int skip = writer->dropping || writer->failure != WriteOk;
        hold->unlock();
        int failure = skip ? WriteOk : WriteFrame(writer, slot);
        hold->lock();
        if (failure == WriteEncoderFailed && !writer->dropping)
            std::fprintf(stderr, "\ntolvarin: ffmpeg stopped taking frames\n");
        if (writer->failure == WriteOk) writer->failure = failure;
        writer->writing = 0;
        slot->state = SlotFree;
        writer->nextToWrite++;
        writer->changed.notify_all();
    }
}

// A writing thread: takes the oldest drawn frame, compresses it when frames are written, and writes
// what is due; ends once no more frames come and none is waiting.
static void RunFrameWriter(FrameWriter* writer) {
    std::unique_lock<std::mutex> hold(writer->lock);
    for (;;) {
        FrameSlot* slot = nullptr;
        for (FrameSlot& candidate : writer->slots)
            if (candidate.state == SlotDrawn && (slot == nullptr || candidate.index < slot->index))
                slot = &candidate;
        if (slot == nullptr) {
            if (writer->stopping) return;
            writer->changed.wait(hold);
            continue;
        }
        slot->state = SlotEncoding;
        slot->encoded = 0;
        if (!writer->framesDir.empty() && !writer->dropping && writer->failure == WriteOk) {
            hold.unlock();
            slot->encoded = EncodePng(writer->width, writer->height, slot->pixels.data(), 1, &slot->png);
            hold.lock();
        }
        if (writer->encoder != nullptr && !writer->dropping && writer->failure == WriteOk) {
            hold.unlock();
            FrameToVideo(writer->width, writer->height, slot->pixels.data(), &slot->video);
            hold.lock();
        }
        slot->state = SlotEncoded;
        WriteInOrder(writer, &hold);
    }
}

#ifndef TLV_MAX_WRITER_THREADS
#define TLV_MAX_WRITER_THREADS 8
#endif

// One thread per processor compresses PNG frames; a video alone needs one thread to feed the encoder.
// Two slots more than threads keep every thread busy while the next frame draws.
static void StartFrameWriter(FrameWriter* writer, const CaptureTargets& targets, PlatformProcess* encoder,
                             int width, int height) {
    writer->framesDir = targets.framesDir;
    writer->encoder = encoder->input >= 0 ? encoder : nullptr;
    writer->width = width;
    writer->height = height;
    writer->nextToWrite = 0;
    writer->writing = writer->failure = writer->stopping = writer->dropping = 0;
    int threads = 1;
    if (!targets.framesDir.empty())
        threads = std::clamp((int)std::thread::hardware_concurrency(), 1, TLV_MAX_WRITER_THREADS);
    writer->slots.resize((size_t)threads + 2);
    for (FrameSlot& slot : writer->slots) {
        slot.state = SlotFree;
        slot.pixels.resize((size_t)width * height * 4);
    }
    for (int i = 0; i < threads; i++) writer->threads.emplace_back(RunFrameWriter, writer);
}

// A slot to read the next frame into, once one is free.
static FrameSlot* TakeFreeSlot(FrameWriter* writer) {
    std::unique_lock<std::mutex> hold(writer->lock);
    FrameSlot* slot;
    while ((slot = FindSlot(writer, SlotFree, -1)) == nullptr) writer->changed.wait(hold);
    slot->state = SlotFilling;
    return slot;
}

static void PassOnFrame(FrameWriter* writer, FrameSlot* slot, long long k) {
    std::lock_guard<std::mutex> hold(writer->lock);
    slot->index = k;
    slot->state = SlotDrawn;
    writer->changed.notify_all();
}

static int WriteFailed(FrameWriter* writer) {
    std::lock_guard<std::mutex> hold(writer->lock);
    return writer->failure;
}

// Waits for the threads; the frames still in flight are written, or dropped when the capture stops
// short. The first failure, or WriteOk.
static int FinishFrameWriter(FrameWriter* writer, int drop) {
    {
        std::lock_guard<std::mutex> hold(writer->lock);
        writer->stopping = 1;
        writer->dropping = drop;
        writer->changed.notify_all();
    }
    // An encoder that is to get only part of the frames is stopped: first, as that also ends a write
    // blocked on it, or once a write failed at the end.
    if (drop && writer->encoder != nullptr) PlatformStopProcess(writer->encoder);
    for (std::thread& thread : writer->threads) thread.join();
    writer->threads.clear();
    if (!drop && writer->failure != WriteOk && writer->encoder != nullptr)
        PlatformStopProcess(writer->encoder);
    return writer->failure;
}

// Frame k of the range: the live frames since the previous one replayed, this one drawn at its exact
// audio position, read back and passed on to be written.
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
    FrameSlot* slot = TakeFreeSlot(&capture->writer);
    glReadPixels(0, 0, options->width, options->height, GL_RGBA, GL_UNSIGNED_BYTE, slot->pixels.data());
    PassOnFrame(&capture->writer, slot, k);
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
    StartFrameWriter(&capture->writer, targets, &capture->encoder, options->width, options->height);
    unsigned startTicks = RealTicks();
    int stopped = 0;
    for (long long k = 0; k < total; k++) {
        stopped = PlatformInterrupted() || WriteFailed(&capture->writer);
        if (stopped) break;
        DrawCaptureFrame(capture, k);
        ShowProgress(k + 1, total, startTicks);
    }
    int failure = FinishFrameWriter(&capture->writer, stopped);
    *writeFailed = failure == WriteFramesFailed;
    return !stopped && failure == WriteOk;
}

// Stops the clock and the music, waits for the encoder (stopped already when the capture failed) and
// closes the window; 0 when the capture failed or the encoder did.
static int CloseFrameCapture(FrameCapture* capture, const CaptureTargets& targets, int ok) {
    PlatformSetTickSource(nullptr);
    MusicStop();
    if (capture->encoder.id > 0) {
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
        ok = FinishOutput(targets.exportPath, ok);
        if (targets.wavPath.empty()) std::remove(targets.audioFile.c_str());
    }
    if (!targets.wavPath.empty()) ok = FinishOutput(targets.wavPath, ok);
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
