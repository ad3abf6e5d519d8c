// The order timing of the module as the player's block clock reports it. Only the commands that move
// the position or the tempo matter here: Fxx, Bxx, Dxx and EEx.
#include "tools/composer/composer.h"

namespace {

const int OutputRate = 44100;
const int BlockFrames = 884; // (44,100 / 50 + 3) with the two low bits cleared

struct Position {
    int order, row, tick, speed, bpm, delayTicks, nextOrder, nextRow, framesPerTick;
};

const XmPattern& PatternOf(const XmModule& module, int order) {
    return module.patterns[module.orders[order]];
}

// Reads the row's position and tempo commands, as the player's first tick of a row does.
void RowCommands(const XmModule& module, Position& p) {
    p.nextOrder = p.nextRow = -1;
    const XmPattern& pattern = PatternOf(module, p.order);
    int length = module.orders.size();
    bool jumped = false;
    for (int c = 0; c < module.channelCount; c++) {
        const XmCell& cell = pattern.cells[p.row * module.channelCount + c];
        int x = cell.parameter >> 4, y = cell.parameter & 15;
        if (cell.effect == 0xF) {
            if (cell.parameter <= 31)
                p.speed = cell.parameter;
            else {
                p.bpm = cell.parameter;
                p.framesPerTick = FramesPerTick(p.bpm);
            }
        } else if (cell.effect == 0xB) {
            p.nextOrder = cell.parameter < length ? cell.parameter : 0;
            p.nextRow = 0;
            jumped = true;
        } else if (cell.effect == 0xD) {
            p.nextRow = x * 10 + y > 63 ? 0 : x * 10 + y;
            if (!jumped) p.nextOrder = p.order + 1;
            if (p.nextOrder >= length) p.nextOrder = 0;
        } else if (cell.effect == 0xE && x == 0xE) {
            p.delayTicks = y * p.speed;
        }
    }
}

// One tick of the song position, mirroring the engine's tick handler.
void Tick(const XmModule& module, Position& p) {
    if (p.tick == 0) {
        if (p.nextOrder >= 0) p.order = p.nextOrder;
        if (p.nextRow >= 0) p.row = p.nextRow;
        RowCommands(module, p);
        if (p.nextRow == -1) {
            p.nextRow = p.row + 1;
            if (p.nextRow >= PatternOf(module, p.order).rows) {
                p.nextOrder = p.order + 1 < (int)module.orders.size() ? p.order + 1 : module.restartPosition;
                p.nextRow = 0;
            }
        }
    }
    p.tick++;
    if (p.tick >= p.speed + p.delayTicks) p.tick = p.delayTicks = 0;
}

} // namespace

int FramesPerTick(int bpm) {
    long double rate = OutputRate;
    long double b = bpm;
    return (int)(((1000.0L / ((b + b) / 5.0L)) * rate) / 1000.0L);
}

std::vector<ClockEntry> SongClock(const XmModule& module, uint32_t limitMs) {
    std::vector<ClockEntry> entries;
    Position p = {
        0, 0, 0, module.defaultSpeed, module.defaultBpm, 0, -1, -1, FramesPerTick(module.defaultBpm)};
    const float frameDuration = 1.0f / OutputRate;
    uint32_t elapsed = 0;
    int left = 0;
    while (elapsed <= limitMs) {
        for (int done = 0; done < BlockFrames;) {
            if (left == 0) {
                Tick(module, p);
                left = p.framesPerTick;
            }
            int n = left < BlockFrames - done ? left : BlockFrames - done;
            done += n;
            elapsed += (uint32_t)((double)n * (double)frameDuration * 1000.0);
            left -= n;
        }
        if (entries.empty() || entries.back().order != p.order || entries.back().row != p.row)
            entries.push_back({p.order, p.row, elapsed});
    }
    return entries;
}
