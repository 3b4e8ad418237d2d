// Implicitly shared values (pens, brushes, fonts) that many controls build alike.
#pragma once

#include <array>
#include <cstddef>

namespace ui {

// `built`, or an equal value built before, so that equal values share one copy of their data:
// hundreds of controls of a few looks, each keeping the pen, brush or font it last built, hold
// a few copies instead of hundreds. The last N values built are searched, which bounds what
// this holds; a value not found among them only goes unshared. One user-interface thread; each
// type T has its own list.
template <class T, std::size_t N = 32> T sharedLike(T built) {
    static std::array<T, N> recent;
    static std::size_t next = 0;
    for (const T& r : recent)
        if (r == built)
            return r;
    recent[next] = built;
    next = (next + 1) % N;
    return built;
}

} // namespace ui
