// A thin recording layer under the primitives: the test executable defines the GL entry points the
// primitives call, records each call with the vertex attributes current at the time, and forwards it
// to the real OpenGL so the context's state stays true.
#pragma once

#include <functional>
#include <vector>

#include <gtest/gtest.h>

struct RecordedVertex {
    unsigned mode;    // primitive type of the enclosing glBegin (or glDrawArrays)
    float local[3];   // as passed
    float eye[3];     // after the modelview matrix of the enclosing glBegin
    float tex[2];     // current texture coordinate
    float colour[3];  // current colour
    unsigned texture; // texture bound to GL_TEXTURE_2D
};

enum RecordedCallKind {
    callBegin,
    callEnd,
    callPushMatrix,
    callPopMatrix,
    callTranslate,
    callRotate,
    callScale,
    callBindTexture,
    callEnable,
    callDisable,
    callColour,
    callMatrixMode,
    callDrawArrays
};

struct RecordedCall {
    RecordedCallKind kind;
    unsigned value; // mode, capability or texture name
    float args[4];
};

struct GlRecord {
    std::vector<RecordedVertex> vertices;
    std::vector<RecordedCall> calls;
    int depth;      // matrix pushes minus pops since the start
    int lowest;     // the lowest depth reached (negative: popped below the start)
    int openBegins; // glBegin without glEnd
};

extern GlRecord glRecord;

// Clears the record and starts recording; the tracked colour, texture coordinate and binding start
// from the context's current values.
void StartGlRecord();
// Stops recording; the record stays readable.
void StopGlRecord();
// Number of recorded vertices of one primitive type.
int RecordedCount(unsigned mode);
// Number of recorded calls of one kind.
int RecordedCalls(RecordedCallKind kind);
// Number of Rand() calls that lead from one generator state to another (-1 if none within 100000).
int RandCallsBetween(unsigned before, unsigned after);

// A projection that sees every test object, so that nothing is left out as outside the view.
void SeeEverything();

// The context's pixels (RGBA, bottom row first) after draw() over a cleared frame.
std::vector<unsigned char> DrawnPicture(const std::function<void()>& draw);

// Where the eye stands for DrawForCulling: the modelview mirrored in y when mirror is -1, turned by turn
// degrees about the test's axis, then moved by (x, y, z). fewer is 1 when culling must leave out some of
// what is drawn.
struct CullingView {
    const char* name;
    float turn, x, y, z, mirror;
    int fewer;
};

// One drawing three ways, each seen from view, turned about axis: plainly and not while culling, and not
// plainly without culling; what faces are left out for culling is judged by these. Each way gives the
// picture, the quads' vertices sent and the texture coordinate and colour it leaves. plainDrawing is 0
// afterwards and culling off.
struct CullingDrawing {
    std::vector<unsigned char> picture;
    int quadVertices;
    float texCoord[4], colour[4];
};
enum CullingWay { plainCulled, fastCulled, fastUnculled };
std::vector<CullingDrawing> DrawForCulling(const CullingView& view, const float* axis,
                                           const std::function<void()>& draw);

// Fixture: one hidden GL context for the whole test executable, identity matrices before each test.
class GeomTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite();
    void SetUp() override;
};
