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

// What a place costs, compared in this order: the chord grid covered, the rest of the
// main window down to its grids' bottom (the grids, the key list, Play and the
// transformations) covered, the other tool window covered, whether the tool window opened next
// would have to cover this one, the main window covered, the height given up, and the distance from
// the place below the main window.
using Cost = std::tuple<long long, long long, long long, bool, long long, int, int>;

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
    const Rect& area = scene.area;
    const Rect& main = scene.mainFrame;
    const int least = std::min(window.leastHeight, window.height);

    // The heights tried: the one wanted, the least, and each that fills a room exactly.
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

    const Rect below{main.left, main.Bottom() + WindowGap, 0, 0};
    const Rect controls{main.left, main.top, main.width, scene.grids.Bottom() - main.top};
    std::optional<Rect> best;
    Cost bestCost;
    for (int height : heights) {
        const int width = window.width;
        std::vector<int> xs{main.left, main.Right() + WindowGap, main.left - WindowGap - width,
                            area.left, area.Right() - width};
        std::vector<int> ys{
            main.Bottom() + WindowGap,        main.top, main.top - WindowGap - height,
            scene.grids.Bottom() + WindowGap, area.top, area.Bottom() - height};
        if (scene.other) {
            const Rect& other = *scene.other;
            xs.insert(xs.end(),
                      {other.left, other.Right() + WindowGap, other.left - WindowGap - width});
            ys.insert(ys.end(),
                      {other.top, other.Bottom() + WindowGap, other.top - WindowGap - height});
        }
        for (int x : xs)
            for (int y : ys) {
                const Rect place{Clamp(x, width, area.left, area.Right()),
                                 Clamp(y, height, area.top, area.Bottom()), width, height};
                Cost cost{Overlap(place, scene.chordGrid),
                          Overlap(place, controls),
                          scene.other ? Overlap(place, *scene.other) : 0,
                          false,
                          Overlap(place, main),
                          window.height - height,
                          std::abs(place.left - below.left) + std::abs(place.top - below.top)};
                if (best && cost > bestCost)
                    continue;
                if (next && !scene.other) {
                    Scene after = scene;
                    after.other = place;
                    std::get<3>(cost) = Overlap(PlaceToolWindow(after, *next), place) > 0;
                }
                if (!best || cost < bestCost) {
                    best = place;
                    bestCost = cost;
                }
            }
    }
    return *best;
}

} // namespace placement
