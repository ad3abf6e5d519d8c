// The fast drawing against the plain one for the rows whose faster ways are the shared ones (the blend
// function, the horizon glow, the primitives'): the same pictures at moments spread over each row's
// time. The wall, the walker and the credits have tests of their own at moments chosen for their
// fast paths.
#include "scenes/scenes.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "base/platform.h"
#include "base/runtime.h"
#include "tests/scenes/scene_frames.h"
#include "tests/support/sanitized.h"
#include "tests/support/song_times.h"

namespace {

class FastDrawing : public TexturedFrames {
  protected:
    // The craft's flames flicker on the tick count: both drawings see the same tick.
    void SetUp() override {
        PlatformSetTickSource([] { return 123456u; });
    }
    void TearDown() override {
        PlatformSetTickSource(nullptr);
        TexturedFrames::TearDown();
    }
};

TEST_F(FastDrawing, LooksLikeThePlainOneThroughEachRow) {
    if (!HaveOrderTimes()) GTEST_SKIP() << "built without the composer: no song to time the rows by";
    for (int index = 0; index < ScheduleRowCount(); index++) {
        const ScheduleRow& row = ScheduleRowAt(index);
        std::string name = ScheduleRowName(row);
        if (name.rfind("wall", 0) == 0 || name.rfind("walker", 0) == 0 || name == "credits") continue;
        double start = OrderStartMs(row.firstOrder), end = RowEndMs(row);
        // Under the sanitizers, each row's middle only: the code drawn is the same at every moment.
        for (double fraction : sanitized ? std::vector<double>{0.5} : std::vector<double>{0.1, 0.5, 0.9}) {
            double time = start + fraction * (end - start);
            int order = OrderAtMs(time);
            Srand(7);
            DrawingComparison c = CompareDrawings(width, height, [&] {
                SetLiveSectionClock(order);
                RunTimelineAt(order, time);
            });
            SCOPED_TRACE(::testing::Message() << name << " at " << time << " ms");
            ExpectSameToTheEye(c);
        }
    }
}

} // namespace
