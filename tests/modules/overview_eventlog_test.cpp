// The event log on the overview, read from an SQLite file while the wall runs on the manual
// clock: the alert levels sort the entries into the tabs, the title row and the wall's cell count
// the current alerts, a touch on an entry zooms to its module, as many entries as fit are shown
// and the rest counted, database text stays text, a failed reading keeps its rows marked old
// and the next one recovers, and the screensaver's overview shows the current alerts.
#include "eventlog_store.h"
#include "system_fixture.h"

#include "data/datamodule.h"
#include "modules/modules.h"
#include "modules/overview.h"
#include "modules/overview_eventlog.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr int kHour = 60;

class OverviewEventLogTest : public SystemTest {
protected:
    OverviewEventLogTest() : store(makeSqliteStore(folder.filePath("refstore.db"))) {
        // The database compares with its own clock: the wall's runs from the same moment.
        time.clock.stepWallClock(QDateTime::currentMSecsSinceEpoch() - time.clock.epochMs());
        main.UserInactivityTimer->setEnabled(false);
        store->fillLuts(eventLuts());
        store->createTable();
        store->configure(connection);
        connection.setTimeoutSeconds(10);
        revealAll();
    }

    // The overview zoomed in with its event log on, after its first reading.
    void show(QList<int> alertLevels) {
        Overview1->EventLogView = std::make_unique<OverviewEventLog>(*Overview1, alertLevels);
        view = Overview1->EventLogView.get();
        main.PanelZoom(kOverviewSection);
        view->start(connection, data.QEventlog_Recent.sql());
        awaitReading();
    }

    void awaitReading() {
        ASSERT_TRUE(view->eventLog()->query().waitForOutcome(20'000));
        app.processMessages();
        main.layoutIfNeeded();
    }

    // The next minute's reading, waited for.
    void nextMinute() {
        app.runFor(60'000);
        awaitReading();
    }

    QTemporaryDir folder;
    std::unique_ptr<EventStore> store;
    db::Connection connection;
    TData1 data;
    OverviewEventLog* view = nullptr;
};

TEST_F(OverviewEventLogTest, AlertLevelsSortTheEntriesIntoTheTabsAndTheCurrentOnesAreCounted) {
    store->insert({{10, "pump-ctl", 3, 13, "Pump 1 pressure low"},
                   {30 * kHour, "climate", 4, 12, "Vent 2 stuck yesterday"},
                   {2 * kHour, "operator", 1, 2, "Batch completed"}});
    show({3, 4});

    EXPECT_EQ(view->RecentEvents->rowsShown(), 3);
    EXPECT_TRUE(view->RecentEvents->statusLabel().text().startsWith("as of "));
    ASSERT_EQ(view->CurrentAlerts->rowsShown(), 1);
    EXPECT_TRUE(view->CurrentAlerts->rowText(0).contains("Pump 1 pressure low"));
    EXPECT_TRUE(view->CurrentAlerts->rowText(0).contains("Error"));
    EXPECT_TRUE(view->CurrentAlerts->rowText(0).contains("Module 13"));
    ASSERT_EQ(view->RecentAlerts->rowsShown(), 2);
    EXPECT_TRUE(view->RecentAlerts->rowText(1).contains("Vent 2 stuck yesterday"));
    EXPECT_FALSE(view->RecentAlerts->moreLabel().isVisible()) << "nothing more to count";

    EXPECT_TRUE(view->lblCurrentAlerts->isVisible());
    EXPECT_TRUE(view->lblCurrentAlerts->text().startsWith("1 current alert - "));
    EXPECT_TRUE(view->lblCurrentAlerts->text().endsWith("Pump 1 pressure low"));
    EXPECT_EQ(view->lblCurrentAlerts->textSettings().color, QColor(0xFF, 0x5A, 0x4A));
    EXPECT_TRUE(main.lblOverviewAlerts->isVisible());
    EXPECT_EQ(main.lblOverviewAlerts->text(), "1 current alert");
}

TEST_F(OverviewEventLogTest, WithoutAlertLevelsTheAlertTabsSaySoAndNothingIsCounted) {
    store->insert({{10, "pump-ctl", 3, 13, "Pump 1 pressure low"}});
    show({});
    EXPECT_EQ(view->RecentEvents->rowsShown(), 1);
    for (const EventList* list : {view->CurrentAlerts, view->RecentAlerts}) {
        EXPECT_EQ(list->rowsShown(), 0);
        EXPECT_TRUE(list->moreLabel().text().startsWith("no alert levels are configured"));
    }
    EXPECT_FALSE(view->lblCurrentAlerts->isVisible());
    EXPECT_FALSE(main.lblOverviewAlerts->isVisible());
}

TEST_F(OverviewEventLogTest, ATouchOnAnEntryZoomsToItsModuleAsItsWallLabelDoes) {
    store->insert({{10, "pump-ctl", 3, 13, "Pump 1 pressure low"},
                   {20, "system", 3, 99, "No section behind this one"}});
    show({3});
    // A tour under way: the touch stops it, as a touch on a wall label does.
    main.ScreenSaver = true;
    main.ScreenSaverTimer->setEnabled(true);

    click(view->CurrentAlerts->row(1));
    EXPECT_EQ(main.CurrentSec, kOverviewSection) << "an entry without a section does not react";
    click(view->CurrentAlerts->row(0));
    app.runFor(1000);
    EXPECT_EQ(main.CurrentSec, 13);
    EXPECT_FALSE(main.ScreenSaver);
    EXPECT_FALSE(main.ScreenSaverTimer->isEnabled());
    EXPECT_TRUE(main.UserInactivityTimer->isEnabled()) << "the inactivity countdown restarted";
}

TEST_F(OverviewEventLogTest, AsManyAsFitNewestFirstAndTheRestCounted) {
    std::vector<Event> events;
    for (int i = 0; i < 300; ++i)
        events.push_back({i * 30, "operator", 1, 1 + i % 16, QStringLiteral("Entry %1").arg(i)});
    store->insert(events);
    show({3});
    const int shown = view->RecentEvents->rowsShown();
    EXPECT_GE(shown, 8);
    EXPECT_EQ(view->RecentEvents->moreCount(), 300 - shown);
    EXPECT_EQ(view->RecentEvents->moreLabel().text(),
              QStringLiteral("and %1 more").arg(300 - shown));
    for (int i = 0; i < shown; ++i)
        EXPECT_TRUE(view->RecentEvents->rowText(i).endsWith(QStringLiteral("Entry %1").arg(i)));
    // Every shown row lies inside its tab.
    const QRectF tab = Overview1->TabItem14->windowRect();
    EXPECT_LE(view->RecentEvents->moreLabel().windowRect().bottom(), tab.bottom());
}

TEST(PlainText, DatabaseTextIsOnlyEverText) {
    const QChar replacement(0xFFFD);
    struct Case {
        QString stored;
        QString shown;
    };
    const Case cases[] = {
        {"line\nbreak\r\ttab", "line break  tab"},
        {QStringLiteral("bell\x07 escape\x1b[31m"), QStringLiteral("bell") + replacement +
                                                        QStringLiteral(" escape") + replacement +
                                                        QStringLiteral("[31m")},
        {QStringLiteral("\u202Eevil\u2066x\u2069"),
         QString(replacement) + "evil" + replacement + "x" + replacement},
        {QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u6E29\u5BA4 \U0001F331"),
         QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u6E29\u5BA4 \U0001F331")},
        {"<b>not bold</b> &amp;", "<b>not bold</b> &amp;"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plainText(c.stored, 250), c.shown) << c.stored.toStdString();
    EXPECT_EQ(plainText(QString(300, u'W'), 250), QString(250, u'W'));
    EXPECT_EQ(plainText(QStringLiteral("\U0001F331\U0001F331\U0001F331"), 2),
              QStringLiteral("\U0001F331\U0001F331"))
        << "characters are counted, never cut in half";
}

TEST_F(OverviewEventLogTest, HostileTextsInTheTableAreShownAsText) {
    store->insert(
        {{10, "op\u202Eerator", 3, 1, QStringLiteral("evil\u202E\n\x01 ") + QString(400, u'W')}});
    show({3});
    const QString row = view->RecentEvents->rowText(0);
    EXPECT_FALSE(row.contains(QChar(0x202E)));
    EXPECT_FALSE(row.contains(u'\n'));
    EXPECT_FALSE(row.contains(QChar(0x01)));
    EXPECT_TRUE(row.contains(QStringLiteral("evil") + QChar(0xFFFD)));
    EXPECT_TRUE(row.endsWith(QChar(0x2026))) << "the long detail is cut where the tab ends";
}

TEST_F(OverviewEventLogTest, AFailedReadingKeepsItsRowsMarkedOldAndTheNextOneRecovers) {
    store->insert({{10, "pump-ctl", 3, 13, "Pump 1 pressure low"}});
    show({3});
    const QString asOf = view->RecentEvents->statusLabel().text();
    ASSERT_TRUE(Overview1->EventLogAgeSeconds());
    EXPECT_LT(*Overview1->EventLogAgeSeconds(), 1.0);

    store->dropTable();
    nextMinute();
    const QString failed = view->RecentEvents->statusLabel().text();
    EXPECT_TRUE(failed.startsWith("the table verdane.eventlog is missing (since "))
        << failed.toStdString();
    EXPECT_TRUE(failed.contains(" - entries as of " + asOf.mid(6, 5))) << failed.toStdString();
    EXPECT_TRUE(failed.contains("no such table")) << "the driver's words too";
    EXPECT_EQ(view->RecentEvents->rowsShown(), 1) << "the rows read last stay";
    EXPECT_EQ(view->CurrentAlerts->statusLabel().text(), failed);
    EXPECT_TRUE(view->lblCurrentAlerts->text().contains("(as of ")) << "not shown as live";
    EXPECT_NEAR(*Overview1->EventLogAgeSeconds(), 60.0, 1.0) << "the age of the rows kept";

    store->createTable();
    store->insert({{1, "operator", 1, 2, "Back again"}});
    nextMinute();
    EXPECT_TRUE(view->RecentEvents->statusLabel().text().startsWith("as of "));
    EXPECT_TRUE(view->RecentEvents->rowText(0).endsWith("Back again"));
    EXPECT_FALSE(view->lblCurrentAlerts->isVisible());
    EXPECT_FALSE(main.lblOverviewAlerts->isVisible());
}

TEST_F(OverviewEventLogTest, TheScreensaversOverviewStopShowsTheCurrentAlerts) {
    store->insert({{10, "pump-ctl", 3, 13, "Pump 1 pressure low"}});
    show({3});
    Overview1->TabControl3->setActiveTab(*Overview1->TabItem19);
    main.ScreenSaverTimer->setTag(1); // an odd position: the overview's stop
    main.ScreenSaverTimerTimer(*main.ScreenSaverTimer);
    EXPECT_EQ(main.CurrentSec, kOverviewSection);
    EXPECT_EQ(Overview1->TabControl3->activeTab(), Overview1->TabItem5);
}

} // namespace
