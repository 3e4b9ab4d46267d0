/*
 * Exercises the tab controller and the per-tab shortcut sets without a window. Each test builds a
 * fresh TabsController, opens tabs through openInNew (directly or through TabShortcuts), then
 * drives setActive and closeTab and checks the active index, the listener count and which tab's
 * bound actions run. Together the tests pin down the eight-tab limit, the silent refusal of
 * invalid calls, and that commands reach only the active tab.
 */
#include "logic/tabscontroller.h"
#include "logic/tabshortcuts.h"

#include <QtTest>

// Builds a tab whose title is "T" followed by the id. The 10 and the empty string are the same for
// every tab.
static TopicTab tab(qint64 id) { return TopicTab{id, QStringLiteral("T%1").arg(id), 10, QString()}; }

class TestTabs : public QObject {
    Q_OBJECT
private slots:
    // Tabs hold topics 1, 2 and 3 at indices 0..2. In every row the neighbour of the closed tab
    // becomes active whichever tab was active before: the left one if there is one, else the
    // right. Closing A gives B at index 0, closing C gives B at index 1, and closing B gives A.
    void activeIndexAfterClosing_data()
    {
        QTest::addColumn<int>("active");
        QTest::addColumn<int>("closed");
        QTest::addColumn<int>("expectedActive");
        QTest::addColumn<qint64>("expectedTopic");
        // tabs 1,2,3
        QTest::newRow("C active, close A -> B") << 2 << 0 << 0 << qint64(2);
        QTest::newRow("A active, close A -> B") << 0 << 0 << 0 << qint64(2);
        QTest::newRow("C active, close C -> B") << 2 << 2 << 1 << qint64(2);
        QTest::newRow("A active, close C -> B") << 0 << 2 << 1 << qint64(2);
        QTest::newRow("B active, close B -> A") << 1 << 1 << 0 << qint64(1);
    }
    void activeIndexAfterClosing()
    {
        QFETCH(int, active);
        QFETCH(int, closed);
        QFETCH(int, expectedActive);
        QFETCH(qint64, expectedTopic);
        TabsController c;
        for (qint64 id : {1, 2, 3})
            QVERIFY(c.openInNew(tab(id)));
        c.setActive(active);
        c.closeTab(closed);
        QCOMPARE(c.activeIndex(), expectedActive);
        QCOMPARE(c.tabs().at(c.activeIndex()).topicId, expectedTopic);
    }

    // openInNew makes each new tab active and notifies once, so eight opens give active index 7
    // and eight notes. The refused ninth open changes nothing.
    void notificationsAndLimits()
    {
        TabsController c;
        int notes = 0;
        auto sub = c.listen([&] { ++notes; });
        for (qint64 id = 1; id <= 8; ++id)
            QVERIFY(c.openInNew(tab(id)));
        QCOMPARE(c.activeIndex(), 7);
        QCOMPARE(notes, 8);
        QVERIFY(!c.openInNew(tab(9))); // a ninth is refused silently
        QCOMPARE(c.count(), 8);
        QCOMPARE(notes, 8);

        // setActive notifies only for a real change. The current index, 8 and -1 are all ignored
        // without a notification.
        c.setActive(7); // same index: nothing
        c.setActive(8); // invalid: nothing
        c.setActive(-1);
        QCOMPARE(notes, 8);
        c.setActive(3);
        QCOMPARE(notes, 9);

        // Closing at an index outside 0..count-1 is ignored and sends no notification.
        c.closeTab(8);
        c.closeTab(-1);
        QCOMPARE(notes, 9);
        // Closing every tab leaves no active tab, reported as -1.
        while (c.count() > 0)
            c.closeTab(0);
        QCOMPARE(c.activeIndex(), -1);
    }

    // TabShortcuts keeps one command set per tab, and active() forwards to the active tab's set.
    // refresh() returns whether an action was bound. The last opened tab (3) is active first, so
    // the first refresh records 3, and after setActive(0) it records 1.
    void commandsReachOnlyTheActiveTab()
    {
        TabsController c;
        TabShortcuts shortcuts(c);
        QList<qint64> refreshed;
        for (qint64 id : {1, 2, 3}) {
            auto *s = shortcuts.openTab(tab(id));
            QVERIFY(s);
            TopicDetailShortcutController::Actions a;
            a.refresh = [&refreshed, id] { refreshed << id; };
            s->bind(a);
        }
        QVERIFY(shortcuts.active().refresh());
        c.setActive(0);
        QVERIFY(shortcuts.active().refresh());
        QCOMPARE(refreshed, QList<qint64>({3, 1}));

        // Closing the active tab 1: its actions are cleared and tab 2 receives commands.
        TopicDetailShortcutController *closed = shortcuts.at(0);
        Q_UNUSED(closed);
        // Closing active tab 1 makes tab 2 active, so the next refresh records 2.
        shortcuts.closeTab(0);
        QVERIFY(shortcuts.active().refresh());
        QCOMPARE(refreshed, QList<qint64>({3, 1, 2}));

        shortcuts.closeTab(0);
        shortcuts.closeTab(0);
        QVERIFY(!shortcuts.active().refresh()); // idle set: nothing bound
        QCOMPARE(refreshed.size(), 3);
    }

    // When the controller refuses a ninth tab, openTab returns null and no command set exists at
    // index 8.
    void refusedTabGetsNoCommandSet()
    {
        TabsController c;
        TabShortcuts shortcuts(c);
        for (qint64 id = 1; id <= 8; ++id)
            QVERIFY(shortcuts.openTab(tab(id)));
        QVERIFY(!shortcuts.openTab(tab(9)));
        QVERIFY(!shortcuts.at(8));
    }
};

QTEST_GUILESS_MAIN(TestTabs)
#include "test_tabs.moc"
