// The event log on the overview, when the site switches it on: the lists of the "Recent
// Events", "Current Alerts" and "Recent Alerts" tabs, the current alerts on the title row, and
// the minute's reading of the log in the background with its time-out.
#pragma once

#include "data/eventlog.h"

#include "platform/ui/label.h"
#include "platform/ui/panel.h"
#include "platform/ui/timer.h"

#include <QFontMetricsF>
#include <QList>

#include <memory>
#include <optional>
#include <vector>

class TOverview1;

// Database text as the wall shows it: whatever it holds is only ever text. Line breaks and tabs
// become spaces, other control characters and the characters that steer the direction of text
// (which would reorder what follows them) become U+FFFD, and it is cut at `width` characters
// (code points, never half of one).
QString plainText(const QString& text, qsizetype width);

// One list of entries on a tab: a status line (how old the rows are, or what went wrong), as
// many rows as the tab has room for, and how many more there are. The rows are laid out by the
// list itself, so a tab of another height shows another number of them.
class EventList : public ui::Layout {
public:
    EventList(QString name, std::function<void(ui::Control&)> onEntryClick);

    // `entries` newest first; they must stay valid until the next call. `empty` is said when
    // there are none; `stale` greys the rows, which are then no longer current.
    void setEntries(std::vector<const EventLogEntry*> entries, const QString& status, bool stale,
                    const QString& empty);

    // What the list shows now, for the tests: the rows drawn, and the count said below them.
    int rowsShown() const { return m_shown; }
    int moreCount() const { return int(m_entries.size()) - m_shown; }
    const ui::Label& statusLabel() const { return *m_status; }
    const ui::Label& moreLabel() const { return *m_more; }
    // The row control of a shown entry (0 is the newest); its Tag is the entry's section when
    // the entry's module is one, else 0 and it does not react to touch.
    ui::Control& row(int index) const { return *m_rows[std::size_t(index)].panel; }
    QString rowText(int index) const;

protected:
    void arrangeChildren() override;

private:
    struct Row {
        ui::Layout* panel;
        std::array<ui::Label*, 5> fields; // time, level, module, user, detail
        // What each field was last cut from, and at which width: a minute's reading mostly
        // brings the same entries again, which need no measuring.
        std::array<QString, 5> sources;
        std::array<float, 5> widths{};
    };
    ui::Label& addLabel(ui::Control& parent, QString name);
    void fillRow(Row& row, const EventLogEntry& entry, float width);

    std::function<void(ui::Control&)> m_onEntryClick;
    ui::Label* m_status;
    ui::Label* m_more;
    std::vector<Row> m_rows;
    std::vector<const EventLogEntry*> m_entries;
    QString m_empty;
    bool m_stale = false;
    int m_shown = 0;
    std::optional<QFontMetricsF> m_metrics;
};

class OverviewEventLog {
public:
    // Builds the lists into the overview's tabs; nothing is read until start().
    OverviewEventLog(TOverview1& overview, QList<int> alertLevels);
    ~OverviewEventLog();

    // After the start has completed: the first reading at once, then one a minute, each on a
    // connection of its own made like `connection`.
    void start(const db::Connection& connection, const QStringList& db2Lines);
    // A reading now, unless one is under way: then the one under way is checked.
    void refresh();

    const EventLog* eventLog() const { return m_log.get(); }
    EventLog* eventLog() { return m_log.get(); }
    int currentAlertCount() const { return int(m_current.size()); }

    EventList* RecentEvents;
    EventList* CurrentAlerts;
    EventList* RecentAlerts;
    ui::Label* lblCurrentAlerts; // on the title row, beside the tab headers
    ui::Timer* EventLogTimer;    // every minute
    ui::Timer* EventLogDeadline; // one-shot: a reading past its time-out is given up

    // Shows what the log holds now; called after every reading.
    void render();

private:
    bool isAlert(const EventLogEntry& entry) const;
    void placeTitleLabel();

    TOverview1& m_overview;
    QList<int> m_alertLevels;
    std::unique_ptr<EventLog> m_log;
    std::vector<const EventLogEntry*> m_current;
};
