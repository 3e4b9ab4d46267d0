// What the topic view does with one comment, offscreen: anchor chips opening
// the preview at the pointer (and a sheet from inside it), the reply list,
// votes against the demo board on loopback, going to an anchor and back,
// and the long-press sheet's clip and hide.
#include "board/apiservice.h"
#include "board/appconfig.h"
#include "board/boardconfig.h"
#include "board/http.h"
#include "storage/blockservice.h"
#include "storage/cacheservice.h"
#include "storage/preferences.h"
#include "storage/settingsservice.h"
#include "ui/kit/apptoast.h"
#include "ui/kit/bottomsheet.h"
#include "ui/kit/noticebar.h"
#include "ui/kit/popoverpage.h"
#include "ui/reading/anchorpreview.h"
#include "ui/reading/replylist.h"
#include "ui/reading/tileselection.h"
#include "demoboard.h"
#include "demoenv.h"
#include "detailviewfixture.h"

#include <QClipboard>
#include <QNetworkAccessManager>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTimer>
#include <QtTest>

using namespace detail_fixture;

namespace {

// 150 comments; 140 answers 3, 5 answers 2 and an unknown 999, 7 answers 2.
void storeAnchoredTopic(qint64 topicId)
{
    QList<CommentsCompanion> rows;
    for (int no = 1; no <= 150; ++no) {
        CommentsCompanion c;
        c.topicId = topicId;
        c.number = no;
        c.name = QStringLiteral("匿名");
        // The minute runs from 10 to 59 as 10 + no % 50, so comment 49 is posted at 21:59 and
        // comment 50 wraps back to 21:10.
        c.postedAt = QStringLiteral("2025/01/10 21:%1").arg(10 + no % 50);
        c.body = QStringLiteral("コメント%1です。\n今日はいい天気ですね。").arg(no);
        // Plus is no % 7 and minus is no % 3, so comment 3 starts at plus 3 and minus 0, which are
        // the "＋3" and "−0" the vote test reads back.
        c.plus = no % 7;
        c.minus = no % 3;
        // Anchors are kept in this order, so comment 5's first chip is for 2 and its second is for
        // 999, a number outside 1..150 that is never stored.
        if (no == 5)
            c.anchors = QList<qint64>{2, 999};
        if (no == 7)
            c.anchors = QList<qint64>{2};
        if (no == 140)
            c.anchors = QList<qint64>{3};
        // These reverse anchors mirror the anchors set on 5 and 7; the replies test expects
        // comment 2's pill to count exactly these two.
        if (no == 2)
            c.reverseAnchors = QList<qint64>{5, 7};
        // This pairs with comment 140 anchoring 3, which is the jump that the go-to-anchor test
        // takes from the second page back to the first.
        if (no == 3)
            c.reverseAnchors = QList<qint64>{140};
        rows.append(std::move(c));
    }
    // All 150 rows are written in one call, after the loop has built them in memory.
    AppDatabase::shared().upsertComments(rows);
}

// A press and release at the same spot with no modifiers, so the widget sees a complete click;
// toPoint rounds the fractional position to whole pixels.
void press(QWidget *w, QPointF at, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mousePress(w, button, {}, at.toPoint());
    QTest::mouseRelease(w, button, {}, at.toPoint());
}

// Returns the first visible widget of type T among all application widgets, or nullptr if there is
// none, so tests use it both to find a popover or sheet and to assert that none is showing.
template <class T>
T *shown()
{
    for (QWidget *w : QApplication::allWidgets())
        if (auto *t = qobject_cast<T *>(w); t && t->isVisible())
            return t;
    return nullptr;
}

} // namespace

// Qt Test runs the private slots in declaration order, with init before and cleanup after each
// test slot.
class TestTopicDetailComments : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void anchorChipShowsPreviewAtPointer();
    void restingOnAChipPreviewsUntilThePointerLeaves();
    void repliesPillListsReplies();
    void replyListSelectsTextWithTheMouseAndCopiesIt();
    void votesRaiseShownCountOnlyWhenAccepted();
    void goToAnchorHighlightsAndOffersReturn();
    void longPressClipsAndHides();
    void menuOffersFilterAndReload();

private:
    TopicDetailView *openView();
    CommentTile *tile(int no);

    // Holds the user directories redirected in initTestCase for the whole run.
    QTemporaryDir _dir;
    DemoBoard _board{5};
    // Picked in initTestCase; zero means no suitable topic was found and the run stops there.
    qint64 _topic = 0;
    // Counts the tests so far; each test hands its own count to freshStores.
    int _round = 0;
    // Collects every toast message for the current test and is emptied in init.
    QStringList _toasts;
    std::unique_ptr<ViewWindow> _window;
};

void TestTopicDetailComments::initTestCase()
{
    QVERIFY(_dir.isValid());
    testing_support::redirectUserDirs(_dir);
    // Port 0 lets the system choose a free port; a zero result fails the run before any test
    // starts.
    QVERIFY(_board.listen(0) != 0);
    BoardConfig config = testing_support::demoBoardConfig(_board);
    // An empty report form address is set before the config is shared.
    config.reportFormUrl = QString(); // nothing to open in tests
    BoardConfig::setShared(config);
    // A board topic, so votes on its first 150 comments are accepted.
    for (qint64 id : _board.topicIds())
        if (_board.commentTotal(id) >= 150 && !_board.isOldTopic(id)) {
            _topic = id;
            break;
        }
    // Every test depends on a board topic with at least 150 comments that is not old.
    QVERIFY(_topic != 0);
    // The replacement sleeper returns at once for any duration, so toasts move on without real
    // waiting.
    AppToast::instance().setSleeper([](std::chrono::milliseconds) -> QCoro::Task<> { co_return; });
    // Connected once for the whole run; init clears the list before each test.
    connect(&AppToast::instance(), &AppToast::toastShown, this, [this](const QString &m) { _toasts << m; });
}

void TestTopicDetailComments::init()
{
    ++_round;
    // The stores are reset before the anchored comments are written, so every test starts from the
    // same 150 rows.
    testing_support::freshStores(_dir, _round, _board);
    _toasts.clear();
    storeAnchoredTopic(_topic);
}

void TestTopicDetailComments::cleanup()
{
    // Destroying the window and then flushing deferred deletes removes objects queued with
    // deleteLater now, so shown<T> cannot find a leftover popover or sheet in the next test.
    _window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TopicDetailView *TestTopicDetailComments::openView()
{
    _window = std::make_unique<ViewWindow>(_topic, 150);
    // The fixed 900-pixel width makes the popover arithmetic predictable: the panel's left edge is
    // clamped to at most 900 − 360 − 16 = 524.
    _window->window.resize(900, 700);
    TopicDetailView *v = _window->view;
    // On timeout this returns nullptr, so each caller's QVERIFY on the view fails instead of
    // working on a half-loaded view.
    if (!QTest::qWaitFor([v] { return settled(v); }))
        return nullptr;
    return v;
}

CommentTile *TestTopicDetailComments::tile(int no)
{
    // Looks only at the pager's current page, so this gives nullptr for a comment on another page
    // or one that has been hidden.
    TopicDetailPage *page = _window->view->pager().currentPageWidget();
    return page ? page->tileForNo(no) : nullptr;
}

void TestTopicDetailComments::anchorChipShowsPreviewAtPointer()
{
    TopicDetailView *v = openView();
    QVERIFY(v);
    CommentTile *five = tile(5);
    QVERIFY(five);
    const auto chips = five->layoutGeometry().chips();
    QCOMPARE(chips.size(), 2);
    QVERIFY(chips[0].available);
    QVERIFY(!chips[1].available); // 999 is not held

    // A chip answers on press; the popover opens 16 points right of and below the pointer.
    const QPoint at = chips[0].rect.center().toPoint();
    // Only a press is sent, with no release, because the chip acts on press.
    QTest::mousePress(five, Qt::LeftButton, {}, at);
    auto *popover = shown<PopoverPage>();
    QVERIFY(popover);
    auto *preview = qobject_cast<AnchorPreviewSheet *>(popover->content());
    QVERIFY(preview);
    QCOMPARE(preview->comment().no, 2);
    const QPoint inWindow = five->mapTo(five->window(), at);
    const QRect panel = popover->panelGeometry();
    const QPoint panelInWindow = popover->mapTo(popover->window(), panel.topLeft());
    // For example, a pointer at window x 100 puts the panel at 116, while a pointer at x 600 is
    // clamped to 524.
    const int expectedLeft = std::min(inWindow.x() + 16, five->window()->width() - 360 - 16);
    QCOMPARE(panelInWindow.x(), expectedLeft);
    QCOMPARE(panel.width(), 360);
    QVERIFY(panel.height() <= 400);
    // A short comment fits: no scroll bar in the panel.
    auto *scroll = preview->findChild<QScrollArea *>();
    QVERIFY(scroll);
    // The size check is retried because the panel's layout may settle after it first appears.
    QTRY_VERIFY(scroll->viewport()->height() >= scroll->widget()->height());
    QVERIFY(!scroll->verticalScrollBar()->isVisible());

    // A chip inside the preview opens a bottom sheet in its place.
    auto *replyRow = preview->findChild<QWidget *>(QStringLiteral("replyRow"));
    QVERIFY(replyRow);
    // Comment 2's reply row points at its first reply, 5, which is why the inner sheet is expected
    // to show 5.
    press(replyRow, QPointF(10, replyRow->height() / 2.0));
    QTRY_VERIFY(!shown<PopoverPage>());
    auto *sheet = shown<BottomSheet>();
    QVERIFY(sheet);
    auto *inner = qobject_cast<AnchorPreviewSheet *>(sheet->content());
    QVERIFY(inner);
    QCOMPARE(inner->comment().no, 5);
    // The sheet is dismissed so the next press reaches the tile again.
    sheet->dismiss();

    // A comment not held gives a toast and no preview.
    QTest::mousePress(five, Qt::LeftButton, {}, chips[1].rect.center().toPoint());
    // value(0) returns an empty string while no toast has come yet, so the retry keeps polling
    // instead of indexing past the end.
    QTRY_COMPARE(_toasts.value(0), QStringLiteral("読み込まれていないコメントです"));
    QVERIFY(!shown<PopoverPage>());
}

void TestTopicDetailComments::restingOnAChipPreviewsUntilThePointerLeaves()
{
    TopicDetailView *v = openView();
    QVERIFY(v);
    CommentTile *five = tile(5);
    QVERIFY(five);
    const QPoint at = five->layoutGeometry().chips()[0].rect.center().toPoint();
    // A move event with no buttons held stands for the pointer resting there; sending it directly
    // needs no real cursor.
    QMouseEvent rest(QEvent::MouseMove, at, five->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(five, &rest);
    QVERIFY(!shown<PopoverPage>()); // not at once
    PopoverPage *popover = nullptr;
    // The popover is assigned inside the retried condition, so it holds the page once it appears.
    QTRY_VERIFY((popover = shown<PopoverPage>()));
    QVERIFY(popover->isHoverOpened());
    QCOMPARE(qobject_cast<AnchorPreviewSheet *>(popover->content())->comment().no, 2);
    // Still over the chip: it stays; beyond the chip and the panel: it goes.
    const QPoint chipOnPage = popover->mapFrom(five->window(), five->mapTo(five->window(), at));
    QMouseEvent onChip(QEvent::MouseMove, chipOnPage, popover->mapToGlobal(chipOnPage), Qt::NoButton, Qt::NoButton,
                       Qt::NoModifier);
    QApplication::sendEvent(popover, &onChip);
    QVERIFY(!popover->isDismissed());
    QPoint away(popover->panelGeometry().left() - 40, popover->panelGeometry().bottom() + 40);
    // If the spot 40 pixels left of and below the panel falls outside the popover, a point just
    // inside its bottom-right corner is used so the event still lands on the popover.
    if (!popover->rect().contains(away))
        away = QPoint(popover->width() - 5, popover->height() - 5);
    QMouseEvent leave(QEvent::MouseMove, away, popover->mapToGlobal(away), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(popover, &leave);
    // Dismissal is flagged at once, while hiding the widget finishes later, hence the retried
    // check after it.
    QVERIFY(popover->isDismissed());
    QTRY_VERIFY(!shown<PopoverPage>());

    // The unloaded comment 999: a rest says nothing (a click still does).
    const QPoint missing = five->layoutGeometry().chips()[1].rect.center().toPoint();
    QMouseEvent restMissing(QEvent::MouseMove, missing, five->mapToGlobal(missing), Qt::NoButton, Qt::NoButton,
                            Qt::NoModifier);
    QApplication::sendEvent(five, &restMissing);
    // With nothing to poll for when nothing should happen, a fixed wait is used instead.
    QTest::qWait(700);
    QVERIFY(!shown<PopoverPage>());
    QVERIFY(_toasts.isEmpty());
}

void TestTopicDetailComments::repliesPillListsReplies()
{
    QVERIFY(openView());
    CommentTile *two = tile(2);
    QVERIFY(two && !two->layoutGeometry().repliesRect().isEmpty());
    QCOMPARE(two->layoutGeometry().repliesText(), QStringLiteral("返信 2件"));
    press(two, two->layoutGeometry().repliesRect().center());
    auto *list = shown<ReplyListSheet>();
    QVERIFY(list);
    QCOMPARE(list->headerText(), QStringLiteral("2件の返信"));
    QCOMPARE(list->tiles().size(), 2);
    QCOMPARE(list->tiles().at(0)->commentNo(), 5);
    QCOMPARE(list->tiles().at(1)->commentNo(), 7);
    // Tiles in the reply list have votes turned off, while tiles on the page, such as comment 3,
    // have them on.
    QVERIFY(!list->tiles().at(0)->votesEnabled());
}

void TestTopicDetailComments::replyListSelectsTextWithTheMouseAndCopiesIt()
{
    TopicDetailView *v = openView();
    QVERIFY(v);
    // Opens the list for 5 and 7 directly instead of going through a pill.
    v->actions().showReplies({5, 7});
    auto *list = shown<ReplyListSheet>();
    QVERIFY(list);
    int jumps = 0;
    // Counts jumps: a drag must leave this at 0, and a plain click must raise it to 1.
    list->onJump = [&jumps](int) { ++jumps; };
    CommentTile *five = list->tiles().at(0);
    // Waits for layout, since bodyOrigin is only meaningful once the tile has its width.
    QTRY_VERIFY(five->isVisible() && five->width() > 200);
    // From the body's start across its first line: a selection, no click.
    const CommentLayout &layout = five->layoutGeometry();
    const QPointF from = layout.bodyOrigin() + QPointF(1, 4);
    const QPointF to = layout.bodyOrigin() + QPointF(120, 4);
    QTest::mousePress(five, Qt::LeftButton, {}, from.toPoint());
    // Each move reports the left button as held, so the tile treats the sequence as a drag in
    // steps of 10 pixels along the first line.
    for (int x = 10; x <= 120; x += 10) {
        QMouseEvent move(QEvent::MouseMove, layout.bodyOrigin() + QPointF(x, 4), five->mapToGlobal(layout.bodyOrigin() + QPointF(x, 4)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(five, &move);
    }
    QTest::mouseRelease(five, Qt::LeftButton, {}, to.toPoint());
    QCOMPARE(jumps, 0);
    QVERIFY(shown<ReplyListSheet>());
    TileSelection *selection = TileSelection::current();
    QVERIFY(selection);
    const QString selected = selection->selectedText();
    QVERIFY(selected.size() >= 3);
    // Because the drag starts at the body's origin, the selected text must be a prefix of the
    // body.
    QVERIFY(five->comment().body.startsWith(selected));
    // Ctrl+C copies the selection, wherever the keyboard is.
    QTest::keyClick(v, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), selected);
    // A plain click clears it (and is a click again: the list closes and jumps).
    press(five, from);
    QVERIFY(!TileSelection::current());
    QCOMPARE(jumps, 1);
}

void TestTopicDetailComments::votesRaiseShownCountOnlyWhenAccepted()
{
    QVERIFY(openView());
    CommentTile *three = tile(3);
    QVERIFY(three && three->votesEnabled());
    QCOMPARE(three->layoutGeometry().plusText(), QStringLiteral("＋3"));
    press(three, three->layoutGeometry().plusRect().center());
    // Retried because the count only rises after the board has answered the vote.
    QTRY_COMPARE(three->layoutGeometry().plusText(), QStringLiteral("＋4"));
    QCOMPARE(_board.requests(QStringLiteral("/topics/post_value")).size(), 1);
    QVERIFY(_board.requests(QStringLiteral("/topics/post_value")).at(0).path.contains(QStringLiteral("comment_id=vbox3")));
    // The change lives in memory only.
    QCOMPARE(AppDatabase::shared().getCommentsForTopic(_topic).value(2).plus, 3);

    // A refused vote changes nothing and shows nothing.
    _board.answerCustom(QStringLiteral("/topics/post_value"), "{\"result\":false}", "application/json");
    // The spy is attached before the press so the reply's finished signal cannot be missed.
    QSignalSpy answered(&http::network(), &QNetworkAccessManager::finished);
    press(three, three->layoutGeometry().minusRect().center());
    QTRY_COMPARE(_board.requests(QStringLiteral("/topics/post_value")).size(), 2);
    QTRY_COMPARE(answered.count(), 1); // the refusal has been read
    // Runs any queued handling of the refusal before checking that the count is unchanged.
    QCoreApplication::processEvents();
    // 3 % 3 gives the stored minus of 0, and the refused vote must leave it as it is.
    QCOMPARE(three->layoutGeometry().minusText(), QStringLiteral("−0"));
    QVERIFY(_toasts.isEmpty());
}

void TestTopicDetailComments::goToAnchorHighlightsAndOffersReturn()
{
    TopicDetailView *v = openView();
    QVERIFY(v);
    v->pager().goToPage(1);
    QTRY_COMPARE(v->pager().currentPage(), 1);
    TopicDetailPage *page = v->pager().currentPageWidget();
    // Comment 140 lives on the second page, so the test waits for that page's layout before using
    // the tile.
    QTRY_VERIFY(page && page->isLaidOut() && page->tileForNo(140));
    CommentTile *from = page->tileForNo(140);
    // Halfway into 140: the saved position gets a fraction.
    page->verticalScrollBar()->setValue(from->y() + from->height() / 2);
    QTRY_COMPARE(v->pager().commentInSight().value_or(0), 140);
    QTRY_VERIFY(v->controller().savedLocalFraction() > 0.3);

    // Comment 140's only chip is its anchor to 3.
    QTest::mousePress(from, Qt::LeftButton, {}, from->layoutGeometry().chips().at(0).rect.center().toPoint());
    QVERIFY(shown<PopoverPage>());
    QPushButton *go = sheetButton(QStringLiteral("このコメントへ移動"));
    QVERIFY(go);
    v->commentReturn().setHighlightDuration(60 * 1000); // outlasts every wait below on a loaded machine
    go->click();
    QTRY_VERIFY(!shown<PopoverPage>());
    QTRY_COMPARE(v->pager().currentPage(), 0);
    QTRY_COMPARE(v->pager().commentInSight().value_or(0), 3);
    // Shown from its top, not at 140's fraction.
    QTRY_COMPARE(v->pager().currentPageWidget()->offset(), double(tile(3)->y()));
    QCOMPARE(v->commentReturn().highlightedNo().value_or(0), 3);
    QTRY_VERIFY(tile(3) && tile(3)->isHighlighted());
    NoticeBar *bar = NoticeBar::current(v);
    QVERIFY(bar);
    QCOMPARE(bar->text(), QStringLiteral("移動しました"));
    QCOMPARE(bar->actionButton()->text(), QStringLiteral("元の位置に戻る"));
    // The highlight goes when its time is up.
    QVERIFY(v->commentReturn().highlightTimer() && v->commentReturn().highlightTimer()->isActive());
    // Restarting the timer with 0 makes it fire on the next event loop pass instead of after the
    // 60-second duration.
    v->commentReturn().highlightTimer()->start(0);
    QTRY_VERIFY(!v->commentReturn().highlightedNo());
    QTRY_VERIFY(!tile(3)->isHighlighted());

    // The bar's return action must bring back page 1 with comment 140 in sight.
    bar->actionButton()->click();
    QTRY_COMPARE(v->pager().currentPage(), 1);
    QTRY_COMPARE(v->pager().commentInSight().value_or(0), 140);
}

void TestTopicDetailComments::longPressClipsAndHides()
{
    TopicDetailView *v = openView();
    QVERIFY(v);
    // Only the uncategorized label exists: clipping needs no label choice.
    press(tile(4), QPointF(40, 10), Qt::RightButton);
    QPushButton *clip = sheetButton(QStringLiteral("クリップに登録する"));
    QVERIFY(clip);
    clip->click();
    QTRY_VERIFY(v->controller().isClipped(4));
    QTRY_COMPARE(tile(4)->userStatus(), CommentUserStatus::clipped);

    // Clipped now: the sheet offers removing it.
    QTRY_VERIFY(!sheetButton(QStringLiteral("キャンセル"))); // the sheet takes presses until it is gone
    press(tile(4), QPointF(40, 10), Qt::RightButton);
    QVERIFY(sheetButton(QStringLiteral("クリップから削除する")));
    QPushButton *hide = sheetButton(QStringLiteral("通報して非表示にする"));
    QVERIFY(hide);
    hide->click();
    // A hidden comment loses its tile, is stored as blocked for the topic, and drops out of the
    // displayed comments.
    QTRY_VERIFY(!tile(4));
    QVERIFY(BlockService::loadBlockedComments(_topic).contains(4));
    for (const Comment &c : v->displayed().comments())
        QVERIFY(c.no != 4);
}

void TestTopicDetailComments::menuOffersFilterAndReload()
{
    TopicDetailView *v = openView();
    QVERIFY(v);
    v->header()->menuButton()->click();
    QVERIFY(sheetButton(QStringLiteral("ブラウザで開く")));
    QPushButton *filter = sheetButton(QStringLiteral("コメントを絞り込む"));
    QVERIFY(filter);
    filter->click();
    // The filter sheet follows once the menu has closed.
    QTRY_VERIFY(sheetButton(QStringLiteral("なし")));
    sheetButton(QStringLiteral("キャンセル"))->click();
    QTRY_VERIFY(!sheetButton(QStringLiteral("キャンセル")));

    v->header()->menuButton()->click();
    QPushButton *reload = sheetButton(QStringLiteral("再読み込み"));
    QVERIFY(reload);
    reload->click();
    // A hard reload asks the board for the first page again.
    QTRY_COMPARE(_board.requests(QStringLiteral("/api/topic/%1").arg(_topic)).size(), 1);
    // The test ends only after the controller reports that loading has finished.
    QTRY_VERIFY(!v->controller().isLoading());
}

// The .moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestTopicDetailComments)
#include "test_topicdetailcomments.moc"
