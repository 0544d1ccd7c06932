#pragma once

// For the tests of the harmony rules: the program-wide note table filled around each
// test, with no key chosen before or after it, and the chord grid filled by the grid's
// own code.

#include "harmony/cell_grid.h"
#include "harmony/harmonic_field.h"
#include "harmony/notes.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace testsupport {

class NoteTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        harmony::FillNoteNames();
        harmony::ResetKey();
    }
    void TearDown() override
    {
        harmony::ReleaseNoteNames();
        harmony::ResetKey();
    }
};

// The chord grid as the window holds it: the first header, the view, the key's row.
// Leaves KeyIndex at keyIndex.
inline harmony::MemoryGrid FilledChordGrid(std::int32_t keyIndex, harmony::HarmonicView view)
{
    harmony::MemoryGrid grid(harmony::HarmonicColCount, harmony::HarmonicRowCount);
    harmony::WriteFirstHeader(grid);
    if (view == harmony::HarmonicView::SecondaryDominants)
        harmony::ToggleHarmonicView(grid);
    harmony::KeyIndex = keyIndex;
    harmony::FillHarmonicRow(grid);
    return grid;
}

} // namespace testsupport
