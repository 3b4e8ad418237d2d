// Images drawn for a window and held while the window draws them, released once it has not
// for a while.
#pragma once

#include <QtGlobal>

#include <cstdint>

namespace ui {

class Window;

// Something holding images drawn for a window, which gives them back once that window has drawn
// them in none of its last frames, or has not drawn the holder for a few seconds (releaseUnused,
// after each frame), and draws them again when they come back into view: a wall that runs for
// months holds what its view needs, not what every screen and scale it has ever shown needed.
// One list of holders, one user-interface thread.
class HeldWhileDrawn {
public:
    HeldWhileDrawn(const HeldWhileDrawn&) = delete;
    HeldWhileDrawn& operator=(const HeldWhileDrawn&) = delete;

    // Releases what `window` has not drawn in its last frames, of every holder.
    static void releaseUnused(const Window& window);
    // Bytes of the images all holders hold now.
    static qsizetype bytesHeld();

protected:
    struct Released {
        qsizetype bytes = 0;
        bool holding = false; // something drawn since `oldest` is still held
    };

    HeldWhileDrawn() = default;
    ~HeldWhileDrawn();
    // The frame of `window` being drawn now (0 without a window).
    static std::uint64_t frameOf(const Window* window);
    // Puts this holder on the list for `window`, whose frames it is drawn in.
    void holdFor(const Window* window) const;
    // The clock's tick count when last drawn.
    std::uint64_t drawnAt() const { return m_drawnAt; }

private:
    // Releases what was last drawn before frame `oldest`.
    virtual Released releaseDrawnBefore(std::uint64_t oldest) const = 0;
    virtual qsizetype bytesHeldNow() const = 0;
    void delist() const;

    // Compared, never followed.
    mutable const Window* m_window = nullptr;
    mutable const HeldWhileDrawn* m_prev = nullptr;
    mutable const HeldWhileDrawn* m_next = nullptr;
    mutable bool m_listed = false;
    mutable std::uint64_t m_drawnAt = 0; // the clock's tick count when last drawn
};

} // namespace ui
