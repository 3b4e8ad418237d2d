// Large blends in strips: Qt hands a blend of 96 rows or more to its thread pool, which costs
// over ten times as much as blending them in place, even with cores to spare.
#pragma once

#include <algorithm>

namespace ui {

inline constexpr int kRowsPerBlend = 90;

// Calls `blend(top, bottom)` for strips of at most kRowsPerBlend device rows that together span
// the rows from `top` up to `bottom`.
template <class Blend> void inBlendStrips(int top, int bottom, Blend&& blend) {
    for (int t = top; t < bottom; t += kRowsPerBlend)
        blend(t, std::min(bottom, t + kRowsPerBlend));
}

} // namespace ui
