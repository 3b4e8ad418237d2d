// The list of holders of images and their release.
#include "held.h"

#include "window.h"

#include "platform/os/process.h"
#include "platform/rtl/clock.h"

namespace ui {

namespace {

// Frames an image is held after it was last drawn: a view passed through every two dozen frames
// of zooms keeps its images, one left two zooms ago does not; a view at rest releases, after as
// many of its repaints, what they no longer draw.
constexpr std::uint64_t kHeldFrames = 48;
// And a holder not drawn for this long gives back all it holds, however few frames have passed:
// a view at rest that repaints a text once a second would keep the images of the last zoom for
// most of a minute by its frames alone. Zooms seconds apart draw again what they draw.
constexpr std::uint64_t kHeldMs = 3000;

// The first of the holders of images, listed through the holders themselves.
const HeldWhileDrawn* g_firstListed = nullptr;

// Small images live among the other small blocks of the heap, which frees whole pages only when
// asked: past this much released in motion, and whenever a view comes to rest, the pages they
// leave empty go back to the system. A zoom releases a little in many of its frames and takes as
// much again in the next; a view at rest releases once and then holds what it shows for minutes.
constexpr qsizetype kTrimAfterBytes = 256 * 1024;

} // namespace

HeldWhileDrawn::~HeldWhileDrawn() {
    delist();
}

std::uint64_t HeldWhileDrawn::frameOf(const Window* window) {
    return window ? window->frameNumber() : 0;
}

void HeldWhileDrawn::holdFor(const Window* window) const {
    m_window = window;
    m_drawnAt = rtl::clock().tickCount();
    if (m_listed)
        return;
    m_prev = nullptr;
    m_next = g_firstListed;
    if (m_next)
        m_next->m_prev = this;
    g_firstListed = this;
    m_listed = true;
}

void HeldWhileDrawn::delist() const {
    if (!m_listed)
        return;
    (m_prev ? m_prev->m_next : g_firstListed) = m_next;
    if (m_next)
        m_next->m_prev = m_prev;
    m_prev = m_next = nullptr;
    m_listed = false;
}

void HeldWhileDrawn::releaseUnused(const Window& window) {
    const std::uint64_t frame = window.frameNumber();
    const std::uint64_t heldFrom = frame > kHeldFrames ? frame - kHeldFrames : 0;
    const std::uint64_t now = rtl::clock().tickCount();
    static qsizetype released = 0;
    bool atRest = false; // something released because it was not drawn for seconds
    for (const HeldWhileDrawn* h = g_firstListed; h;) {
        const HeldWhileDrawn* next = h->m_next;
        if (h->m_window == &window) {
            const bool idle = now - h->m_drawnAt >= kHeldMs;
            const Released r = h->releaseDrawnBefore(idle ? frame + 1 : heldFrom);
            released += r.bytes;
            atRest |= idle && r.bytes > 0;
            if (!r.holding)
                h->delist();
        }
        h = next;
    }
    if (released >= kTrimAfterBytes || atRest) {
        os::returnFreedMemory();
        released = 0;
    }
}

qsizetype HeldWhileDrawn::bytesHeld() {
    qsizetype bytes = 0;
    for (const HeldWhileDrawn* h = g_firstListed; h; h = h->m_next)
        bytes += h->bytesHeldNow();
    return bytes;
}

} // namespace ui
