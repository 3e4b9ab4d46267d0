// The 保存済み search of the 検索 section as the reader uses it: typing
// searches the archive index, the hits are grouped with their words
// marked, the keyboard moves into them and opens one; a late answer to an
// older query never replaces a newer one; Ctrl+Shift+F opens it from anywhere.
#include "test_kit_helpers.h"
#include "storage/appdatabase.h"
#include "storage/archiveindex.h"
#include "storage/preferences.h"
#include "storage/settingsservice.h"
#include "logic/archivesearchstate.h"
#include "ui/clips/cliplabelbar.h"
#include "ui/kit/keyboardlist.h"
#include "ui/lists/archivesearchpane.h"
#include "ui/lists/searchscreen.h"
#include "ui/shell/appsections.h"
#include "ui/shell/desktopwindow.h"
#include "ui/shell/macshell.h"
#include "ui/shell/topicarea.h"
#include "logic/tabscontroller.h"
#include "logic/pause.h"
#include "ui/kit/apptoast.h"
#include "ui/kit/toastview.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>

namespace {

// Builds one stored comment of the given topic with a fixed name and posting time, so tests differ
// only in the number and the body; the search tests depend on the body text alone.
CommentsCompanion row(qint64 topic, int no, const QString &body)
{
    return CommentsCompanion{.topicId = topic, .number = no, .body = body, .name = QStringLiteral("匿名"),
                             .postedAt = QStringLiteral("2025/01/31 21:05")};
}

} // namespace

// Each test function gets its own temporary directory, store, preferences, settings and archive
// index, built in init and torn down in cleanup. Store writes reach the index through the change
// listener, so anything a test writes to the store becomes searchable once the index catches up.
class TestArchiveSearch : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // Made anew for every test function, so each test starts on an empty store. cleanup resets
        // it last, after the index and the shared store that use files inside it are gone.
        _dir = std::make_unique<QTemporaryDir>();
        _db = std::make_shared<AppDatabase>(_dir->filePath(QStringLiteral("app_db.sqlite")));
        AppDatabase::setShared(_db);
        Preferences::setShared(std::make_unique<Preferences>(_dir->filePath(QStringLiteral("prefs.ini"))));
        SettingsService::setInstance(std::make_unique<SettingsService>());
        // The index is given the store's file path and its write gate, so it reads the same
        // database the store writes.
        _index = std::make_unique<ArchiveIndex>(_dir->filePath(QStringLiteral("archive_index.sqlite")), _db->filePath(),
                                                _db->writeGate());
        ArchiveIndex::setShared(_index.get());
        // Every store change is passed on to the index; without this the upserts below would never
        // be indexed. The lambda holds the raw index pointer, which is why cleanup clears the
        // listener before it resets the index.
        _db->setChangeListener([i = _index.get()](const StoreChanges &c) { i->noteChanges(c); });
        _db->upsertTopics({TopicsCompanion{.id = 100, .title = QStringLiteral("週末の話")}});
        // Both comments of topic 100 contain 爪切り, so searching for it gives one topic group with
        // two hits. Only No.5 contains 苦手, which aLateAnswerToAnOlderQueryIsDropped relies on.
        _db->upsertComments({row(100, 5, QStringLiteral("爪切りが苦手")), row(100, 6, QStringLiteral("猫の爪切り、大変"))});
        // Indexing runs behind the store writes; waiting here means every test begins with both
        // comments searchable.
        _index->waitUntilIdle();
    }
    void cleanup()
    {
        // Order matters: the listener captures the index pointer, so it is cleared before the
        // index is destroyed, and the shared store is dropped before the directory that holds its
        // file.
        _db->setChangeListener(nullptr);
        _index.reset();
        AppDatabase::setShared(nullptr);
        _dir.reset();
    }

    void typingShowsGroupedMarkedHitsAndTheKeyboardOpensOne()
    {
        // Each open the pane requests is recorded as (topic id, title, comment number), with the
        // words of the last one kept in marked.
        QList<std::tuple<qint64, QString, int>> opened;
        QStringList marked;
        ArchiveSearchPane pane(_index.get(), [&](qint64 id, const QString &title, int, const QString &, int no,
                                                 const QStringList &words) {
            opened.append({id, title, no});
            marked = words;
        });
        pane.resize(400, 600);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        pane.focusField();
        typeText(pane.field(), QStringLiteral("爪切り"));
        // The list holds one topic row followed by one row per hit, so 3 means topic 100 and both
        // of its comments. QTRY is needed because the search answers asynchronously.
        QTRY_COMPARE(pane.results()->count(), 3); // the topic row and its two hits
        auto *topicRow = qobject_cast<QLabel *>(pane.results()->itemWidget(pane.results()->item(0)));
        QVERIFY(topicRow->text().contains(QStringLiteral("週末の話")));
        // The hit count in the topic row can arrive after the row itself, so it gets a second wait
        // instead of a plain check.
        QTRY_VERIFY(qobject_cast<QLabel *>(pane.results()->itemWidget(pane.results()->item(0)))->text().contains(QStringLiteral("2件")));
        // Row 1 is No.6 and row 2 is No.5; the later click on row 2 opening No.5 confirms this
        // order.
        auto *hit = qobject_cast<QLabel *>(pane.results()->itemWidget(pane.results()->item(1)));
        QVERIFY(hit->text().contains(QStringLiteral("No.6")));
        // The matched word is wrapped in a real <b> element. The check ends at the closing tag
        // because the opening tag carries attributes (see marksAreEscapedText).
        QVERIFY(hit->text().contains(QStringLiteral(">爪切り</b>")));

        // Down in the field moves focus into the results and lands on row 1, the first hit, not on
        // the topic row.
        QTest::keyClick(pane.field(), Qt::Key_Down);
        QVERIFY(pane.results()->hasFocus());
        QCOMPARE(pane.results()->currentRow(), 1);
        // The row reached is tinted, light enough for its grey line to read.
        const QRect reached = pane.results()->visualItemRect(pane.results()->item(1));
        // The pixel is sampled two pixels in from the row's corner, so it reads the selection tint
        // and not the text drawn over it.
        const QColor fill = pane.results()->viewport()->grab(reached).toImage().pixelColor(2, 2);
        // The fill must be light (lightness over 200) and bluer than it is red. The colour's name
        // is printed if the check fails.
        QVERIFY2(fill.lightness() > 200 && fill.blue() > fill.red(), qPrintable(fill.name()));
        QTest::keyClick(pane.results(), Qt::Key_Return);
        QCOMPARE(opened.size(), 1);
        // Return on a hit passes the topic id, the topic's title taken from its group row, and the
        // hit's comment number.
        QCOMPARE(opened.first(), std::make_tuple(qint64(100), QStringLiteral("週末の話"), 6));
        QCOMPARE(marked, QStringList{QStringLiteral("爪切り")}); // the words the tab marks

        // A click on a hit opens it too.
        QTest::mouseClick(pane.results()->viewport(), Qt::LeftButton, {},
                          pane.results()->visualItemRect(pane.results()->item(2)).center());
        // Row 2 is the second hit, so the click adds a second entry, for No.5.
        QCOMPARE(opened.size(), 2);
        QCOMPARE(std::get<2>(opened.last()), 5);

        pane.field()->clear();
        typeText(pane.field(), QStringLiteral("存在しない"));
        // A query with no hits hides the results list instead of showing an empty one.
        QTRY_COMPARE(pane.results()->isVisible(), false);
    }

    void marksAreEscapedText()
    {
        // The source text itself contains tags, and the marked range starts at index 3, where 猫
        // sits. The literal tags must come out escaped, while only the mark becomes a real <b>
        // element.
        const QString html = ArchiveSearchPane::markedHtml(QStringLiteral("<b>猫</b>"), {{3, 4}});
        // The escaped opening tag is followed directly by the start of the real mark, so the text
        // before the range is escaped and the mark begins right after it.
        QVERIFY(html.startsWith(QStringLiteral("&lt;b&gt;<b ")));
        QVERIFY(html.endsWith(QStringLiteral(">猫</b>&lt;/b&gt;")));
    }

    void aLateAnswerToAnOlderQueryIsDropped()
    {
        // The state is driven directly here, with no pane.
        ArchiveSearchState state(_index.get(), nullptr, 0);
        state.setText(QStringLiteral("猫"));
        // Two submissions in a row: the second query's answer is the one that must be kept,
        // whatever order the answers arrive in.
        state.submit();
        state.setText(QStringLiteral("苦手"));
        state.submit();
        QTRY_VERIFY(!state.isSearching());
        // Only No.5 contains 苦手, so a first hit of 5 shows the second query's answer is the one
        // held.
        QCOMPARE(state.result().groups.first().hits.first().number, 5);
        // The first query's answer, arriving only now.
        ArchiveIndex::Result stale;
        // A request id one below the current one marks this answer as belonging to the earlier
        // query.
        stale.requestId = state.result().requestId - 1;
        // The group list is not empty, so the first hit would change if this answer were accepted.
        stale.groups.append(ArchiveIndex::Group{});
        state.acceptResult(stale);
        // Still 5: acceptResult dropped the answer whose request id is older than the one shown.
        QCOMPARE(state.result().groups.first().hits.first().number, 5);
    }

    void scopeChipsShowTheLabelsWithClips()
    {
        ArchiveSearchPane pane(_index.get(), {});
        pane.show();
        // The label bar appears only under the クリップ scope. Under that scope chip(-1) and chip(0)
        // are the two label chips the comments name.
        QVERIFY(!pane.labelBar()->isVisible());
        clickOn(pane.scopeChips().at(1)); // クリップ
        QCOMPARE(pane.state().scope(), ArchiveIndex::Scope::Clips);
        QVERIFY(pane.labelBar()->isVisible());
        QVERIFY(pane.labelBar()->chip(-1)); // every label
        QVERIFY(pane.labelBar()->chip(0));  // 未分類
        clickOn(pane.scopeChips().at(0));
        QVERIFY(!pane.labelBar()->isVisible());
    }

    // A hit opens its topic in a tab at the comment with the searched words
    // to mark; a hit of a topic already open moves that tab and marks them.
    void aHitOpensItsTabWithTheWordsToMark()
    {
        // The shell's pane factory is replaced, so each tab the shell would open is recorded with
        // its request instead of building a reading view. The jumper records a move within a tab
        // that is already open.
        DesktopWindow window;
        auto *shell = new MacShell(buildAppTabs());
        QList<TopicTab> made;
        QList<std::pair<int, QStringList>> jumps;
        shell->setPaneFactory([&](const TopicTab &tab, TopicDetailShortcutController &) -> QWidget * {
            made.append(tab);
            return new QWidget;
        });
        shell->setPaneJumper([&](QWidget *, int no, const QStringList &words) { jumps.append({no, words}); });
        window.installRoot(shell);
        window.resize(1200, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *search = qobject_cast<SearchScreen *>(shell->sectionScreen(QStringLiteral("tab_search")));
        QVERIFY(search);
        shell->selectSection(QStringLiteral("tab_search"));
        search->showArchive();
        ArchiveSearchPane *pane = search->archivePane();
        typeText(pane->field(), QStringLiteral("爪切り"));
        QTRY_COMPARE(pane->results()->count(), 3);
        QTest::keyClick(pane->field(), Qt::Key_Down);
        QTest::keyClick(pane->results(), Qt::Key_Return);
        QCOMPARE(made.size(), 1);
        QCOMPARE(made.first().topicId, qint64(100));
        // The new tab is asked to open at No.6, the first hit, and to mark the searched word.
        QCOMPARE(made.first().initialCommentNo, std::optional<qint64>(6));
        QCOMPARE(made.first().markedWords, QStringList{QStringLiteral("爪切り")});

        QTest::mouseClick(pane->results()->viewport(), Qt::LeftButton, {},
                          pane->results()->visualItemRect(pane->results()->item(2)).center());
        // Topic 100 already has a tab, so clicking No.5 makes no new tab; the jumper gets the
        // comment number and the words instead.
        QCOMPARE(made.size(), 1);
        QCOMPARE(jumps, (QList<std::pair<int, QStringList>>{{5, {QStringLiteral("爪切り")}}}));
    }

    void ctrlShiftFOpensTheArchiveSearchFromAnywhere()
    {
        DesktopWindow window;
        auto *shell = new MacShell(buildAppTabs());
        window.installRoot(shell);
        window.resize(1200, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *search = qobject_cast<SearchScreen *>(shell->sectionScreen(QStringLiteral("tab_search")));
        QVERIFY(search);
        QVERIFY(!search->showsArchive()); // the board's search comes first
        // The key goes to the window, not the search screen, which has not been shown yet. It must
        // select the 検索 section, switch it to the archive and focus the field.
        QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(search->isVisible());
        QVERIFY(search->showsArchive());
        QTRY_VERIFY(search->archivePane()->field()->hasFocus());
        // Chip 0 of the scope switch goes back to the board's search.
        clickOn(search->scopeSwitch().at(0));
        QVERIFY(!search->showsArchive());
    }

    // Indexing that stopped (a full disk) is told in a toast on the window,
    // before the 検索 section was ever opened.
    void aStoppedIndexIsToldWhereverTheReaderIs()
    {
        DesktopWindow window;
        window.installRoot(new MacShell(buildAppTabs()));
        window.resize(1200, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The sleeper is held on this object for an hour, so the toast stays up long enough to
        // inspect; deleting the object ends the pause.
        auto *hold = new QObject;
        AppToast::instance().setSleeper([hold](std::chrono::milliseconds) { return pauseFor(hold, std::chrono::hours(1)); });
        const QString full = QStringLiteral("ディスクの空き容量が足りないため、索引の作成を中断しました");
        // The failure is raised straight from the index. The toast is expected even though the
        // search section was never shown.
        emit _index->failed(full);
        ToastView *toast = nullptr;
        QTRY_VERIFY((toast = AppToast::instance().currentToast()));
        QCOMPARE(toast->message(), full);
        delete hold;
        // With the instant sleeper back, the held toast can finish. The last check waits until
        // nothing is presented, so the next test starts without a toast.
        AppToast::instance().setSleeper([](std::chrono::milliseconds) -> QCoro::Task<> { co_return; });
        QTRY_VERIFY(!AppToast::instance().isPresenting());
    }

    // The scope switch sits on the desktop's surface: under a dark desktop
    // the chip not chosen is a dark pill with light text, not a light one.
    void theScopeSwitchReadsUnderADarkDesktop()
    {
        // The application palette is global, so the original is saved and put back at the end.
        const QPalette saved = QApplication::palette();
        QPalette dark = saved;
        dark.setColor(QPalette::Window, QColor(30, 30, 30));
        dark.setColor(QPalette::WindowText, Qt::white);
        QApplication::setPalette(dark);
        {
            SearchScreen search;
            search.resize(400, 600);
            search.show();
            QVERIFY(QTest::qWaitForWindowExposed(&search));
            ClipLabelChip *unchosen = search.scopeSwitch().at(1);
            QVERIFY(!unchosen->isSelectedChip());
            const QImage shot = unchosen->grab().toImage();
            // A pixel three rows down the middle of the unchosen chip is its fill, which must be
            // dark (lightness under 80).
            QVERIFY(QColor(shot.pixel(shot.width() / 2, 3)).lightness() < 80);
            int light = 0;
            // Counts the pixels lighter than 180 along the chip's middle row; any one of them
            // shows the name is drawn in light text.
            for (int x = 0; x < shot.width(); ++x)
                light += QColor(shot.pixel(x, shot.height() / 2)).lightness() > 180 ? 1 : 0;
            QVERIFY2(light > 0, "the name is drawn in light text");
        }
        QApplication::setPalette(saved);
    }

    // The scope switches are one stop of the Tab chain each, with the ring
    // of the other lists: the arrows go between their chips, Return chooses.
    void theScopeSwitchesAreReachedByTheKeys()
    {
        SearchScreen search;
        search.resize(400, 600);
        search.show();
        QApplication::setActiveWindow(&search);
        QVERIFY(QTest::qWaitForWindowActive(&search));
        const QList<ClipLabelChip *> scope = search.scopeSwitch();
        // The ring is a FocusRing child of the chip's parent. It counts as being on a chip only
        // when it is visible and has that chip's exact geometry.
        auto ringOn = [](QWidget *chip) {
            auto *ring = chip->parentWidget()->findChild<FocusRing *>();
            return ring && ring->isVisible() && ring->geometry() == chip->geometry();
        };
        search.setFocus();
        QTest::keyClick(&search, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), scope[0]);
        QVERIFY(ringOn(scope[0]));
        // The right arrow moves focus to the next chip of the same Tab stop, not to the next
        // widget.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QCOMPARE(QApplication::focusWidget(), scope[1]);
        QVERIFY(ringOn(scope[1]));
        // Return chooses the focused chip, the archive.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(search.showsArchive());

        // Tab from the field of 保存済み: the chips of すべて / クリップ / メモ.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        auto *chip = qobject_cast<ClipLabelChip *>(QApplication::focusWidget());
        QVERIFY(chip);
        QCOMPARE(chip->name(), QStringLiteral("すべて"));
        QVERIFY(ringOn(chip));
        // Inside the pane's chips the right arrow goes from すべて to クリップ, and Return then selects
        // it.
        QTest::keyClick(chip, Qt::Key_Right);
        auto *clips = qobject_cast<ClipLabelChip *>(QApplication::focusWidget());
        QVERIFY(clips);
        QCOMPARE(clips->name(), QStringLiteral("クリップ"));
        QTest::keyClick(clips, Qt::Key_Return);
        QTRY_VERIFY(clips->isSelectedChip());
    }

private:
    // Owned per test function: created in init and reset in cleanup. _index is also handed to
    // ArchiveIndex::setShared as a raw pointer, so it must be reset only after the store no longer
    // notifies it.
    std::unique_ptr<QTemporaryDir> _dir;
    std::shared_ptr<AppDatabase> _db;
    std::unique_ptr<ArchiveIndex> _index;
};

QTEST_MAIN(TestArchiveSearch)
#include "test_archivesearch.moc"
