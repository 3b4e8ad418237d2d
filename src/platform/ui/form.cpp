// Forms: fill, style book and timers.
#include "form.h"

#include "window.h"

#include <QPainter>

namespace ui {

Form::Form(QString name) : Control(std::move(name)) {
    m_isForm = true;
    setHitTest(false);
}

// The form stops being one before its controls go: while they are destroyed, none of them may
// reach the window through a form that is already half gone.
Form::~Form() {
    if (m_window)
        m_window->forgetAll();
    m_isForm = false;
}

void Form::setFill(QColor fill) {
    if (fill == m_fill)
        return;
    m_fill = fill;
    invalidate();
}

void Form::setStyleBook(const StyleBook* book) {
    m_styleBook = book;
    noteStyleChange();
    invalidate();
}

void Form::setClientSize(float w, float h) {
    const bool changed = w != width() || h != height();
    setSize(w, h);
    invalidateLayout();
    if (changed && onResize)
        onResize(*this);
}

Timer& Form::addTimer(QString name, int intervalMs, bool enabled) {
    auto timer = std::make_unique<Timer>(std::move(name), intervalMs);
    Timer& ref = *timer;
    m_timers.push_back(std::move(timer));
    ref.setEnabled(enabled);
    return ref;
}

// Filled unsmoothed: every pixel whose centre lies in the form.
OpaqueRect Form::opaqueArea() const {
    return m_fill.alpha() == 255 ? OpaqueRect{localRect(), false} : OpaqueRect{};
}

void Form::paint(QPainter& painter) const {
    if (m_fill.alpha() > 0)
        painter.fillRect(localRect(), m_fill);
}

} // namespace ui
