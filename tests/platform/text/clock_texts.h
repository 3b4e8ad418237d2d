// The texts the clock and duration labels show, the settings of a clock label, and one such
// label on a window of its own.
#pragma once

#include "platform/rtl/datetime.h"
#include "platform/rtl/regional.h"
#include "platform/text/textblock.h"
#include "platform/ui/form.h"
#include "platform/ui/label.h"
#include "platform/ui/style.h"
#include "platform/ui/window.h"

#include <QSet>
#include <QString>

#include <vector>

namespace {

constexpr const char16_t* kTimePattern = u"HH:nn:ss";
constexpr double kSecond = 1.0 / 86400;

ui::TextSettings clockText(bool bold) {
    ui::TextSettings s;
    s.family = QStringLiteral("Inter");
    s.size = 40;
    s.bold = bold;
    s.color = Qt::white;
    s.horizontal = Qt::AlignHCenter;
    return s;
}

// Every text the time and duration labels can show with `separator`, in the order a clock
// shows them: times of day, and durations either side of zero and past a day; with a `step`,
// every step-th of them, a table of texts spread over all the others.
std::vector<QString> clockTexts(const QString& separator, std::size_t step = 1) {
    rtl::Regional regional = rtl::Regional::current();
    regional.timeSeparator = separator;
    std::vector<QString> texts;
    QSet<QString> seen;
    auto add = [&](const QString& text) {
        if (!seen.contains(text)) {
            seen.insert(text);
            texts.push_back(text);
        }
    };
    const rtl::DateTime midnight = rtl::encodeDateTime(2026, 12, 21);
    for (int s = 0; s < 86400; ++s)
        add(rtl::formatDateTime(kTimePattern, midnight + s * kSecond, regional));
    for (int s = -2 * 86400; s < 2 * 86400; s += 7)
        add(rtl::formatDuration(kTimePattern, s * kSecond, regional));
    for (const double days : {-400.25, -1.5, 1.75, 36.0 + kSecond, 1000.5})
        add(rtl::formatDuration(kTimePattern, days, regional));
    if (step == 1)
        return texts;
    std::vector<QString> table;
    for (std::size_t i = 0; i < texts.size(); i += step)
        table.push_back(texts[i]);
    return table;
}

// One clock label on an offscreen window at a scale.
struct ClockWindow {
    ClockWindow(qreal scale, const ui::TextSettings& s)
        : window(form, QSize(int(260 * scale), int(70 * scale)), scale) {
        form.setStyleBook(&book);
        form.setFill(Qt::black);
        label = &form.add<ui::Label>("clock");
        label->setBounds(3.3f, 4.6f, 250, 60);
        label->setTextSettings(s);
        label->setStyledSettings({});
        window.show();
    }
    ui::StyleBook book;
    ui::Form form;
    ui::OffscreenWindow window;
    ui::Label* label;
};

} // namespace
