// Where the windows open on the screens students' laptops and desktops have, with and
// without a window manager's decorations: the main window at its design place unless
// that leaves the screen, and both tool windows inside the screen, off the main window's
// grids, and off each other where the screen has room for both; on a screen too small to
// hold the practice clear of the chord grid, the practice below the grids, past the
// screen's bottom edge.

#include "placement/window_placement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>

using placement::Rect;

namespace placement {
void PrintTo(const Rect& rect, std::ostream* out)
{
    *out << "(" << rect.left << "," << rect.top << " " << rect.width << "x" << rect.height << ")";
}
} // namespace placement

namespace {

// The window's design: the main window's client area at (188,107), 981x277, its chord
// grid at (8,160) 965x53 and its seventh-chord grid at (456,64) 329x28 inside it; the
// practice window 918x308, of fixed size; the staff window as wide as the main one (or the
// screen), 283 high as its layout wants, at least 222 (its layout's least, where the staff
// is still drawn large enough to read), as measured on the windows themselves.
constexpr Rect MainClient{188, 107, 981, 277};
constexpr Rect ChordGrid{8, 160, 965, 53};
constexpr Rect SeventhGrid{456, 64, 329, 28};
constexpr int PracticeWidth = 918;
constexpr int PracticeHeight = 308;
constexpr int StaffWidth = 981;
constexpr int StaffHeight = 283;
constexpr int StaffLeast = 222;

// A window manager's frame round a client area: a border on the sides and the bottom, and
// the title bar with the top border.
struct Decorations
{
    int side;
    int title;
};
constexpr Decorations NoManager{0, 0};
// As Debian's openbox frames the main window. It adds a grip of 4 pixels along the bottom
// of a window that can be resized, which the program learns only once the staff is framed
// (the placement on the screen itself is tested in tests/ui).
constexpr Decorations Openbox{1, 20};

struct Screen
{
    std::string name;
    Rect area; // available, in logical pixels
    // Whether the practice window fits inside it clear of the chord grid.
    bool holdsThePractice = true;
};

// The screens tried: logical sizes (a 2560x1600 screen at scale 2 is 1280x800), one with
// a panel taking the bottom of the screen. On 800x600 the practice is wider than the
// screen, and taller than the room above the chord grid (267 pixels) and below the grids
// (272, less with a window manager's frames).
const Screen Screens[] = {
    {"1366x768", {0, 0, 1366, 768}},
    {"1366x768 panel", {0, 0, 1366, 740}},
    {"1280x800", {0, 0, 1280, 800}},
    {"2560x1600 at 2", {0, 0, 1280, 800}},
    {"1024x768", {0, 0, 1024, 768}},
    {"1440x900", {0, 0, 1440, 900}},
    {"1920x1080", {0, 0, 1920, 1080}},
    {"1280x1024", {0, 0, 1280, 1024}},
    {"second screen 1366x768", {1920, 0, 1366, 768}},
    {"800x600", {0, 0, 800, 600}, false},
};

struct Opened
{
    Rect main;
    Rect grids;
    Rect chordGrid;
    Rect first;
    Rect second;
};

Rect Translated(const Rect& rect, int dx, int dy)
{
    return {rect.left + dx, rect.top + dy, rect.width, rect.height};
}

// Opens the main window at its design place (moved onto the second screen by that
// screen's origin), then the two tool windows one after the other, as the program does.
Opened Open(const Screen& screen, Decorations frame, bool practiceFirst)
{
    const Rect design{MainClient.left + screen.area.left, MainClient.top + screen.area.top,
                      MainClient.width + 2 * frame.side,
                      MainClient.height + frame.title + frame.side};
    Opened opened;
    opened.main = placement::FitInside(screen.area, design);
    const int clientLeft = opened.main.left + frame.side;
    const int clientTop = opened.main.top + frame.title;
    opened.chordGrid = Translated(ChordGrid, clientLeft, clientTop);
    const Rect seventh = Translated(SeventhGrid, clientLeft, clientTop);
    opened.grids = {opened.chordGrid.left, seventh.top, opened.chordGrid.width,
                    opened.chordGrid.Bottom() - seventh.top};
    const placement::ToolFrame practice{PracticeWidth + 2 * frame.side,
                                        PracticeHeight + frame.title + frame.side,
                                        PracticeHeight + frame.title + frame.side};
    const placement::ToolFrame staff{std::min(StaffWidth + 2 * frame.side, screen.area.width),
                                     StaffHeight + frame.title + frame.side,
                                     StaffLeast + frame.title + frame.side};
    placement::Scene scene{screen.area, opened.main, opened.grids, opened.chordGrid, {}};
    opened.first = placement::PlaceToolWindow(scene, practiceFirst ? practice : staff,
                                              practiceFirst ? staff : practice);
    scene.other = opened.first;
    opened.second = placement::PlaceToolWindow(scene, practiceFirst ? staff : practice);
    return opened;
}

TEST(WindowPlacementTest, EveryScreenKeepsTheGridsInSightAndTheWindowsOnIt)
{
    for (const Screen& screen : Screens)
        for (Decorations frame : {NoManager, Openbox})
            for (bool practiceFirst : {true, false}) {
                SCOPED_TRACE(screen.name + (frame.title ? ", openbox" : ", no manager") +
                             (practiceFirst ? ", practice first" : ", staff first"));
                const Opened opened = Open(screen, frame, practiceFirst);
                if (opened.main.width <= screen.area.width) {
                    EXPECT_TRUE(screen.area.Contains(opened.main));
                }
                const Rect& practice = practiceFirst ? opened.first : opened.second;
                const Rect& staff = practiceFirst ? opened.second : opened.first;
                EXPECT_TRUE(screen.area.Contains(staff));
                if (screen.holdsThePractice) {
                    EXPECT_TRUE(screen.area.Contains(practice));
                } else {
                    // Below the grids, from the screen's left edge.
                    EXPECT_EQ(practice.top, opened.grids.Bottom() + placement::WindowGap);
                    EXPECT_EQ(practice.left, screen.area.left);
                }
                for (const Rect& tool : {opened.first, opened.second})
                    EXPECT_EQ(placement::Overlap(tool, opened.grids), 0);
                // Side by side where the screen has the room for both below the grids.
                const int room = screen.area.Bottom() - opened.grids.Bottom();
                const int both = PracticeHeight + StaffLeast + 2 * frame.title + 2 * frame.side +
                                 2 * placement::WindowGap;
                if (room >= both) {
                    EXPECT_EQ(placement::Overlap(opened.first, opened.second), 0);
                }
            }
}

// Where each window lands, worked out by hand from the design's figures.
TEST(WindowPlacementTest, KnownPlaces)
{
    const struct
    {
        const char* screen;
        Decorations frame;
        Rect main;
        Rect practice;
        Rect staff;
        bool practiceFirst = true;
    } cases[] = {
        // Below the main window, 8 pixels under its frame; the staff, opened second with
        // no room left for it, at its least height over as little of the practice as it
        // can: at the screen's bottom and right edges (154 of the practice's rows, where
        // the room below the grids would take 158).
        {"1366x768", NoManager, {188, 107, 981, 277}, {188, 392, 918, 308}, {385, 546, 981, 222}},
        // No room for both even over the main window's credit lines: the practice below
        // the main window, the staff at its least height at the screen's bottom and left
        // edges, where it covers the fewest of the practice's columns.
        {"1280x800", NoManager, {188, 107, 981, 277}, {188, 392, 918, 308}, {0, 578, 981, 222}},
        // The main window moved left just enough for its right edge to meet the screen's;
        // the staff covers the practice's whole width wherever it goes, so it stays
        // nearest below the main window's left edge.
        {"1024x768", NoManager, {43, 107, 981, 277}, {43, 392, 918, 308}, {43, 546, 981, 222}},
        // Room for both below the main window: the staff below the practice, as high as
        // it wants.
        {"1280x1024", NoManager, {188, 107, 981, 277}, {188, 392, 918, 308}, {188, 708, 981, 283}},
        {"1920x1080", Openbox, {188, 107, 983, 298}, {188, 413, 920, 329}, {188, 750, 983, 304}},
        // The main window at the screen's left edge, past its right one. The practice can
        // be clear of the chord grid nowhere inside the screen: it opens 8 pixels below
        // the grids (whose bottom is at 320), 36 pixels past the screen's bottom edge
        // and 118 past its right. The staff, as wide as the screen and at its least
        // height, goes over the practice inside the screen, as low as it can, where it
        // covers the least of the main window.
        {"800x600", NoManager, {0, 107, 981, 277}, {0, 328, 918, 308}, {0, 378, 800, 222}},
        // With openbox's frames the grids end at 340: the practice runs 77 pixels past
        // the bottom edge.
        {"800x600", Openbox, {0, 107, 983, 298}, {0, 348, 920, 329}, {0, 357, 800, 243}},
        // Opened last, the practice goes over the staff, which takes the same place; the
        // chord grid stays clear.
        {"800x600", Openbox, {0, 107, 983, 298}, {0, 348, 920, 329}, {0, 357, 800, 243}, false},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(std::string(expected.screen) + (expected.frame.title ? ", openbox" : "") +
                     (expected.practiceFirst ? "" : ", staff first"));
        const Screen* screen = nullptr;
        for (const Screen& each : Screens)
            if (each.name == expected.screen)
                screen = &each;
        ASSERT_TRUE(screen);
        const Opened opened = Open(*screen, expected.frame, expected.practiceFirst);
        EXPECT_EQ(opened.main, expected.main);
        EXPECT_EQ(expected.practiceFirst ? opened.first : opened.second, expected.practice);
        EXPECT_EQ(expected.practiceFirst ? opened.second : opened.first, expected.staff);
    }
}

// The main window keeps its design place wherever it fits, and moves only along the
// axis that leaves the screen.
TEST(WindowPlacementTest, TheMainWindowMovesOnlyWhereItLeavesTheScreen)
{
    const Rect design{188, 107, 981, 277};
    const struct
    {
        Rect area;
        Rect expected;
    } cases[] = {
        {{0, 0, 1366, 768}, design},
        {{0, 0, 1169, 384}, design}, // exactly the room
        {{0, 0, 1024, 768}, {43, 107, 981, 277}},
        {{0, 0, 1366, 350}, {188, 73, 981, 277}},
        {{0, 200, 1366, 568}, {188, 200, 981, 277}}, // a panel at the top
        {{0, 0, 800, 600}, {0, 107, 981, 277}},      // wider than the screen: its left edge
    };
    for (const auto& [area, expected] : cases)
        EXPECT_EQ(placement::FitInside(area, design), expected);
}

} // namespace
