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

// Records the section start that a live frame at the current song position would record.
void CaptureMarkSections();

// Runs the capture that options describe; the process exit code (2 for bad paths).
int RunCapture(const AppOptions* options);

// Brings the section clock to where a live run that had played up to seconds would have it, by
// playing the song silently to there; the music is stopped again afterwards.
void PrepareLiveStart(double seconds);
