// A level between 0 and 1 that follows an on/off target over a set time, for state changes a
// style shows gradually (a button's hover overlay).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace ui {

class Timer;

// The level is read from the clock when painted; while it moves, a timer asks its owner for a
// repaint every frame, and at rest it costs nothing.
class Fade {
public:
    explicit Fade(std::function<void()> repaint);
    ~Fade();
    Fade(const Fade&) = delete;
    Fade& operator=(const Fade&) = delete;

    // Moves towards 1 (on) or 0 (off) from the present level; `fullMs` is the time of a whole
    // run from 0 to 1, so a run reversed halfway takes half of it. 0 jumps at once.
    void setTarget(bool on, int fullMs);
    float level() const;
    bool isMoving() const;

    static constexpr int kFrameMs = 16;

private:
    std::function<void()> m_repaint;
    std::unique_ptr<Timer> m_timer; // made on the first run
    bool m_on = false;
    float m_from = 0;
    int m_fullMs = 0;
    std::uint64_t m_start = 0;
};

} // namespace ui
