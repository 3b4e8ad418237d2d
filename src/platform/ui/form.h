// A top-level container: the main form is shown in a window; other forms only lend their
// controls to it. A form owns its timers and names the style book its controls draw with.
#pragma once

#include "control.h"
#include "style.h"
#include "timer.h"

#include <QColor>

#include <functional>

namespace ui {

class Form : public Control {
public:
    explicit Form(QString name = {});
    ~Form() override;

    const QString& caption() const { return m_caption; }
    void setCaption(const QString& caption) { m_caption = caption; }
    QColor fill() const { return m_fill; }
    void setFill(QColor fill);

    // The book this form's controls look their styles up in (not owned).
    const StyleBook* styleBook() const { return m_styleBook; }
    void setStyleBook(const StyleBook* book);

    Timer& addTimer(QString name, int intervalMs, bool enabled);

    Window* window() const { return m_window; }

    // Runs when the window gives the form a new client size, before anything is laid out for it.
    std::function<void(Form& sender)> onResize;

    void paint(QPainter& painter) const override;
    OpaqueRect opaqueArea() const override;

private:
    friend class Window;
    void setClientSize(float w, float h);

    QString m_caption;
    QColor m_fill = Qt::transparent;
    const StyleBook* m_styleBook = nullptr;
    Window* m_window = nullptr;
    std::vector<std::unique_ptr<Timer>> m_timers;
};

} // namespace ui
