#include "placement/window_placement.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <tuple>
#include <vector>

namespace placement {

namespace {

// The position along one axis that keeps a length inside [low, high), else at low.
int Clamp(int position, int length, int low, int high)
{
    return std::max(low, std::min(position, high - length));
}

// What a place costs, compared in this order: the chord grid covered, the window's pixels
// outside the area, the rest of the main window down to its grids' bottom (the grids, the
// key list, Play and the transformations) covered, the other tool window covered, whether the
// tool window opened next would have to cover this one, the main window covered, the height
// given up, and the distance from the place below the main window.
using Cost = std::tuple<long long, long long, long long, long long, bool, long long, int, int>;

// The heights tried: the one wanted, the least, and each that fills a room exactly.
std::vector<int> HeightsTried(const Scene& scene, const ToolFrame& window, int least)
{
    const Rect& area = scene.area;
    const Rect& main = scene.mainFrame;
    std::vector<int> heights{window.height, least};
    std::vector<int> tops{main.Bottom() + WindowGap, scene.grids.Bottom() + WindowGap, area.top};
    std::vector<int> bottoms{area.Bottom(), main.top - WindowGap};
    if (scene.other) {
        tops.push_back(scene.other->Bottom() + WindowGap);
        bottoms.push_back(scene.other->top - WindowGap);
    }
    for (int top : tops)
        for (int bottom : bottoms)
            if (bottom - top > least && bottom - top < window.height)
                heights.push_back(bottom - top);
    return heights;
}

// The places tried for a frame of one size, inside the area: against each edge of the
// main window and of the other tool window, and against the area's edges; and, for a
// frame too tall for the room below the grids, below them all the same, past the area's
// bottom edge.
std::vector<Rect> PlacesTried(const Scene& scene, int width, int height)
{
    const Rect& area = scene.area;
    const Rect& main = scene.mainFrame;
    std::vector<int> xs{main.left, main.Right() + WindowGap, main.left - WindowGap - width,
                        area.left, area.Right() - width};
    std::vector<int> ys{main.Bottom() + WindowGap,        main.top, main.top - WindowGap - height,
                        scene.grids.Bottom() + WindowGap, area.top, area.Bottom() - height};
    if (scene.other) {
        const Rect& other = *scene.other;
        xs.insert(xs.end(),
                  {other.left, other.Right() + WindowGap, other.left - WindowGap - width});
        ys.insert(ys.end(),
                  {other.top, other.Bottom() + WindowGap, other.top - WindowGap - height});
    }
    std::vector<Rect> places;
    for (int x : xs)
        for (int y : ys)
            places.push_back({Clamp(x, width, area.left, area.Right()),
                              Clamp(y, height, area.top, area.Bottom()), width, height});
    const int belowGrids = scene.grids.Bottom() + WindowGap;
    if (belowGrids + height > area.Bottom())
        for (int x : xs)
            places.push_back({Clamp(x, width, area.left, area.Right()), belowGrids, width, height});
    return places;
}

// What a place costs, but for whether the tool window opened next would have to cover it.
Cost CostOf(const Scene& scene, const ToolFrame& window, const Rect& place)
{
    const Rect& main = scene.mainFrame;
    const Rect controls{main.left, main.top, main.width, scene.grids.Bottom() - main.top};
    const Rect below{main.left, main.Bottom() + WindowGap, 0, 0};
    return {Overlap(place, scene.chordGrid),
            static_cast<long long>(place.width) * place.height - Overlap(place, scene.area),
            Overlap(place, controls),
            scene.other ? Overlap(place, *scene.other) : 0,
            false,
            Overlap(place, main),
            window.height - place.height,
            std::abs(place.left - below.left) + std::abs(place.top - below.top)};
}

} // namespace

long long Overlap(const Rect& a, const Rect& b)
{
    const long long width = std::min(a.Right(), b.Right()) - std::max(a.left, b.left);
    const long long height = std::min(a.Bottom(), b.Bottom()) - std::max(a.top, b.top);
    return width > 0 && height > 0 ? width * height : 0;
}

Rect FitInside(const Rect& area, const Rect& frame)
{
    return {Clamp(frame.left, frame.width, area.left, area.Right()),
            Clamp(frame.top, frame.height, area.top, area.Bottom()), frame.width, frame.height};
}

Rect PlaceToolWindow(const Scene& scene, const ToolFrame& window,
                     const std::optional<ToolFrame>& next)
{
    const int least = std::min(window.leastHeight, window.height);
    std::optional<Rect> best;
    Cost bestCost;
    for (int height : HeightsTried(scene, window, least))
        for (const Rect& place : PlacesTried(scene, window.width, height)) {
            Cost cost = CostOf(scene, window, place);
            if (best && cost > bestCost)
                continue;
            // Placing the next window costs most: only for a place that may win.
            if (next && !scene.other) {
                Scene after = scene;
                after.other = place;
                std::get<4>(cost) = Overlap(PlaceToolWindow(after, *next), place) > 0;
            }
            if (!best || cost < bestCost) {
                best = place;
                bestCost = cost;
            }
        }
    return *best;
}

} // namespace placement
