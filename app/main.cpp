// Process entry: the command line, the display, then the run.
#include "app/capture.h"
#include "app/options.h"
#include "base/platform.h"
#include "app/window.h"
#include "base/gl_state.h"
#include "music/music.h"
#include "texgen/texgen.h"

#include <cstdio>

// Writes the texture set without showing anything: a hidden window on the offscreen driver. The
// browser's GL cannot read textures back (WebGL has no glGetTexImage), so a page writes none.
static int DumpTexturesHeadless([[maybe_unused]] const char* dir) {
#ifdef __EMSCRIPTEN__
    std::fprintf(stderr, "tolvarin: a page has no folder to write the textures into\n");
    return 2;
#else
    if (!PlatformOpenOffscreenGl(1024, 768)) {
        std::fprintf(stderr, "tolvarin: cannot open an offscreen OpenGL context: %s\n", PlatformError());
        return 1;
    }
    ApplyFixedGlState();
    ResizeViewport(1024, 768);
    int ok = DumpTextures(dir);
    PlatformDestroyWindow();
    PlatformShutdown();
    return ok ? 0 : 1;
#endif
}

static int Run(int argc, char** argv) {
    AppOptions options;
    int parsed = ParseOptions(argc, argv, &options);
    if (parsed == OptionsHelp) {
        PrintUsage(stdout);
        return 0;
    }
    if (parsed == OptionsListScenes) {
        PrintSceneList(stdout);
        return 0;
    }
    if (parsed == OptionsBad) {
        PrintUsage(stderr);
        return 2;
    }
    if (options.dumpTexturesDir != nullptr) return DumpTexturesHeadless(options.dumpTexturesDir);
    if (options.framesDir != nullptr || options.exportPath != nullptr || options.wavPath != nullptr)
        return RunCapture(&options);
    if (!PlatformInit()) {
        std::fprintf(stderr, "tolvarin: %s\n", PlatformError());
        return 1;
    }
    if (options.startSeconds > 0.0) PrepareLiveStart(options.startSeconds);
    int code = AppMain(&options);
    // Closing the window leaves the music playing until here; end it before the process does.
    MusicStop();
    PlatformShutdown();
    return code;
}

int main(int argc, char** argv) {
    return PlatformEndMain(Run(argc, argv));
}
