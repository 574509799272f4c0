/*
 * Builds the pitch-grid table once on first use and answers grid names and pitch snapping from it.
 * BuildScales fills grids 1 to 10 from chord steps repeated each octave or from explicit note
 * lists, and grids 11 to 22 from equal steps; AddNote turns each note into a ratio, and grid 0
 * stays empty. DrennicSnapToScale then searches the chosen grid in order.
 */
#include "plugins/drennic/dsp/DrennicScales.h"

#include <cmath>
#include <initializer_list>

namespace
{

constexpr double kSemitone = 1.059463094359295;

const char* const kScaleNames[kDrennicNumScales] = {
    "seamless (no grid)",
    "minor 7th chord",
    "major 7th chord",
    "dominant 7th chord",
    "min 5 chord 'deluxe'",
    "maj 5 chord 'deluxe'",
    "min 4 chord 'deluxe'",
    "maj 4 chord 'deluxe'",
    "min/maj 9th chord",
    "octaves and fifths",
    "diatonic major",
    "chromatic",
    "whole note",
    "minor thirds",
    "major thirds",
    "fourths",
    "diminished fifths",
    "fifths",
    "minor sixths",
    "major sixths",
    "minor sevenths",
    "major sevenths",
    "octaves",
};

void AddNote(DrennicScaleTable& t, int grid, int note)
{
    int16_t& n = t.lengths[grid];
    if (n >= kDrennicMaxScaleLength) return;
    // Note 60 gives ratio 1 and note 72 about 2; the round trip through float keeps the stored
    // doubles at float precision. Notes past 100 in one grid are dropped without notice.
    t.ratios[grid][n++] = double(float(std::pow(kSemitone, double(note - 60))));
}

// A chord repeated every octave from `low`, as long as the notes stay at or below `high`.
void AddOctavePattern(DrennicScaleTable& t, int grid, std::initializer_list<int> steps, int low, int high)
{
    // Grid 1, with low 24 and high 106, takes octaves 24 to 96; at 96 the step 10 reaches exactly
    // 106, and octave 108 ends the loop.
    for (int octave = low; octave <= high; octave += 12)
        for (int s : steps)
            if (octave + s <= high) AddNote(t, grid, octave + s);
}

void AddList(DrennicScaleTable& t, int grid, std::initializer_list<int> notes)
{
    for (int n : notes)
        AddNote(t, grid, n);
}

DrennicScaleTable BuildScales()
{
    DrennicScaleTable t{};
    AddOctavePattern(t, 1, {0, 3, 7, 10}, 24, 106);
    AddOctavePattern(t, 2, {0, 4, 7, 11}, 24, 107);
    AddOctavePattern(t, 3, {0, 4, 7, 10}, 24, 106);
    AddList(t, 4, {24, 36, 43, 50, 51, 58, 65, 70, 77, 82, 89});
    AddList(t, 5, {24, 36, 43, 50, 52, 59, 66, 67, 74, 76, 83, 90});
    AddList(t, 6, {24, 36, 39, 41, 46, 50, 51, 53, 58, 62, 63, 65, 70, 74, 75, 77, 82, 86});
    AddList(t, 7, {24, 36, 40, 45, 50, 54, 59, 64, 69, 74, 78});
    AddList(t, 8, {24, 36, 39, 43, 47, 50, 51, 55, 59, 62, 62, 67, 71, 74, 75, 79, 83, 86, 87, 91, 95});
    AddOctavePattern(t, 9, {0, 7}, 24, 103);
    AddOctavePattern(t, 10, {0, 2, 4, 5, 7, 9, 11}, 24, 107);
    // Equal steps from note 24 up to note 108: chromatic, whole note, ... octaves.
    for (int grid = 11; grid <= 22; ++grid) {
        // Grid 11 steps by 1 and gets 85 notes (24 to 108); grid 22 steps by 12 and gets 8.
        int step = grid - 10;
        for (int n = 24; n <= 108; n += step)
            AddNote(t, grid, n);
    }
    return t;
}

} // namespace

const DrennicScaleTable& DrennicScales()
{
    // A function-local static is initialised once, thread-safely since C++11, so concurrent first
    // calls still build the table only once.
    static const DrennicScaleTable table = BuildScales();
    return table;
}

const char* DrennicScaleName(long grid)
{
    if (grid < 0 || grid >= kDrennicNumScales) return "";
    return kScaleNames[grid];
}

float DrennicSnapToScale(int grid, float pitch)
{
    if (grid <= 0 || grid >= kDrennicNumScales) return pitch;
    const DrennicScaleTable& t = DrennicScales();
    int n = t.lengths[grid];
    if (n <= 0) return pitch;
    for (int i = 0; i < n; ++i)
        if (!(t.ratios[grid][i] < pitch)) return float(t.ratios[grid][i]);
    return float(t.ratios[grid][n - 1]);
}
