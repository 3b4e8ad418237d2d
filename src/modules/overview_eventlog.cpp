// The overview's event-log lists and title line, and the reading of the log each minute. The
// reading runs on its own thread; this side only starts it, gives it up past its time-out and
// shows what came back, so the clocks and touches never wait for the database.
#include "overview_eventlog.h"

#include "modulehost.h"
#include "overview.h"

#include "platform/rtl/clock.h"
#include "platform/ui/application.h"

#include <algorithm>

namespace {

constexpr float kRowHeight = 18;
constexpr float kTextSize = 12;
// Room for the entries that fit a tile at the design size, and a little more.
constexpr std::size_t kMostRows = 28;
constexpr int kRefreshMs = 60'000;
// The driver's own time-out answers first when it works; this one is for when it does not.
constexpr int kDeadlineGraceMs = 2'000;
// time, level, module, user; the detail takes the rest. The display widths of the level and
// module (25 and 15 characters) and of the detail (250) cut the texts first.
constexpr std::array<float, 4> kColumnWidths{62, 110, 100, 80};
constexpr std::array<qsizetype, 5> kDisplayWidths{8, 25, 15, 32, 250};
constexpr QRgb kText = 0xFFFFFFFF;
constexpr QRgb kStaleText = 0xFFA0A0A0;
constexpr QRgb kStatusText = 0xFFC0C0C0;
constexpr QRgb kWarningText = 0xFFFFC040;
constexpr QRgb kAlertText = 0xFFFF5A4A;

bool steersDirection(char32_t c) {
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E ||
           c == 0x200F || c == 0x061C;
}

ui::TextSettings listText(QRgb color, bool bold = false) {
    ui::TextSettings text;
    text.size = kTextSize;
    text.color = QColor::fromRgba(color);
    text.bold = bold;
    text.vertical = Qt::AlignVCenter;
    return text;
}

QString hhnn(rtl::DateTime t) {
    return rtl::formatDateTime(u"HH:nn", t);
}

} // namespace

QString plainText(const QString& text, qsizetype width) {
    QString shown;
    shown.reserve(std::min(text.size(), width));
    qsizetype characters = 0;
    for (const char32_t c : text.toUcs4()) {
        if (characters++ >= width)
            break;
        if (c == u'\n' || c == u'\r' || c == u'\t')
            shown += u' ';
        else if (c < 0x20 || (c >= 0x7F && c < 0xA0) || steersDirection(c) || c == 0xFFFE ||
                 c == 0xFFFF)
            shown += QChar(0xFFFD);
        else
            shown += QString::fromUcs4(&c, 1);
    }
    return shown;
}

EventList::EventList(QString name, std::function<void(ui::Control&)> onEntryClick)
    : ui::Layout(std::move(name)), m_onEntryClick(std::move(onEntryClick)) {
    m_status = &addLabel(*this, this->name() + QStringLiteral("Status"));
    m_status->setTextSettings(listText(kStatusText));
    m_more = &addLabel(*this, this->name() + QStringLiteral("More"));
    m_more->setTextSettings(listText(kStatusText));
}

ui::Label& EventList::addLabel(ui::Control& parent, QString name) {
    auto& label = parent.add<ui::Label>(std::move(name));
    label.setStyledSettings(ui::Styled::Family);
    label.setTextSettings(listText(kText));
    label.setHitTest(false);
    return label;
}

void EventList::setEntries(std::vector<const EventLogEntry*> entries, const QString& status,
                           bool stale, const QString& empty) {
    m_entries = std::move(entries);
    m_empty = empty;
    m_status->setText(status);
    ui::TextSettings statusText = listText(stale ? kWarningText : kStatusText, stale);
    m_status->setTextSettings(statusText);
    if (stale != m_stale)
        for (Row& row : m_rows)
            for (ui::Label* field : row.fields)
                field->setTextSettings(listText(stale ? kStaleText : kText));
    m_stale = stale;
    // Rows for what the list has room for, once laid out: a row holds the images of its texts.
    const std::size_t room = height() > 0 ? std::size_t(height() / kRowHeight) : kMostRows;
    while (m_rows.size() < std::min({m_entries.size(), room, kMostRows})) {
        const QString base = name() + QStringLiteral("Row%1").arg(m_rows.size());
        Row row{&add<ui::Layout>(base), {}, {}, {}};
        row.panel->onClick = m_onEntryClick;
        for (std::size_t f = 0; f < row.fields.size(); ++f) {
            row.fields[f] = &addLabel(*row.panel, base + QStringLiteral("Field%1").arg(f));
            row.fields[f]->setTextSettings(listText(stale ? kStaleText : kText));
        }
        row.panel->setVisible(false);
        m_rows.push_back(row);
    }
    invalidateLayout();
}

QString EventList::rowText(int index) const {
    QStringList fields;
    for (const ui::Label* field : m_rows[std::size_t(index)].fields)
        fields << field->text();
    return fields.join(u' ');
}

void EventList::fillRow(Row& row, const EventLogEntry& entry, float width) {
    if (!m_metrics)
        m_metrics.emplace(ui::makeFont(row.fields[0]->effectiveTextSettings()));
    const std::array<QString, 5> texts{rtl::formatDateTime(u"HH:nn:ss", entry.time), entry.level,
                                       entry.module, entry.user, entry.detail};
    float x = 0;
    for (std::size_t f = 0; f < texts.size(); ++f) {
        const float w = f < kColumnWidths.size() ? kColumnWidths[f] : std::max(0.0f, width - x);
        ui::Label& field = *row.fields[f];
        field.setBounds(x, 0, w - 4, kRowHeight);
        x += w;
        if (row.sources[f] == texts[f] && row.widths[f] == w)
            continue;
        field.setText(m_metrics->elidedText(plainText(texts[f], kDisplayWidths[f]), Qt::ElideRight,
                                            qreal(w - 6)));
        row.sources[f] = texts[f];
        row.widths[f] = w;
    }
    const int section = entry.moduleCode >= 1 && entry.moduleCode <= 16 ? entry.moduleCode : 0;
    row.panel->setTag(section);
    row.panel->setHitTest(section != 0);
}

void EventList::arrangeChildren() {
    ui::Layout::arrangeChildren();
    const float w = width();
    const int lines = std::max(0, int(height() / kRowHeight) - 1); // below the status line
    const int count = int(m_entries.size());
    int shown = std::min({count, lines, int(m_rows.size())});
    if (shown < count)
        shown = std::max(0, std::min(shown, lines - 1)); // the last line says how many more
    m_status->setBounds(0, 0, w, kRowHeight);
    for (int i = 0; i < int(m_rows.size()); ++i) {
        Row& row = m_rows[std::size_t(i)];
        row.panel->setVisible(i < shown);
        if (i >= shown)
            continue;
        row.panel->setBounds(0, kRowHeight * float(i + 1), w, kRowHeight);
        fillRow(row, *m_entries[std::size_t(i)], w);
    }
    m_shown = shown;
    m_more->setBounds(0, kRowHeight * float(shown + 1), w, kRowHeight);
    m_more->setText(count == 0      ? m_empty
                    : shown < count ? QStringLiteral("and %1 more").arg(count - shown)
                                    : QString());
    m_more->setVisible(!m_more->text().isEmpty());
}

OverviewEventLog::OverviewEventLog(TOverview1& overview, QList<int> alertLevels)
    : m_overview(overview), m_alertLevels(std::move(alertLevels)) {
    const auto zoom = [&overview](ui::Control& sender) {
        overview.host().Lights1LabelClick(sender);
    };
    auto place = [&](ui::TabItem& tab, const char* name) {
        auto& list = tab.add<EventList>(QString::fromLatin1(name), zoom);
        list.setAlign(ui::Align::Contents);
        list.setMargins(ui::Margins::all(7));
        return &list;
    };
    RecentEvents = place(*overview.TabItem14, "lstRecentEvents");
    CurrentAlerts = place(*overview.TabItem5, "lstCurrentAlerts");
    RecentAlerts = place(*overview.TabItem19, "lstRecentAlerts");

    lblCurrentAlerts = &overview.RootPanel->add<ui::Label>(QStringLiteral("lblCurrentAlerts"));
    ui::TextSettings title = listText(kAlertText, true);
    title.size = 18;
    title.horizontal = Qt::AlignRight;
    lblCurrentAlerts->setTextSettings(title);
    lblCurrentAlerts->setStyledSettings(ui::Styled::Family);
    lblCurrentAlerts->setHitTest(false);
    lblCurrentAlerts->setVisible(false);

    EventLogTimer = &overview.addTimer(QStringLiteral("EventLogTimer"), kRefreshMs, false);
    EventLogTimer->onTimer = [this](ui::Timer&) { refresh(); };
    EventLogDeadline = &overview.addTimer(QStringLiteral("EventLogDeadline"), 0, false);
    EventLogDeadline->onTimer = [this](ui::Timer& t) {
        t.setEnabled(false);
        if (m_log)
            m_log->giveUp();
    };
    render();
}

OverviewEventLog::~OverviewEventLog() {
    if (ui::Application::exists())
        ui::Application::instance().cancelPosted(this);
}

void OverviewEventLog::start(const db::Connection& connection, const QStringList& db2Lines) {
    m_log = std::make_unique<EventLog>(connection, db2Lines);
    m_log->onChanged = [this] {
        EventLogDeadline->setEnabled(false);
        // Shown from the loop, not from inside the hand-over of the worker's outcome.
        ui::Application::instance().post([this] { render(); }, this);
    };
    EventLogTimer->setEnabled(true);
    refresh();
}

void OverviewEventLog::refresh() {
    if (!m_log || !m_log->refresh())
        return;
    const int timeout = m_log->timeoutSeconds();
    if (timeout > 0) {
        EventLogDeadline->setInterval(timeout * 1000 + kDeadlineGraceMs);
        EventLogDeadline->setEnabled(true);
    }
}

bool OverviewEventLog::isAlert(const EventLogEntry& entry) const {
    return m_alertLevels.contains(entry.levelCode);
}

void OverviewEventLog::render() {
    static const std::vector<EventLogEntry> nothing;
    const std::vector<EventLogEntry>& all = m_log ? m_log->entries() : nothing;
    std::vector<const EventLogEntry*> events;
    std::vector<const EventLogEntry*> recent;
    m_current.clear();
    events.reserve(all.size());
    const rtl::DateTime dayAgo = rtl::now() - 1.0;
    for (const EventLogEntry& e : all) {
        events.push_back(&e);
        if (!isAlert(e))
            continue;
        recent.push_back(&e);
        if (e.time > dayAgo)
            m_current.push_back(&e);
    }

    QString status;
    bool stale = false;
    if (!m_log) {
        status = QStringLiteral("the event log is read once the start has completed");
    } else if (!m_log->readAt() && !m_log->failingSince()) {
        status = QStringLiteral("reading the event log...");
    } else if (const auto since = m_log->failingSince()) {
        stale = true;
        const QString asOf = m_log->readAt()
                                 ? QStringLiteral("entries as of %1").arg(hhnn(*m_log->readAt()))
                                 : QStringLiteral("no entries read yet");
        const QString error = plainText(m_log->error().simplified(), 200);
        switch (m_log->problem()) {
        case EventLogProblem::Unreachable:
            status = QStringLiteral("database unreachable since %1 - %2").arg(hhnn(*since), asOf);
            break;
        case EventLogProblem::MissingTable:
            status = QStringLiteral("the table verdane.eventlog is missing (since %1) - %2 (%3)")
                         .arg(hhnn(*since), asOf, error);
            break;
        case EventLogProblem::NotAllowed:
            status = QStringLiteral("the database refuses to let the wall read verdane.eventlog "
                                    "(since %1) - %2 (%3)")
                         .arg(hhnn(*since), asOf, error);
            break;
        case EventLogProblem::None:
        case EventLogProblem::Other:
            status = QStringLiteral("the event log cannot be read since %1 - %2 (%3)")
                         .arg(hhnn(*since), asOf, error);
            break;
        }
    } else {
        status = QStringLiteral("as of %1").arg(rtl::formatDateTime(u"HH:nn:ss", *m_log->readAt()));
    }

    // Nothing is said to be empty before anything was read.
    const bool read = m_log && m_log->readAt();
    const auto none = [read](const char* text) {
        return read ? QString::fromLatin1(text) : QString();
    };
    RecentEvents->setEntries(std::move(events), status, stale,
                             none("no events in the last seven days"));
    if (m_alertLevels.isEmpty()) {
        const QString unset = QStringLiteral(
            "no alert levels are configured: [Display] AlertLevels in VerdaneDB.ini names them");
        CurrentAlerts->setEntries({}, status, stale, unset);
        RecentAlerts->setEntries({}, status, stale, unset);
    } else {
        CurrentAlerts->setEntries(m_current, status, stale, none("no alerts in the last 24 hours"));
        RecentAlerts->setEntries(std::move(recent), status, stale,
                                 none("no alerts in the last seven days"));
    }

    if (m_current.empty()) {
        lblCurrentAlerts->setVisible(false);
    } else {
        const EventLogEntry& newest = *m_current.front();
        QString text =
            QStringLiteral("%1 current alert%2 - %3 %4")
                .arg(m_current.size())
                .arg(m_current.size() == 1 ? "" : "s")
                .arg(rtl::formatDateTime(u"HH:nn:ss", newest.time), plainText(newest.detail, 80));
        if (stale)
            text += QStringLiteral(" (as of %1)").arg(hhnn(*m_log->readAt()));
        lblCurrentAlerts->setText(text);
        placeTitleLabel();
        lblCurrentAlerts->setVisible(true);
    }
    m_overview.host().ShowCurrentAlertCount(int(m_current.size()));
}

void OverviewEventLog::placeTitleLabel() {
    // Right of the tab headers, left of the navigation column, on the height of the headers.
    constexpr float kLeft = 480;
    constexpr float kRight = 110;
    const float width = m_overview.RootPanel->width();
    lblCurrentAlerts->setBounds(kLeft, 4, std::max(0.0f, width - kLeft - kRight), 28);
}
