// Offline capture: the piece rendered frame by frame at exact audio positions, with no display and no
// sound device, into PNG frames, a WAV file or an H.264/AAC video; and the live run started later on.
#pragma once

#include "app/window.h"

#include <vector>

// Audio frame at which capture frame k is drawn: from + k / fps seconds, in whole frames at 44,100 Hz.
long long CaptureFramePosition(long long fromFrame, int fps, long long k);

// The milliseconds the capture clock shows at an audio position (stands for the system tick count).
unsigned CaptureTicks(long long position);

// Plays the manual audio device up to target (from *position), a block at most at a time, appending
// what it plays to heard unless that is null.
void CaptureAdvanceTo(long long* position, long long target, std::vector<short>* heard);

// Where the next start of the piece begins, in audio frames (0: at the beginning).
void SetSeekTarget(long long target);

// Run by the first frame once the textures exist: replays without drawing the frames a live run at 60
// frames a second draws before the seek target, so the section clock, brightness and the animation
// values come out as it leaves them, then draws the last of them unshown for the random generator and
// the GL switches.
void ReplaySeek();

// A frame read back from GL (RGBA, bottom row first) as the video encoder takes it: 8-bit 4:2:0 in
// BT.601 studio range, the luma plane then the two colour-difference planes, top row first, each
// colour-difference sample the mean of a 2x2 block. Width and height are even.
void FrameToVideo(int width, int height, const unsigned char* rgba, std::vector<unsigned char>* video);

// Runs the capture that options describe; the process exit code (2 for bad paths).
int RunCapture(const AppOptions* options);

// Has the live run start seconds into the audio, in the state the piece has there.
void PrepareLiveStart(double seconds);
