// The song times the scene tests draw at, from the composer's table of when each order is first heard
// (order_times.h, written at build time), so that no test carries a section start of its own.
#pragma once

#include "order_times.h"

#include "music/music.h"
#include "scenes/scenes.h"

// 1 when the build embedded a song the table describes.
inline int HaveOrderTimes() {
    return orderStartCount > 0;
}

// The song time at which an order is first heard, ms; 0 beyond the table.
inline double OrderStartMs(int order) {
    return order >= 0 && order < orderStartCount ? orderStartMs[order] : 0.0;
}

// The order playing at a song time.
inline int OrderAtMs(double time) {
    int order = 0;
    while (order + 1 < orderStartCount && OrderStartMs(order + 1) <= time) order++;
    return order;
}

// The section start a live run has recorded by the time it plays an order: the section clock starts at
// song time 0, before order 0 is heard.
inline float SectionStartMs(int order) {
    int first = SectionFirstOrder(order);
    return first == 0 ? 0.0f : (float)OrderStartMs(first);
}

// Where a row's orders end: the next row's first order, or the end of the piece for the last row.
inline double RowEndMs(const ScheduleRow& row) {
    if (row.lastOrder >= orderStartCount - 1) return musicEndMs;
    double next = OrderStartMs(row.lastOrder + 1);
    return next < musicEndMs ? next : musicEndMs;
}

// The middle of a row's time: far from both its ends, lit in every scene.
inline double RowMiddleMs(const ScheduleRow& row) {
    return (OrderStartMs(row.firstOrder) + RowEndMs(row)) / 2;
}
