// The 23 pitch grids of the granular plug-in: pitch ratios a grain's pitch snaps to.
//
// Grid 0 is "seamless (no grid)"; grids 1 to 22 hold ascending ratios 1.059463094359295^(n - 60)
// for the note numbers n of their scale (computed in double, rounded to float, stored as double).
// The tables are built once and only read afterwards, so any thread may use them.
#pragma once

#include <cstdint>

constexpr int kDrennicNumScales = 23;
constexpr int kDrennicMaxScaleLength = 100;

struct DrennicScaleTable {
    double ratios[kDrennicNumScales][kDrennicMaxScaleLength];
    int16_t lengths[kDrennicNumScales];
};

// The shared, fully built table.
const DrennicScaleTable& DrennicScales();

// Name of grid `grid` (0..22) as the pitch-grid parameter shows it; "" outside.
const char* DrennicScaleName(long grid);

// The first ratio of scale `grid` that is not less than `pitch`, or the largest ratio of the
// scale when `pitch` lies above all of them. Grid 0 (and any grid outside 1..22) returns `pitch`.
float DrennicSnapToScale(int grid, float pitch);
