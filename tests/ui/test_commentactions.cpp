// What is done to or from one comment, on its own over a real pager and
// return: the tile's state and long press, reporting (hidden at once, kept
// hidden, the report form opened), the reply list and anchor previews of
// comments not held, and the topic menu's entries reaching the view.
// Offscreen, a stored topic in a temporary database.
#include "storage/blockservice.h"
#include "ui/reading/commentactions.h"
#include "urlrecorder.h"

#include <QPushButton>
#include <QtTest>

#include "readingpartsfixture.h"

using detail_fixture::sheetButton;
using parts_fixture::PartsWindow;
using parts_fixture::kTopic;
using parts_fixture::storeTopic;

namespace {

struct ActionsWindow : PartsWindow {
    CommentActions *actions;
    QList<qint64> hidden;
    QStringList asked; // the menu entries that reached the view
    ActionsWindow(qint64 topicId, int count) : PartsWindow(topicId, count)
    {
        CommentActions::Hooks hooks;
        hooks.hideComment = [this](qint64 no) {
            hidden << no;
            displayed.hide(no);
            redraw();
        };
        hooks.showJumpDialog = [this] { asked << QStringLiteral("jump"); };
        hooks.showFilterSheet = [this] { asked << QStringLiteral("filter"); };
        hooks.reload = [this] { asked << QStringLiteral("reload"); };
        actions = new CommentActions(context(), std::move(hooks), topicId, *returner, view);
        tileSetup = [this](CommentTile *tile) { actions->setupTile(tile); };
    }
};

} // namespace

class TestCommentActions : public parts_fixture::PartsTest {
    Q_OBJECT

    const QString _reportForm = QStringLiteral("https://report.example.com/form");

    BoardConfig boardConfig() override
    {
        BoardConfig config = testing_support::demoBoardConfig(_board);
        config.reportFormUrl = _reportForm;
        return config;
    }

private slots:
    // Tiles get their highlight from the return, and a long press opens the
    // comment's sheet; reporting hides the comment at once and for good and
    // opens the board's form.
    void longPressReportsAndHidesTheComment()
    {
        UrlRecorder urls;
        storeTopic(kTopic, 150);
        ActionsWindow w(kTopic, 150);
        QVERIFY(w.load());
        w.returner->setHighlightDuration(60000);
        w.returner->goToAnchor(12);
        QTRY_VERIFY(w.quiet() && w.firstVisibleNo() == 12);
        TopicDetailPage *page = w.pager->currentPageWidget();
        QTRY_VERIFY(page->tileForNo(12)->isHighlighted());
        QVERIFY(!page->tileForNo(13)->isHighlighted());

        page->tileForNo(12)->onLongPress();
        QVERIFY(sheetButton(QStringLiteral("クリップに登録する")));
        QVERIFY(sheetButton(QStringLiteral("このコメントに返信")));
        QPushButton *report = sheetButton(QStringLiteral("通報して非表示にする"));
        QVERIFY(report);
        report->click();
        QTRY_COMPARE(w.hidden, QList<qint64>{12});
        QVERIFY(!w.pager->currentPageWidget()->tileForNo(12));
        QVERIFY(BlockService::loadBlockedComments(kTopic).contains(12));
        QTRY_COMPARE(urls.opened, QList<QUrl>{QUrl(_reportForm)});
    }

    // Replies and anchors to comments that are not held say so.
    void saysWhenALinkedCommentIsNotHeld()
    {
        storeTopic(kTopic, 20);
        ActionsWindow w(kTopic, 20);
        QVERIFY(w.load());
        w.actions->showReplies({500, 501});
        w.actions->showAnchorPreview(999, std::nullopt);
        QCOMPARE(_toasts, (QStringList{QStringLiteral("返信コメントが見つかりません"),
                                       QStringLiteral("読み込まれていないコメントです")}));
    }

    // The menu's entries that are the view's reach it through the hooks.
    void menuEntriesReachTheView_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("asked");
        QTest::newRow("jump") << QStringLiteral("コメントへジャンプ") << QStringLiteral("jump");
        QTest::newRow("filter") << QStringLiteral("コメントを絞り込む") << QStringLiteral("filter");
        QTest::newRow("reload") << QStringLiteral("再読み込み") << QStringLiteral("reload");
    }
    void menuEntriesReachTheView()
    {
        QFETCH(QString, entry);
        QFETCH(QString, asked);
        storeTopic(kTopic, 20);
        ActionsWindow w(kTopic, 20);
        QVERIFY(w.load());
        w.actions->showMenu();
        QPushButton *button = sheetButton(entry);
        QVERIFY(button);
        button->click();
        QTRY_COMPARE(w.asked, QStringList{asked});
        QTRY_VERIFY(!sheetButton(QStringLiteral("キャンセル")));
    }
};

QTEST_MAIN(TestCommentActions)
#include "test_commentactions.moc"
