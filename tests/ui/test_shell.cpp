/*
 * Drives the desktop shell in a real window to check its six sections, topic tabs, key routing,
 * pane divider, caption height and window placement. fakeTabs swaps every section screen for a
 * FakeSection, so reloads and button presses can be counted. countingPanes binds each topic tab's
 * reading commands to counters kept per topic id in a Hits map. Shell puts both into a MacShell
 * inside a DesktopWindow and sends keys to whatever holds focus, so each test learns where a key
 * landed by reading those counters. initTestCase points the preferences, cache and database at one
 * temporary directory that every test shares.
 */
#include "test_kit_helpers.h"
#include "logic/windowgeometry.h"
#include "storage/appdatabase.h"
#include "storage/cacheservice.h"
#include "storage/preferences.h"
#include "ui/kit/appspinner.h"
#include "ui/kit/keyboardlist.h"
#include "ui/kit/navigationstack.h"
#include "ui/lists/topiclistscreen.h"
#include "ui/shell/appsections.h"
#include "ui/shell/desktopwindow.h"
#include "ui/shell/macshell.h"
#include "ui/shell/sectionbar.h"
#include "ui/shell/topicarea.h"
#include "ui/shell/topictabbar.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QElapsedTimer>
#include <QtTest>

#include <map>

namespace {

// A section screen that counts its reloads and holds a button, a field and
// a list of three rows.
class FakeSection : public QWidget {
public:
    // Stacks a button, a text field and a list of three labels from top to bottom. rows keeps the
    // labels in that order, and KeyboardList gets the same order, so rows[0] to rows[2] are the
    // positions the arrow-key checks expect.
    explicit FakeSection(QWidget *parent = nullptr) : QWidget(parent)
    {
        auto *layout = new QVBoxLayout(this);
        button = new QPushButton(QStringLiteral("press"), this);
        field = new QLineEdit(this);
        layout->addWidget(button);
        layout->addWidget(field);
        auto *list = new QWidget(this);
        auto *listLayout = new QVBoxLayout(list);
        for (int i = 0; i < 3; ++i) {
            auto *row = new QLabel(QStringLiteral("row %1").arg(i), list);
            listLayout->addWidget(row);
            rows.append(row);
        }
        keys = new KeyboardList(list);
        keys->setItems(rows);
        layout->addWidget(list);
        // presses counts clicks, letting a test show that Space on a focused button did not press
        // it.
        connect(button, &QPushButton::clicked, this, [this] { ++presses; });
    }
    QPushButton *button;
    QLineEdit *field;
    QList<QWidget *> rows;
    // KeyboardList over the three rows; tests use it to set and focus the current row.
    KeyboardList *keys;
    // Raised only by the reload hook that fakeTabs installs.
    int reloads = 0;
    int presses = 0;
};

// Takes Escape for itself while it has something to let go (as chosen clip
// cards do), through the override Qt asks for before the window's keys.
class EscapeTaker : public QWidget {
public:
    // StrongFocus lets a test focus it with setFocus, which puts it in the key path.
    explicit EscapeTaker(QWidget *parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }
    bool holds = true;
    int taken = 0;

protected:
    bool event(QEvent *event) override
    {
        // Accepting ShortcutOverride for Escape while holds is true makes Qt deliver Escape to
        // this widget as a key press instead of firing a shortcut. Once holds is false, the event
        // goes to QWidget as usual, and the shell's own Escape handling can act.
        if (event->type() == QEvent::ShortcutOverride && holds && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
        return QWidget::event(event);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // The first Escape releases the hold and counts it; any later Escape falls through to
        // QWidget.
        if (event->key() == Qt::Key_Escape && holds) {
            holds = false;
            ++taken;
            return;
        }
        QWidget::keyPressEvent(event);
    }
};

// Starts from the real tab specs so ids, labels and order match the app, then swaps each builder
// for a FakeSection and each reload for a counter. The static_cast in reload relies on every
// screen having come from that builder.
QList<TabSpec> fakeTabs()
{
    QList<TabSpec> specs = buildAppTabs();
    for (TabSpec &spec : specs) {
        spec.builder = [](const OpenTopic &) { return new FakeSection; };
        spec.reload = [](QWidget *screen) { ++static_cast<FakeSection *>(screen)->reloads; };
    }
    return specs;
}

using Hits = std::map<qint64, std::map<QString, int>>;

// Panes whose reading commands count, per topic, what reached them.
TopicPaneFactory countingPanes(Hits &hits)
{
    // The factory captures hits by reference, so the map must outlive every pane the shell builds
    // with it.
    return [&hits](const TopicTab &tab, TopicDetailShortcutController &shortcuts) {
        const qint64 id = tab.topicId;
        // count makes one closure per command; Command+G on the tab of topic 3, for example, runs
        // ++hits[3]["nextSearchHit"]. name points at a string literal, which lasts for the whole
        // run.
        auto count = [&hits, id](const char *name) {
            return [&hits, id, name] { ++hits[id][QString::fromLatin1(name)]; };
        };
        TopicDetailShortcutController::Actions a;
        a.focusSearch = count("focusSearch");
        a.nextSearchHit = count("nextSearchHit");
        a.prevSearchHit = count("prevSearchHit");
        a.nextUnread = count("nextUnread");
        a.prevUnread = count("prevUnread");
        a.showJumpDialog = count("showJumpDialog");
        a.refresh = count("refresh");
        a.scrollDown = count("scrollDown");
        a.scrollUp = count("scrollUp");
        a.scrollDownStep = count("scrollDownStep");
        a.scrollUpStep = count("scrollUpStep");
        // Every reading command of the tab's shortcut controller is bound to a counter; the pane
        // itself is only a label showing the tab title.
        shortcuts.bind(a);
        return new QLabel(tab.title);
    };
}

// Sums every command counted for one topic. find is used instead of operator[], so asking about a
// topic that received nothing adds no entry and leaves checks such as hits.empty() meaningful.
int total(const Hits &hits, qint64 id)
{
    int n = 0;
    if (auto it = hits.find(id); it != hits.end())
        for (const auto &[name, c] : it->second)
            n += c;
    return n;
}

// One shell per test: a DesktopWindow holding a MacShell whose panes count into hits.
struct Shell {
    DesktopWindow window;
    MacShell *shell;
    Hits hits;

    // Defaults to fakeTabs; section()'s cast to FakeSection holds only for those specs, and a test
    // passing buildAppTabs gets the real list screens instead.
    explicit Shell(const QList<TabSpec> &tabs = fakeTabs())
    {
        shell = new MacShell(tabs);
        shell->setPaneFactory(countingPanes(hits));
        window.installRoot(shell);
        window.resize(1200, 800);
        window.show();
        // Shown and activated here; tests call ready() to wait until the window is active before
        // sending keys.
        window.activateWindow();
    }
    bool ready() { return QTest::qWaitForWindowActive(&window); }
    FakeSection *section(const char *id) const
    {
        return static_cast<FakeSection *>(shell->sectionScreen(QString::fromLatin1(id)));
    }
    void open(qint64 id)
    {
        // Each topic opens with the title topic N and the same remaining arguments, so a test only
        // has to pick the id.
        shell->openInNew(id, QStringLiteral("topic %1").arg(id), 10, QStringLiteral("2026/12/01 10:00"));
        QCoreApplication::processEvents(); // lay the chips out before they are clicked
    }
    // Keys go where a user's would: to whatever has focus in the window.
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // With no focused widget the key goes to the shell itself, so keys can be pressed before
        // anything has focus.
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : shell;
        QTest::keyClick(target, k, mods);
    }
    // The widget the topic area shows now: a topic pane, or the empty label when no tab is open.
    QWidget *currentTopicWidget() const { return shell->topicArea()->currentWidget(); }
};

} // namespace

// Each test function builds its own Shell or window; only the preferences, cache and database in
// _dir are shared among them.
class TestShell : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(_dir.isValid());
        // One preferences file serves every test; the window-placement test removes its keys
        // before use.
        Preferences::setShared(std::make_unique<Preferences>(_dir.filePath(QStringLiteral("lumie.ini"))));
        // The real list screens of the six-section check stay inside the temporary directory.
        CacheService::initialize(_dir.filePath(QStringLiteral("cache")));
        // Cleared again in cleanupTestCase.
        AppDatabase::setShared(std::make_shared<AppDatabase>(_dir.filePath(QStringLiteral("app_db.sqlite"))));
    }

    void cleanupTestCase() { AppDatabase::setShared(nullptr); }

    void showsSixSectionsInOrderWithNewSelected()
    {
        // Real tab specs here, so the new and popular sections are actual TopicListScreen objects.
        Shell s(buildAppTabs());
        QVERIFY(s.ready());
        const QStringList ids{"tab_new", "tab_popular", "tab_favorites", "tab_clips", "tab_search", "tab_settings"};
        QCOMPARE(s.shell->sectionIds(), ids);
        QStringList labels;
        for (QPushButton *b : s.shell->sectionBar()->buttons())
            labels << b->text();
        QCOMPARE(labels, QStringList({"新着", "人気", "履歴", "クリップ", "検索", "設定"}));
        QCOMPARE(s.shell->selectedSectionId(), QStringLiteral("tab_new"));
        // Only the selected section's screen is visible; popular is built but hidden.
        QVERIFY(s.shell->sectionScreen(QStringLiteral("tab_new"))->isVisible());
        QVERIFY(!s.shell->sectionScreen(QStringLiteral("tab_popular"))->isVisible());
        for (const auto &[id, kind] : {std::pair{"tab_new", "new"}, std::pair{"tab_popular", "popular"}}) {
            auto *list = qobject_cast<TopicListScreen *>(s.shell->sectionScreen(QString::fromLatin1(id)));
            QVERIFY2(list, id);
            QCOMPARE(list->listKind(), QString::fromLatin1(kind));
        }
        // Search and settings carry their own NavigationStack, so pages can be pushed inside them;
        // the new list has none.
        QVERIFY(s.shell->sectionNavigation(QStringLiteral("tab_search")));
        QVERIFY(s.shell->sectionNavigation(QStringLiteral("tab_settings")));
        QVERIFY(!s.shell->sectionNavigation(QStringLiteral("tab_new")));
        QCOMPARE(s.currentTopicWidget(), s.shell->topicArea()->emptyLabel());
        QCOMPARE(s.shell->topicArea()->emptyLabel()->text(), QStringLiteral("トピックを選択してください"));
        QVERIFY(!s.shell->tabBar()->isVisible());
        // With no tab open the tab bar is hidden, and the left pane starts 350 pixels wide.
        QCOMPARE(s.shell->leftPaneWidth(), 350);
    }

    void sectionListIgnoresUnknownIdsAndLetsALaterSpecWin()
    {
        QList<TabSpec> specs = fakeTabs();
        TabSpec stray;
        stray.id = QStringLiteral("tab_other");
        stray.label = QStringLiteral("他");
        TabSpec newer = specs[1];
        newer.label = QStringLiteral("人気2");
        // After these edits the specs run stray, new, popular, favorites, search, settings, then
        // the popular copy; removeAt(4) hits index 4 after the prepend, which is tab_clips. The
        // shell drops the unknown id, keeps popular in its first place and takes the label of the
        // later copy.
        specs.prepend(stray);
        specs.removeAt(4); // tab_clips gone
        specs.append(newer);
        Shell s(specs);
        QCOMPARE(s.shell->sectionIds(),
                 QStringList({"tab_new", "tab_popular", "tab_favorites", "tab_search", "tab_settings"}));
        QCOMPARE(s.shell->sectionBar()->button(QStringLiteral("tab_popular"))->text(), QStringLiteral("人気2"));
    }

    void sectionScreensAreMadeOnceAndKeepTheirState()
    {
        Shell s;
        QVERIFY(s.ready());
        // Text typed into the first screen's field must survive a switch of sections and back, and
        // the same screen object must return.
        FakeSection *first = s.section("tab_new");
        first->field->setText(QStringLiteral("kept"));
        clickOn(s.shell->sectionBar()->button(QStringLiteral("tab_clips")));
        QCOMPARE(s.shell->selectedSectionId(), QStringLiteral("tab_clips"));
        QVERIFY(!first->isVisible());
        clickOn(s.shell->sectionBar()->button(QStringLiteral("tab_new")));
        QCOMPARE(s.section("tab_new"), first);
        QCOMPARE(first->field->text(), QStringLiteral("kept"));
    }

    void readingKeysReachTheActiveTabOnly_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<QString>("command");
        // Qt reports the Command key on macOS as Qt::ControlModifier, hence the row names.
        const int ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier, none = Qt::NoModifier;
        QTest::newRow("Command+F") << int(Qt::Key_F) << ctrl << "focusSearch";
        QTest::newRow("Command+G") << int(Qt::Key_G) << ctrl << "nextSearchHit";
        QTest::newRow("Command+Shift+G") << int(Qt::Key_G) << (ctrl | shift) << "prevSearchHit";
        QTest::newRow("Command+Shift+N") << int(Qt::Key_N) << (ctrl | shift) << "nextUnread";
        QTest::newRow("Command+Shift+P") << int(Qt::Key_P) << (ctrl | shift) << "prevUnread";
        QTest::newRow("Command+J") << int(Qt::Key_J) << ctrl << "showJumpDialog";
        QTest::newRow("Command+R") << int(Qt::Key_R) << ctrl << "refresh";
        // F5 and Command+R both map to refresh.
        QTest::newRow("F5") << int(Qt::Key_F5) << none << "refresh";
        QTest::newRow("Space") << int(Qt::Key_Space) << none << "scrollDown";
        QTest::newRow("Shift+Space") << int(Qt::Key_Space) << shift << "scrollUp";
        QTest::newRow("Arrow Down") << int(Qt::Key_Down) << none << "scrollDownStep";
        QTest::newRow("Arrow Up") << int(Qt::Key_Up) << none << "scrollUpStep";
    }
    void readingKeysReachTheActiveTabOnly()
    {
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(QString, command);
        Shell s;
        QVERIFY(s.ready());
        s.open(1);
        s.open(2);
        s.open(3);
        // Opening three topics leaves the last one, topic 3 at index 2, active.
        QCOMPARE(s.shell->tabsController().activeIndex(), 2);

        s.key(Qt::Key(key), Qt::KeyboardModifiers(mods));
        // Exactly one command reached topic 3, and none reached the other tabs.
        QCOMPARE(s.hits[3][command], 1);
        QCOMPARE(total(s.hits, 3), 1);
        QCOMPARE(total(s.hits, 1) + total(s.hits, 2), 0);

        // Chip of the first tab clicked: the same key now reaches that tab.
        clickOn(s.shell->tabBar()->chips().at(0));
        QCOMPARE(s.shell->tabsController().activeIndex(), 0);
        s.key(Qt::Key(key), Qt::KeyboardModifiers(mods));
        QCOMPARE(s.hits[1][command], 1);
        QCOMPARE(total(s.hits, 3), 1);

        // A closed tab receives nothing: close the first, the next key goes to
        // the tab now standing first.
        s.shell->closeTab(0);
        QCOMPARE(s.shell->tabsController().activeIndex(), 0);
        s.key(Qt::Key(key), Qt::KeyboardModifiers(mods));
        QCOMPARE(total(s.hits, 1), 1);
        QCOMPARE(s.hits[2][command], 1);

        // No section screen was reloaded by a reading key.
        QCOMPARE(s.section("tab_new")->reloads, 0);
    }

    void withNoTabReadingKeysDoNothingAndSpaceIsNotAButtonPress()
    {
        Shell s;
        QVERIFY(s.ready());
        FakeSection *section = s.section("tab_new");
        section->button->setFocus();
        // Space, Down, Command+J, Command+W and Escape are each pressed while the section's button
        // has focus and no tab is open.
        for (auto [k, m] : {std::pair{Qt::Key_Space, Qt::NoModifier}, std::pair{Qt::Key_Down, Qt::NoModifier},
                            std::pair{Qt::Key_J, Qt::ControlModifier}, std::pair{Qt::Key_W, Qt::ControlModifier},
                            std::pair{Qt::Key_Escape, Qt::NoModifier}})
            s.key(k, m);
        // The focused button was never pressed by Space.
        QCOMPARE(section->presses, 0);
        QCOMPARE(s.currentTopicWidget(), s.shell->topicArea()->emptyLabel());
        // hits stays empty because no tab was opened, so the pane factory never ran.
        QVERIFY(s.hits.empty());
    }

    void aTextFieldKeepsSpaceAndArrows()
    {
        Shell s;
        QVERIFY(s.ready());
        s.open(7);
        QLineEdit *field = s.section("tab_new")->field;
        field->setFocus();
        // Text goes into the field while topic 7 is open; Space types a space, and Left, Down and
        // Up stay with the field, leaving "ab " and no hits on the topic.
        QTest::keyClicks(field, QStringLiteral("ab"));
        s.key(Qt::Key_Space);
        s.key(Qt::Key_Left);
        s.key(Qt::Key_Down);
        s.key(Qt::Key_Up);
        QCOMPARE(field->text(), QStringLiteral("ab "));
        QCOMPARE(total(s.hits, 7), 0);
        // Command keys still reach the tab.
        s.key(Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(s.hits[7][QStringLiteral("nextSearchHit")], 1);
    }

    void refreshGoesToTheActiveTabElseTheSelectedSection()
    {
        Shell s;
        QVERIFY(s.ready());
        // No tab is open, so Command+R reloads the selected section.
        s.key(Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(s.section("tab_new")->reloads, 1);
        // The second view action is the menu's reload, counted on the same section.
        s.shell->viewActions().at(1)->trigger(); // Reload (F5) from the menu
        QCOMPARE(s.section("tab_new")->reloads, 2);

        // A change of section refreshes the newly selected one.
        clickOn(s.shell->sectionBar()->button(QStringLiteral("tab_popular")));
        QCOMPARE(s.section("tab_popular")->reloads, 1);
        clickOn(s.shell->sectionBar()->button(QStringLiteral("tab_popular"))); // already selected
        QCOMPARE(s.section("tab_popular")->reloads, 1);

        s.open(5);
        // With topic 5 open, F5 goes to the tab and not to the section.
        s.key(Qt::Key_F5);
        QCOMPARE(s.hits[5][QStringLiteral("refresh")], 1);
        // Changing section while a tab is open refreshes the tab, so its hits reach 2, and both
        // sections' reload counts stay as they were.
        clickOn(s.shell->sectionBar()->button(QStringLiteral("tab_new")));
        QCOMPARE(s.hits[5][QStringLiteral("refresh")], 2);
        QCOMPARE(s.section("tab_new")->reloads, 2);
        QCOMPARE(s.section("tab_popular")->reloads, 1);

        // Back to no tab: the section again.
        s.key(Qt::Key_W, Qt::ControlModifier);
        s.key(Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(s.section("tab_new")->reloads, 3);
    }

    void aTopicOpensOnceAndANinthTabIsRefused()
    {
        Shell s;
        QVERIFY(s.ready());
        // Eight tabs is the most the shell keeps open.
        for (qint64 id = 1; id <= 8; ++id)
            s.open(id);
        QCOMPARE(s.shell->tabsController().count(), 8);
        // Reopening topic 3 under another title activates its tab at index 2, keeps the first
        // title and adds no chip.
        s.shell->openInNew(3, QStringLiteral("other title"), 99, QString());
        QCOMPARE(s.shell->tabsController().activeIndex(), 2);
        QCOMPARE(s.shell->tabsController().tabs().at(2).title, QStringLiteral("topic 3"));
        QCOMPARE(s.shell->tabBar()->chips().size(), 8);

        // A ninth topic is refused: the count stays 8, the active tab stays topic 3, and no pane
        // is built for 9.
        s.open(9);
        QCOMPARE(s.shell->tabsController().count(), 8);
        QCOMPARE(s.shell->tabsController().activeIndex(), 2);
        QVERIFY(!s.shell->topicArea()->paneFor(9));
        // Command+J still reaches topic 3, and nothing is counted for 9.
        s.key(Qt::Key_J, Qt::ControlModifier);
        QCOMPARE(s.hits[3][QStringLiteral("showJumpDialog")], 1);
        QCOMPARE(s.hits.count(9), 0u);
    }

    // The arrows go to the topic until the reader puts the focus in a list.
    void arrowsGoToAFocusedListElseTheTopic()
    {
        Shell s;
        QVERIFY(s.ready());
        s.open(1);
        // With no list focused, Down goes to the open topic.
        s.key(Qt::Key_Down);
        QCOMPARE(s.hits[1][QStringLiteral("scrollDownStep")], 1);
        FakeSection *section = s.section("tab_new");
        // Clicking a row focuses it; from there Down and Up move among the three rows and no
        // longer reach the topic.
        QTest::mouseClick(section->rows[0], Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), section->rows[0]);
        s.key(Qt::Key_Down);
        s.key(Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), section->rows[2]);
        s.key(Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), section->rows[1]);
        QCOMPARE(s.hits[1][QStringLiteral("scrollDownStep")], 1);
        QCOMPARE(s.hits[1][QStringLiteral("scrollUpStep")], 0);
        // Space still pages the topic.
        s.key(Qt::Key_Space);
        QCOMPARE(s.hits[1][QStringLiteral("scrollDown")], 1);
    }

    // A topic opened from a list takes the keys; closing its tab gives them back.
    void aTopicOpenedFromAListTakesTheKeysUntilItCloses()
    {
        Shell s;
        QVERIFY(s.ready());
        FakeSection *section = s.section("tab_new");
        // The list's current row is set to rows[1] and focused before the topic opens, so focus
        // has a place to return to.
        section->keys->focusCurrent();
        section->keys->setCurrent(section->rows[1]);
        section->rows[1]->setFocus();
        s.open(5);
        // Opening a topic moves focus into its pane, where Down now scrolls topic 5.
        QCOMPARE(QApplication::focusWidget(), s.shell->topicArea()->paneFor(5));
        s.key(Qt::Key_Down);
        QCOMPARE(s.hits[5][QStringLiteral("scrollDownStep")], 1);
        s.key(Qt::Key_W, Qt::ControlModifier);
        QCOMPARE(s.shell->tabsController().count(), 0);
        // Closing the only tab gives focus back to rows[1].
        QCOMPARE(QApplication::focusWidget(), section->rows[1]);
    }

    // Tab goes round: section bar, section, tab bar, topic.
    void tabGoesRoundTheWindowsParts()
    {
        Shell s;
        QVERIFY(s.ready());
        s.open(1);
        s.open(2);
        QWidget *pane = s.shell->topicArea()->paneFor(2);
        // The fake pane is a label, so it is given StrongFocus to make it a tab stop.
        pane->setFocusPolicy(Qt::StrongFocus);
        FakeSection *section = s.section("tab_new");
        // One stop each: the selected section button, the button, the field, the list as a single
        // stop at rows[0], the active chip (topic 2 at index 1) and the pane. Two rounds check
        // that Tab wraps from the pane back to the section bar.
        const QList<QWidget *> expected = {s.shell->sectionBar()->button(QStringLiteral("tab_new")), section->button,
                                           section->field, section->rows[0], s.shell->tabBar()->chips().at(1), pane};
        for (int round = 0; round < 2; ++round) {
            for (QWidget *w : expected) {
                s.key(Qt::Key_Tab);
                QCOMPARE(QApplication::focusWidget(), w);
            }
        }
        // Shift+Tab from the pane walks back from index 4 to 0, ending on the tab_new section
        // button.
        for (int i = int(expected.size()) - 2; i >= 0; --i) {
            s.key(Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(QApplication::focusWidget(), expected[i]);
        }
        // The section bar: the arrows move along it, Enter selects.
        s.key(Qt::Key_Right);
        QCOMPARE(QApplication::focusWidget(), s.shell->sectionBar()->button(QStringLiteral("tab_popular")));
        s.key(Qt::Key_Return);
        QTRY_COMPARE(s.shell->selectedSectionId(), QStringLiteral("tab_popular"));
        // The tab bar: the arrows move along it, Enter selects, Delete closes.
        s.shell->tabBar()->chips().at(1)->setFocus(Qt::TabFocusReason);
        s.key(Qt::Key_Left);
        QCOMPARE(QApplication::focusWidget(), s.shell->tabBar()->chips().at(0));
        s.key(Qt::Key_Return);
        QCOMPARE(s.shell->tabsController().activeIndex(), 0);
        QCOMPARE(QApplication::focusWidget(), s.shell->tabBar()->chips().at(0));
        // Delete closes the focused chip's tab; one tab remains, and its chip takes the focus.
        s.key(Qt::Key_Delete);
        QCOMPARE(s.shell->tabsController().count(), 1);
        QCOMPARE(QApplication::focusWidget(), s.shell->tabBar()->chips().at(0));
    }

    void tabKeysStepThroughTheTabs_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<QList<int>>("actives"); // after each press, from the last of three tabs
        const int ctrl = Qt::ControlModifier;
        // From the last of three tabs, the forward keys wrap to 0 and then step to 1 and 2; the
        // backward keys step to 1 and 0, then wrap to 2.
        QTest::newRow("Control+Tab") << int(Qt::Key_Tab) << ctrl << QList<int>{0, 1, 2};
        QTest::newRow("Control+Shift+Tab") << int(Qt::Key_Backtab) << int(ctrl | Qt::ShiftModifier) << QList<int>{1, 0, 2};
        QTest::newRow("Control+PageDown") << int(Qt::Key_PageDown) << ctrl << QList<int>{0, 1, 2};
        QTest::newRow("Control+PageUp") << int(Qt::Key_PageUp) << ctrl << QList<int>{1, 0, 2};
    }
    void tabKeysStepThroughTheTabs()
    {
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(QList<int>, actives);
        Shell s;
        QVERIFY(s.ready());
        s.open(1);
        s.open(2);
        s.open(3);
        for (int active : actives) {
            s.key(Qt::Key(key), Qt::KeyboardModifiers(mods));
            QCOMPARE(s.shell->tabsController().activeIndex(), active);
        }
        // The keys follow the topic shown.
        s.key(Qt::Key_Down);
        // Three presses bring the active tab back to index 2, so Down counts for topic 3.
        QCOMPARE(s.hits[3][QStringLiteral("scrollDownStep")], 1);
    }

    void aMiddleClickClosesATab()
    {
        Shell s;
        QVERIFY(s.ready());
        s.open(1);
        s.open(2);
        TabChip *chip = s.shell->tabBar()->chips().at(0);
        // A middle click on the first chip closes its tab, leaving topic 2.
        QTest::mouseClick(chip, Qt::MiddleButton, Qt::NoModifier, chip->rect().center());
        QCOMPARE(s.shell->tabsController().count(), 1);
        QCOMPARE(s.shell->tabsController().tabs().at(0).topicId, qint64(2));
    }

    void closingTheLastTabShowsTheEmptyText()
    {
        Shell s;
        QVERIFY(s.ready());
        s.open(42);
        QVERIFY(s.shell->tabBar()->isVisible());
        QCOMPARE(s.currentTopicWidget(), s.shell->topicArea()->paneFor(42));

        TabChip *chip = s.shell->tabBar()->chips().at(0);
        // A left click on the chip's close rect closes the only tab: the count drops to 0 and
        // activeIndex becomes -1.
        QTest::mouseClick(chip, Qt::LeftButton, Qt::NoModifier, chip->closeRect().center());
        QCOMPARE(s.shell->tabsController().count(), 0);
        QCOMPARE(s.shell->tabsController().activeIndex(), -1);
        QCOMPARE(s.currentTopicWidget(), s.shell->topicArea()->emptyLabel());
        QVERIFY(s.shell->topicArea()->emptyLabel()->isVisible());
        QVERIFY(!s.shell->tabBar()->isVisible());
        QVERIFY(!s.shell->topicArea()->paneFor(42));
        // With the tab gone its pane is gone too, and Space reaches nothing.
        s.key(Qt::Key_Space);
        QCOMPARE(total(s.hits, 42), 0);
    }

    // A short title is never cut in its own chip, active (bolder) or not.
    void tabChipShowsAShortTitleWhole_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("active");
        // Three short titles, each checked inactive and active: six rows in all.
        for (const QString &t : {QStringLiteral("コメント0件"), QStringLiteral("猫"), QStringLiteral("Wi-Fi 11ac")}) {
            QTest::newRow(qPrintable(t + QStringLiteral(" inactive"))) << t << false;
            QTest::newRow(qPrintable(t + QStringLiteral(" active"))) << t << true;
        }
    }
    void tabChipShowsAShortTitleWhole()
    {
        QFETCH(QString, title);
        QFETCH(bool, active);
        QWidget host;
        auto *row = new QHBoxLayout(&host);
        // The chip stands alone in a 600-pixel row with a stretch after it, so it gets its own
        // width and is not squeezed.
        auto *chip = new TabChip(TopicTab{1, title, 0, QString(), std::nullopt}, active, &host);
        row->addWidget(chip);
        row->addStretch(1);
        host.resize(600, TabChip::chipHeight);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // shownTitle must equal the full title, with no elision.
        QCOMPARE(chip->shownTitle(), title);
    }

    void escapeGoesBackInTheSectionStackElseClosesTheTab()
    {
        Shell s;
        QVERIFY(s.ready());
        s.open(1);
        s.open(2);
        // Two tabs are open, then the search section is selected and a page is pushed on its
        // stack.
        clickOn(s.shell->sectionBar()->button(QStringLiteral("tab_search")));
        NavigationStack *nav = s.shell->sectionNavigation(QStringLiteral("tab_search"));
        nav->push(new QLabel(QStringLiteral("result page")));
        QVERIFY(nav->canGoBack());

        // Escape first goes back in the section's stack, and both tabs stay.
        s.key(Qt::Key_Escape);
        QVERIFY(!nav->canGoBack());
        QCOMPARE(s.shell->tabsController().count(), 2);

        // A widget that claims Escape keeps it; what it leaves closes the tab.
        auto *taker = new EscapeTaker(s.section("tab_new"));
        // The taker lives inside the tab_new screen, which is selected before the taker is shown
        // and focused.
        clickOn(s.shell->sectionBar()->button(QStringLiteral("tab_new")));
        taker->show();
        taker->setFocus();
        QCOMPARE(QApplication::focusWidget(), taker);
        // The taker claims this Escape, so no tab closes.
        s.key(Qt::Key_Escape);
        QCOMPARE(taker->taken, 1);
        QCOMPARE(s.shell->tabsController().count(), 2);

        s.key(Qt::Key_Escape); // nothing to go back to: the active tab closes
        QCOMPARE(taker->taken, 1);
        QCOMPARE(s.shell->tabsController().count(), 1);
        // The active tab was topic 2, the last one opened, so topic 1 remains.
        QCOMPARE(s.shell->tabsController().tabs().at(0).topicId, 1);
        s.key(Qt::Key_W, Qt::ControlModifier);
        QCOMPARE(s.shell->tabsController().count(), 0);
    }

    void aTabShowsItsTitleAndASpinnerUntilItsViewComes()
    {
        // No pane factory is set here, so opening a topic shows a TopicTabPlaceholder carrying the
        // title label named topicTitle and a spinner.
        auto *shell = new MacShell(fakeTabs());
        DesktopWindow window;
        window.installRoot(shell);
        window.show();
        shell->openInNew(11, QStringLiteral("猫の爪切りで得したこと"), 10, QString());
        auto *pane = qobject_cast<TopicTabPlaceholder *>(shell->topicArea()->paneFor(11));
        QVERIFY(pane);
        QCOMPARE(shell->topicArea()->currentWidget(), pane);
        QCOMPARE(pane->findChild<QLabel *>(QStringLiteral("topicTitle"))->text(), QStringLiteral("猫の爪切りで得したこと"));
        QVERIFY(pane->findChild<AppSpinner *>());
    }

    void aPageOverTheShellKeepsItsKeys()
    {
        Shell s;
        QVERIFY(s.ready());
        s.open(1);
        // A line edit presented on the window's root stack stands for a page over the whole shell.
        auto *sheet = new QLineEdit;
        s.window.rootStack()->present(sheet);
        QVERIFY(s.window.rootStack()->canGoBack());
        s.window.activateWindow();
        // While the page is up, reading keys, Command+W and Escape reach neither the topic nor the
        // tab list.
        s.key(Qt::Key_Space);
        s.key(Qt::Key_Down);
        s.key(Qt::Key_J, Qt::ControlModifier);
        s.key(Qt::Key_W, Qt::ControlModifier);
        s.key(Qt::Key_Escape);
        QCOMPARE(total(s.hits, 1), 0);
        QCOMPARE(s.shell->tabsController().count(), 1);

        // Once the page is popped, Space reaches topic 1 again.
        s.window.rootStack()->pop();
        QVERIFY(!s.window.rootStack()->canGoBack());
        s.key(Qt::Key_Space);
        QCOMPARE(s.hits[1][QStringLiteral("scrollDown")], 1);
    }

    void chipsShowTheirTabAndStayWithinTheirWidths()
    {
        Shell s;
        QVERIFY(s.ready());
        s.shell->openInNew(1, QStringLiteral("短"), 1, QString());
        // A one-character title and sixty repeats of U+3042 give the narrowest and the widest
        // chip.
        s.shell->openInNew(2, QString(60, QChar(0x3042)), 1, QString());
        QCoreApplication::processEvents();
        const auto chips = s.shell->tabBar()->chips();
        QCOMPARE(chips.size(), 2);
        QVERIFY(!chips[0]->isActive());
        QVERIFY(chips[1]->isActive());
        for (TabChip *chip : chips) {
            QVERIFY2(chip->width() >= 80 && chip->width() <= 200, qPrintable(QString::number(chip->width())));
            QCOMPARE(chip->height(), 36);
        }
        // The short chip sits at the 80-pixel floor and the long one at the 200-pixel cap, both 36
        // pixels high like the bar.
        QCOMPARE(chips[0]->width(), 80);
        QCOMPARE(chips[1]->width(), 200);
        QCOMPARE(s.shell->tabBar()->height(), 36);
    }

    void aNewTabsChipIsScrolledIntoView()
    {
        Shell s;
        QVERIFY(s.ready());
        // Eight long titles need far more than the topic area's width.
        for (qint64 id = 1; id <= 8; ++id)
            s.shell->openInNew(id, QString(40, QChar(0x3042 + int(id))), 1, QString());
        TopicTabBar *bar = s.shell->tabBar();
        // A chip is in view when its whole rectangle, mapped into the bar's viewport, lies inside
        // the viewport; an index with no chip counts as not in view.
        const auto inView = [bar](int i) {
            TabChip *chip = bar->chips().value(i);
            if (!chip)
                return false;
            const QRect r(chip->mapTo(bar->viewport(), QPoint(0, 0)), chip->size());
            return bar->viewport()->rect().contains(r);
        };
        // The newest tab's chip must scroll into view, and making tabs 3 and then 0 active must
        // scroll back to each of them.
        QTRY_VERIFY(inView(7));
        s.shell->tabsController().setActive(3);
        QTRY_VERIFY(inView(3));
        s.shell->tabsController().setActive(0);
        QTRY_VERIFY(inView(0));
    }

    void menuBarShowsViewAtEveryCaptionHeight_data()
    {
        QTest::addColumn<int>("caption");
        // Probe results: 0 for a title bar that was never measured, then a tall one and a short
        // one.
        QTest::newRow("not measured") << 0;
        QTest::newRow("a tall title bar") << 40;
        QTest::newRow("a short title bar") << 16;
    }

    void menuBarShowsViewAtEveryCaptionHeight()
    {
        QFETCH(int, caption);
        auto *shell = new MacShell(fakeTabs());
        // The probe stands in for measuring the title bar and returns the row's height on every
        // call.
        shell->setTitleBarProbe([caption](QWidget *) { return caption; });
        DesktopWindow window;
        window.installRoot(shell);
        window.resize(1200, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Made once the window has painted.
        QMenuBar *menuBar = nullptr;
        // QTRY both finds the menu bar and waits until it is visible; the next check confirms it
        // is the one the shell reports.
        QTRY_VERIFY((menuBar = shell->findChild<QMenuBar *>()) && menuBar->isVisible());
        QCOMPARE(shell->menuBar(), menuBar);
        QAction *view = nullptr;
        for (QAction *a : menuBar->actions())
            if (a->text() == QLatin1String("View"))
                view = a;
        QVERIFY(view);
        // "View" stands in the bar itself, not behind the overflow arrow.
        const QRect item = menuBar->actionGeometry(view);
        // The failure message reports the item's width against the bar's width.
        QVERIFY2(item.width() > 0 && menuBar->rect().contains(item), qPrintable(QStringLiteral("%1 in %2 wide").arg(item.width()).arg(menuBar->width())));
        for (QToolButton *b : menuBar->findChildren<QToolButton *>())
            QVERIFY(!b->isVisible());
        QTRY_VERIFY(menuBar->height() >= menuBar->sizeHint().height());
        // The caption height notifier is shared, so it is put back to 28 for the tests that
        // follow.
        captionHeightNotifier().setValue(28);
    }

    void dividerKeepsThePaneBetween200And600()
    {
        Shell s;
        QVERIFY(s.ready());
        PaneDivider *divider = s.shell->divider();
        // Press at the divider's centre, followed by mouse moves built by hand so that each
        // carries the held left button.
        const QPoint start = divider->rect().center();
        QTest::mousePress(divider, Qt::LeftButton, Qt::NoModifier, start);
        QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(-100, 0)), divider->mapToGlobal(QPointF(start + QPoint(-100, 0))),
                         Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(divider, &move);
        // Dragging 100 pixels left takes the default 350 down to 250.
        QCOMPARE(s.shell->leftPaneWidth(), 250);
        QMouseEvent far(QEvent::MouseMove, QPointF(start + QPoint(-1000, 0)), divider->mapToGlobal(QPointF(start + QPoint(-1000, 0))),
                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(divider, &far);
        // A 1000-pixel drag is clamped at the 200 floor.
        QCOMPARE(s.shell->leftPaneWidth(), 200);
        QTest::mouseRelease(divider, Qt::LeftButton, Qt::NoModifier, start);
        // Setting 5000 directly is clamped to 600, and the new section screen follows at 600 wide.
        s.shell->setLeftPaneWidth(5000);
        QCOMPARE(s.shell->leftPaneWidth(), 600);
        QCOMPARE(s.shell->sectionScreen(QStringLiteral("tab_new"))->width(), 600);
    }

    void captionHeightIsMeasuredOnceAndZeroKeeps28()
    {
        // Starts from the default 28 whatever earlier tests left.
        captionHeightNotifier().setValue(28);
        {
            int zeroProbes = 0;
            auto *shell = new MacShell(fakeTabs());
            // The comma expression counts the call and then returns 0.
            shell->setTitleBarProbe([&zeroProbes](QWidget *) { return ++zeroProbes, 0; });
            DesktopWindow window;
            window.installRoot(shell);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QTRY_COMPARE(zeroProbes, 1); // measured, and the zero was refused
            // Since the zero was refused, the shell and the shared notifier both keep 28.
            QCOMPARE(shell->captionHeight(), 28);
            QCOMPARE(captionHeightNotifier().value(), 28.0);
        }
        int probes = 0;
        auto *shell = new MacShell(fakeTabs());
        shell->setTitleBarProbe([&probes](QWidget *) { return ++probes, 40; });
        DesktopWindow window;
        window.installRoot(shell);
        window.show();
        QTRY_COMPARE(shell->captionHeight(), 40);
        QCOMPARE(captionHeightNotifier().value(), 40.0);
        // A measured 40 reaches the shell, the notifier and the root stack's top inset.
        QCOMPARE(window.rootStack()->topInset(), 40);
        // Hiding and showing again must not probe a second time.
        window.hide();
        window.show();
        QCoreApplication::processEvents();
        QCOMPARE(probes, 1);
        captionHeightNotifier().setValue(28);
    }

    void quitClosesTheWindow()
    {
        Shell s;
        QVERIFY(s.ready());
        // The third view action is Quit on Command+Q; pressing it hides the window.
        QAction *quit = s.shell->viewActions().at(2);
        QCOMPARE(quit->text(), QStringLiteral("Quit"));
        QCOMPARE(quit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
        s.key(Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(!s.window.isVisible());
    }

    void windowOpensAtDefaultsOrSavedPlaceAndSavesOncePerBurst()
    {
        Preferences &prefs = Preferences::shared();
        // Every preference is removed first, so the first window has nothing saved to go by.
        for (const QString &k : prefs.keys())
            prefs.remove(k);
        {
            DesktopWindow window;
            window.init();
            // With nothing saved, the window opens at 1400 by 900 with a 1200 by 800 minimum and
            // the expected title.
            QCOMPARE(window.size(), QSize(1400, 900));
            QCOMPARE(window.minimumSize(), QSize(1200, 800));
            QCOMPARE(window.windowTitle(), QStringLiteral("ルミエ"));
        }

        // Saved on a larger screen (or at another scale): the framed window
        // is kept on this one, its minimum too.
        prefs.setReal(QStringLiteral("window_width"), 2400);
        // 2400 by 1500 at 0,0 may exceed this screen; the frame must still fit its available area,
        // and so must the minimum height.
        prefs.setReal(QStringLiteral("window_height"), 1500);
        prefs.setReal(QStringLiteral("window_x"), 0);
        prefs.setReal(QStringLiteral("window_y"), 0);
        {
            DesktopWindow window;
            window.init();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            const QRect area = window.screen()->availableGeometry();
            QTRY_VERIFY2(area.contains(window.frameGeometry()),
                         qPrintable(QStringLiteral("%1,%2 %3x%4").arg(window.frameGeometry().x()).arg(window.frameGeometry().y())
                                        .arg(window.frameGeometry().width()).arg(window.frameGeometry().height())));
            QVERIFY(window.minimumSize().height() <= area.height());
        }

        // A saved place far off every screen: centred, at the saved size.
        prefs.setReal(QStringLiteral("window_width"), 1300);
        prefs.setReal(QStringLiteral("window_height"), 850);
        // x -20000 lies off every screen, so placement() gives no position but keeps the saved
        // 1300 by 850.
        prefs.setReal(QStringLiteral("window_x"), -20000);
        prefs.setReal(QStringLiteral("window_y"), 40);
        QVERIFY(!DesktopWindow::placement().position);
        QCOMPARE(DesktopWindow::placement().size, QSize(1300, 850));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // An x 10 pixels inside the primary screen's available area is kept, together with y 40.
        prefs.setReal(QStringLiteral("window_x"), screen.x() + 10);
        QCOMPARE(DesktopWindow::placement().position, std::optional(QPoint(screen.x() + 10, 40)));

        DesktopWindow window;
        // A 30 ms save delay keeps the burst test short.
        window.setSaveDelay(std::chrono::milliseconds(30));
        window.init();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(!window.geometrySaver().isPending()); // the opening move settles first
        // The spy is created only once the saver is idle, so the saves it counts come from the
        // burst alone.
        QSignalSpy saves(&window, &DesktopWindow::geometrySaved);
        // Ten resizes and moves in a row, widths 1210 to 1300; none is saved at once, and the
        // saver is left pending.
        for (int w = 1210; w <= 1300; w += 10) {
            window.resize(w, 820);
            window.move(screen.x() + w / 10, 50);
        }
        QCOMPARE(saves.count(), 0);
        QVERIFY(window.geometrySaver().isPending());
        // One save comes after the delay, holding the last size, 1300 by 820, and the window's
        // position.
        QTRY_COMPARE(saves.count(), 1);
        QVERIFY(!window.geometrySaver().isPending()); // nothing more will come from this burst
        QCOMPARE(prefs.getReal(QStringLiteral("window_width")), std::optional<double>(1300));
        QCOMPARE(prefs.getReal(QStringLiteral("window_height")), std::optional<double>(820));
        QCOMPARE(prefs.getReal(QStringLiteral("window_x")), std::optional<double>(window.pos().x()));
        QCOMPARE(prefs.getReal(QStringLiteral("window_y")), std::optional<double>(window.pos().y()));
    }

    // A root that comes at once is the first thing painted; a late one
    // leaves the empty window painted after the hold, not never.
    void theFirstFrameWaitsForTheRootOnlySoLong()
    {
        // Event filter that counts paints, and counts as early those arriving before
        // DesktopWindow::emptyFrameHold has passed since the timer started.
        struct PaintCount : QObject {
            int paints = 0;
            int early = 0; // painted before the hold could have ended
            QElapsedTimer since;
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::Paint) {
                    ++paints;
                    early += since.isValid() && since.elapsed() < DesktopWindow::emptyFrameHold.count() ? 1 : 0;
                }
                // Returns false, so every paint still reaches the window.
                return false;
            }
        };
        {
            DesktopWindow window;
            PaintCount count;
            window.installEventFilter(&count);
            // The timer starts before init(), so early measures from the show.
            count.since.start();
            window.init();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // The show's paint, were it let through, is delivered now; a
            // paint after the hold is no fault, however slow the machine.
            QCoreApplication::processEvents();
            // With no root installed yet, no paint arrived within the hold.
            QCOMPARE(count.early, 0);
            auto *root = new QLabel(QStringLiteral("根"));
            PaintCount rootCount;
            root->installEventFilter(&rootCount);
            // The root installed afterwards must then be painted.
            window.installRoot(root);
            QTRY_VERIFY(rootCount.paints > 0);
        }
        DesktopWindow window;
        PaintCount count;
        window.installEventFilter(&count);
        window.init();
        // With no root at all, the empty window must still paint within ten times the hold.
        QTRY_VERIFY_WITH_TIMEOUT(count.paints > 0, int(DesktopWindow::emptyFrameHold.count()) * 10);
    }

private:
    // Temporary directory for the preferences, cache and database that all tests share; it lives
    // as long as the test object.
    QTemporaryDir _dir;
};

// Creates the application and runs every private slot of TestShell in declaration order.
QTEST_MAIN(TestShell)
#include "test_shell.moc"
