// Quitting offscreen: every way of quitting writes what still waits on a
// timer (the reading position of an open topic, the window geometry, any
// other registered write) before the window goes.
#include "demoenv.h"
#include "detailviewfixture.h"
#include "storage/cacheservice.h"
#include "storage/pendingwrites.h"
#include "ui/reading/commentcomposepage.h"
#include "ui/settings/settingsscreen.h"
#include "ui/shell/appsections.h"
#include "ui/shell/desktopwindow.h"
#include "ui/shell/macshell.h"
#include "ui/shell/topicarea.h"
#include "ui/shell/topictabbar.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

using namespace detail_fixture;

class TestQuit : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    DemoBoard _board{5};
    int _round = 0;

private slots:
    void initTestCase()
    {
        QVERIFY(_dir.isValid());
        testing_support::redirectUserDirs(_dir);
        QVERIFY(_board.listen(0) != 0);
        BoardConfig::setShared(testing_support::demoBoardConfig(_board));
    }
    void init() { testing_support::freshStores(_dir, ++_round, _board); }
    void cleanupTestCase() { AppDatabase::setShared(nullptr); }

    // Three ways of quitting, each with and without keeping the window in the tray, give six rows.
    void everyWayOfQuittingWritesWhatWaits_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("inTray");
        QTest::newRow("アプリを終了") << QStringLiteral("settings") << false;
        QTest::newRow("Ctrl+Q") << QStringLiteral("key") << false;
        QTest::newRow("closing the window") << QStringLiteral("close") << false;
        // Kept in the tray, the window's close only hides it; the quits still quit.
        QTest::newRow("in the tray: アプリを終了") << QStringLiteral("settings") << true;
        QTest::newRow("in the tray: Ctrl+Q") << QStringLiteral("key") << true;
        QTest::newRow("in the tray: closing the window") << QStringLiteral("close") << true;
    }
    void everyWayOfQuittingWritesWhatWaits()
    {
        QFETCH(QString, way);
        QFETCH(bool, inTray);
        storeTopic(kTopic, 150);
        DesktopWindow window;
        // The hide-on-close callback returning true makes closing the window hide it to the tray.
        if (inTray)
            window.setHideOnClose([] { return true; });
        // Counts hiddenToTray; only the tray row that closes the window expects a signal.
        QSignalSpy hidden(&window, &DesktopWindow::hiddenToTray);
        window.init();
        TabSpec settings;
        settings.id = QStringLiteral("tab_settings");
        settings.label = QStringLiteral("設定");
        // The settings tab builds its SettingsScreen on demand from SettingsService and manages
        // its own navigation.
        settings.builder = [](const OpenTopic &) { return new SettingsScreen(SettingsService::instance()); };
        settings.ownNavigation = true;
        auto *shell = new MacShell({settings});
        reading::installOpeners(shell);
        window.installRoot(shell);
        window.activateWindow();
        // The window must be active so the Ctrl+Q key click reaches it.
        QVERIFY(QTest::qWaitForWindowActive(&window));

        shell->openInNew(kTopic, QStringLiteral("猫の話"), 150, QStringLiteral("2025/01/10 21:00"));
        auto *view = qobject_cast<TopicDetailView *>(shell->topicArea()->paneFor(kTopic));
        QVERIFY(view);
        QTRY_VERIFY(settled(view));
        TopicDetailPage *page = view->pager().currentPageWidget();
        QTRY_VERIFY(page->isLaidOut());

        // Scroll and resize, then quit before either save's timer could fire.
        page->verticalScrollBar()->setValue(page->tileForNo(40)->y() + 4);
        window.resize(window.width() + 30, window.height());
        // Stands in for a composer's registered write; the handle stays in draft until the test
        // ends, so each quit must run it exactly once.
        int drafts = 0; // what a composer registers
        const auto draft = pendingWrites().listen([&] { ++drafts; });
        const QString key = ReadingPosition::_kScroll(kTopic);
        // The position is still unwritten here, which shows it waits on its timer.
        QCOMPARE(Preferences::shared().getInt(key), std::nullopt);

        if (way == QLatin1String("settings")) {
            shell->selectSection(QStringLiteral("tab_settings"));
            auto *screen = qobject_cast<SettingsScreen *>(shell->sectionScreen(QStringLiteral("tab_settings")));
            QVERIFY(screen);
            QCOMPARE(screen->quitButton()->text(), QStringLiteral("アプリを終了"));
            screen->quitButton()->click();
        } else if (way == QLatin1String("key")) {
            // Ctrl+Q goes to the focused widget, or to the shell when nothing has focus.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : shell, Qt::Key_Q,
                            Qt::ControlModifier);
        } else {
            window.close();
        }

        // Whatever the way, the window ends hidden, the registered write has run once, and
        // position 40 and the new width are written.
        QVERIFY(!window.isVisible());
        QCOMPARE(hidden.size(), inTray && way == QLatin1String("close") ? 1 : 0);
        QCOMPARE(drafts, 1);
        QCOMPARE(Preferences::shared().getInt(key), 40);
        QCOMPARE(Preferences::shared().getReal(PrefKeys::windowWidth), double(window.width()));
    }

    // Closing the real window with a reply open: text the reader typed is
    // kept, the reply's untouched ">>N" never replaces an older draft.
    void closingTheWindowKeepsOnlyTypedComposerText_data()
    {
        // An untouched reply leaves the older draft; typed text is saved after the ">>3" the
        // composer starts with.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("draftAfter");
        QTest::newRow("untouched reply") << QString() << QStringLiteral("前の下書き");
        QTest::newRow("typed reply") << QStringLiteral(" 続きを書いた") << QStringLiteral(">>3 続きを書いた");
    }
    void closingTheWindowKeepsOnlyTypedComposerText()
    {
        QFETCH(QString, typed);
        QFETCH(QString, draftAfter);
        storeTopic(kTopic, 150);
        // An older draft is stored first, so the check can tell whether closing replaced it.
        CacheService::saveDraft(kTopic, QStringLiteral("前の下書き"));
        DesktopWindow window;
        window.init();
        auto *shell = new MacShell({});
        reading::installOpeners(shell);
        window.installRoot(shell);
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        shell->openInNew(kTopic, QStringLiteral("猫の話"), 150, QStringLiteral("2025/01/10 21:00"));
        auto *view = qobject_cast<TopicDetailView *>(shell->topicArea()->paneFor(kTopic));
        QVERIFY(view);
        QTRY_VERIFY(settled(view));
        QTRY_VERIFY(view->pager().currentPageWidget()->isLaidOut());
        CommentTile *tile = view->pager().currentPageWidget()->tileForNo(3);
        QVERIFY(tile);
        // The right click opens the comment's sheet, which may appear later, hence the retry for
        // its reply button.
        QTest::mouseClick(tile, Qt::RightButton, {}, QPoint(40, 10));
        QPushButton *reply = nullptr;
        QTRY_VERIFY((reply = sheetButton(QStringLiteral("このコメントに返信"))));
        reply->click();
        CommentComposePage *page = nullptr;
        QTRY_VERIFY((page = window.findChild<CommentComposePage *>()) && page->isVisible());
        QCOMPARE(page->text(), QStringLiteral(">>3"));
        if (!typed.isEmpty()) {
            page->field()->moveCursor(QTextCursor::End);
            // The text goes in through the text cursor rather than setPlainText.
            page->field()->textCursor().insertText(typed); // as an input method would
        }

        window.close();
        QVERIFY(!window.isVisible());
        QCOMPARE(CacheService::loadDraft(kTopic), std::optional<QString>(draftAfter));
    }

    // Closing a tab is no quit, but its pane goes: the position waiting on
    // the save timer must not go with it.
    void closingATabWritesItsPosition_data()
    {
        // Closing a tab by Ctrl+W and by its chip's cross.
        QTest::addColumn<QString>("way");
        QTest::newRow("Ctrl+W") << QStringLiteral("key");
        QTest::newRow("the tab's cross") << QStringLiteral("cross");
    }
    void closingATabWritesItsPosition()
    {
        QFETCH(QString, way);
        storeTopic(kTopic, 150);
        DesktopWindow window;
        window.init();
        auto *shell = new MacShell({});
        reading::installOpeners(shell);
        window.installRoot(shell);
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        shell->openInNew(kTopic, QStringLiteral("猫の話"), 150, QStringLiteral("2025/01/10 21:00"));
        auto *view = qobject_cast<TopicDetailView *>(shell->topicArea()->paneFor(kTopic));
        QVERIFY(view);
        QTRY_VERIFY(settled(view));
        TopicDetailPage *page = view->pager().currentPageWidget();
        QTRY_VERIFY(page->isLaidOut());
        page->verticalScrollBar()->setValue(page->tileForNo(40)->y() + 4);
        const QString key = ReadingPosition::_kScroll(kTopic);
        QCOMPARE(Preferences::shared().getInt(key), std::nullopt); // still on its timer
        // Becomes null once the pane is destroyed.
        const QPointer<TopicDetailView> pane(view);

        if (way == QLatin1String("key")) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : shell, Qt::Key_W,
                            Qt::ControlModifier);
        } else {
            TabChip *chip = shell->tabBar()->chips().value(0);
            QVERIFY(chip);
            // Clicks the centre of the first chip's close rectangle.
            QTest::mouseClick(chip, Qt::LeftButton, {}, chip->closeRect().center());
        }
        // The tab count drops to zero while the window stays visible, so closing a tab does not
        // quit.
        QTRY_COMPARE(shell->tabsController().count(), 0);
        QVERIFY(window.isVisible());
        QTRY_VERIFY(!pane); // gone: its timers with it
        // The waiting position was written before the pane went.
        QCOMPARE(Preferences::shared().getInt(key), 40);
    }
};

QTEST_MAIN(TestQuit)
#include "test_quit.moc"
