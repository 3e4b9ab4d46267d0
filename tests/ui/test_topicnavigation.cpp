// Moving through a topic offscreen: the jump dialog, unread navigation, key
// scrolling, the jumps to either end, leaving the full page, the in-topic
// search with its rail and modal, and the reading keys of a tab in the real
// shell. Stored topics in a temporary database; newer comments from the
// in-process demo board.
#include "logic/topicdetailcontroller.h"
#include "logic/topicdetailshortcutcontroller.h"
#include "storage/blockservice.h"
#include "storage/preferences.h"
#include "ui/kit/alertdialog.h"
#include "ui/kit/apptoast.h"
#include "ui/reading/topicsearchmodal.h"
#include "ui/reading/topicsearchrail.h"
#include "ui/reading/topicsearchresults.h"
#include "ui/shell/appsections.h"
#include "ui/shell/desktopwindow.h"
#include "ui/shell/macshell.h"
#include "ui/shell/topicarea.h"
#include "demoboard.h"
#include "demoenv.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "detailviewfixture.h"

using namespace detail_fixture;

namespace {
// Whether comment `no`'s tile reaches into the viewport of the current page.
bool inSight(TopicDetailView *v, int no)
{
    TopicDetailPage *page = v->pager().currentPageWidget();
    CommentTile *tile = page ? page->tileForNo(no) : nullptr;
    // A missing page, a number with no tile on this page, or a page not yet laid out all report
    // false, so QTRY loops keep polling instead of reading stale geometry.
    if (!tile || !page->isLaidOut())
        return false;
    const double top = page->offset();
    return tile->y() < top + page->viewportHeight() && tile->y() + tile->height() > top;
}

// True once no saved-position restore is running, the page strip is not sliding and the current
// page exists and is not animating its scroll; the tests wait on this before reading positions so
// they see where a move ended.
bool quiet(TopicDetailView *v)
{
    return !v->commentReturn().restoring() && !v->pager().strip()->isAnimating() && v->pager().currentPageWidget()
           && !v->pager().currentPageWidget()->isScrollAnimating();
}

// Returns the first visible widget of type T among all application widgets, or null when none is
// shown; the tests use null to detect that a modal has closed.
template <class T> T *shownPage()
{
    for (QWidget *w : QApplication::allWidgets())
        if (auto *t = qobject_cast<T *>(w); t && t->isVisible())
            return t;
    return nullptr;
}

// Types text as an input method hands it over: one key event per character.
void typeText(QWidget *target, const QString &text)
{
    for (QChar c : text) {
        // The key code is 0 and only the event text carries the character, so the widget sees text
        // input rather than a key that a shortcut could claim.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &release);
    }
}

// "クロワッサン" is in every fixture body except those of numbers 1, 5, 9, …
const QString kPastry = QStringLiteral("クロワッサン");
} // namespace

// Each slot runs against a fresh temporary database (see init), while the demo board and the
// captured toast texts live for the whole run.
class TestTopicNavigation : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void jumpDialogGoesToTypedNumber_data();
    void jumpDialogGoesToTypedNumber();
    void jumpFetchesNumberNotLoadedYet();
    void unreadNavigationFromCommentInSight();
    void unreadNavigationResetsFilterOrSaysNothingUnread();
    void keysScrollByStepAndPageWithinRange();
    void edgeButtonsReachBothEnds();
    void searchHitsStepAndWrap();
    void hitHiddenByFilterResetsFilter();
    void railListsHitsJumpsAndStaysOpen();
    void narrowViewSearchesInModal();
    void backFromFullPageWritesPositionFirst();
    void swipePastFirstPageLeavesFullPageOnce();
    void tabPaneAnswersReadingKeys();

private:
    // Holds the redirected user directories and the per-round stores; it must stay valid for the
    // whole run, which initTestCase checks first.
    QTemporaryDir _dir;
    DemoBoard _board{5};
    // Bumped before every test function so freshStores gets a new round number and no test sees
    // another test's stored topics or preferences.
    int _round = 0;
    // Every toast text shown during the current test; init empties it, and tests clear it again
    // before the step whose toast they check.
    QStringList _toasts;
};

void TestTopicNavigation::initTestCase()
{
    QVERIFY(_dir.isValid());
    testing_support::redirectUserDirs(_dir);
    // Port 0 lets the system pick a free port; a nonzero result means the board is listening, and
    // its address then becomes the shared board config.
    QVERIFY(_board.listen(0) != 0);
    BoardConfig::setShared(testing_support::demoBoardConfig(_board));
    // The sleeper is replaced by a coroutine that finishes at once, so toast timing never adds
    // real waiting to the tests.
    AppToast::instance().setSleeper([](std::chrono::milliseconds) -> QCoro::Task<> { co_return; });
    connect(&AppToast::instance(), &AppToast::toastShown, this, [this](const QString &m) { _toasts << m; });
}

void TestTopicNavigation::init()
{
    // The increment comes before freshStores so the first test already uses round 1.
    ++_round;
    testing_support::freshStores(_dir, _round, _board);
    _toasts.clear();
}

// Clears the shared database pointer once all tests have run.
void TestTopicNavigation::cleanupTestCase() { AppDatabase::setShared(nullptr); }

void TestTopicNavigation::jumpDialogGoesToTypedNumber_data()
{
    QTest::addColumn<QString>("typed");
    // A zero in this column means the dialog closes and the view stays on page 0 with No.1 first.
    QTest::addColumn<int>("lands"); // 0: nothing moves
    // Full-width digits must count as the number 150, which sits on page (150 - 1) / 100 = 1.
    QTest::newRow("full-width from an input method") << QStringLiteral("１５０") << 150;
    QTest::newRow("half-width") << QStringLiteral("42") << 42;
    QTest::newRow("zero") << QStringLiteral("0") << 0;
    QTest::newRow("negative") << QStringLiteral("-5") << 0;
    QTest::newRow("text") << QStringLiteral("abc") << 0;
}

void TestTopicNavigation::jumpDialogGoesToTypedNumber()
{
    QFETCH(QString, typed);
    QFETCH(int, lands);
    storeTopic(kTopic, 250);
    ViewWindow w(kTopic, 250);
    TopicDetailView *v = w.view;
    QTRY_VERIFY(settled(v));
    v->navigator().showJumpDialog();
    AlertDialog *alert = nullptr;
    QTRY_VERIFY((alert = jumpDialog()) != nullptr);
    auto *field = qobject_cast<QLineEdit *>(alert->textField());
    QVERIFY(field);
    QCOMPARE(field->placeholderText(), QStringLiteral("コメントNo (例: 100)"));
    QTRY_VERIFY(field->hasFocus());
    QVERIFY(sheetButton(QStringLiteral("キャンセル")));
    // Each character goes in as its own key event, as an input method would send it, before the
    // jump button is clicked.
    typeText(field, typed);
    QTest::mouseClick(sheetButton(QStringLiteral("ジャンプ")), Qt::LeftButton);
    QTRY_VERIFY(!jumpDialog());
    // Zero, negative and non-numeric input close the dialog without starting a restore, so the
    // view stays at the top of page 0.
    if (lands == 0) {
        QVERIFY(!v->commentReturn().restoring());
        QCOMPARE(v->pager().currentPage(), 0);
        QCOMPARE(firstVisibleNo(v), 1);
        return;
    }
    // Pages hold 100 comments, so the expected page index is (lands - 1) / 100: 42 gives page 0
    // and 150 gives page 1.
    QTRY_VERIFY(quiet(v) && v->pager().currentPage() == (lands - 1) / 100);
    QTRY_COMPARE(firstVisibleNo(v), lands);
}

void TestTopicNavigation::jumpFetchesNumberNotLoadedYet()
{
    // The first 40 comments are stored; No.120 is still on the board.
    qint64 id = 0;
    // Picks a board topic with 150 to 600 comments so No.120 exists on the board while only 40
    // comments are stored locally.
    for (qint64 t : _board.topicIds())
        if (_board.commentTotal(t) >= 150 && _board.commentTotal(t) <= 600) {
            id = t;
            break;
        }
    QVERIFY(id != 0);
    storeTopic(id, 40);
    ViewWindow w(id, 40);
    TopicDetailView *v = w.view;
    QTRY_VERIFY(settled(v));
    // This precondition shows that the later jump has to fetch No.120 from the board rather than
    // use stored comments.
    QVERIFY(!v->controller().holdsNo(120));
    v->navigator().showJumpDialog();
    AlertDialog *alert = nullptr;
    QTRY_VERIFY((alert = jumpDialog()) != nullptr);
    typeText(alert->textField(), QStringLiteral("120"));
    // Return in the field submits the dialog just as the jump button does.
    QTest::keyClick(alert->textField(), Qt::Key_Return);
    // The longer timeout allows for the request to the demo board; the later check on the board's
    // request log confirms that an /api/ request was made.
    QTRY_VERIFY_WITH_TIMEOUT(v->controller().holdsNo(120), 10000);
    // No.120 belongs to page 1, since (120 - 1) / 100 = 1.
    QTRY_VERIFY(quiet(v) && v->pager().currentPage() == 1);
    QTRY_COMPARE(firstVisibleNo(v), 120);
    QVERIFY(!_board.requests(QStringLiteral("/api/")).isEmpty());
}

void TestTopicNavigation::unreadNavigationFromCommentInSight()
{
    storeTopic(kTopic, 250);
    // A saved position of 120 makes No.1 to No.120 count as read, so the first unread comment is
    // No.121.
    Preferences::shared().setInt(QStringLiteral("scroll_%1").arg(kTopic), 120);
    ViewWindow w(kTopic, 250);
    TopicDetailView *v = w.view;
    QTRY_VERIFY(settled(v));
    QCOMPARE(firstVisibleNo(v), 120);
    // Next: the first unread after the comment in sight.
    QVERIFY(w.shortcuts.nextUnread());
    QTRY_VERIFY(quiet(v) && firstVisibleNo(v) == 121);
    QTRY_COMPARE(v->controller().savedCommentNo(), 121);
    // Previous from the saved comment: the last unread one.
    QVERIFY(w.shortcuts.prevUnread());
    // Going back from the saved comment lands on the last unread comment, No.250, on page 2, the
    // last of the three pages.
    QTRY_VERIFY(quiet(v) && v->pager().currentPage() == 2 && inSight(v, 250));
    // Next from there: the unread comment after the one in sight.
    QTRY_VERIFY(v->controller().savedCommentNo() > 200);
    // The comment in sight after the previous step must be below 250, or there would be no unread
    // comment after it to step to.
    const int top = v->pager().commentInSight().value_or(0);
    QVERIFY(top < 250);
    QVERIFY(w.shortcuts.nextUnread());
    QTRY_VERIFY(quiet(v) && inSight(v, top + 1));
}

void TestTopicNavigation::unreadNavigationResetsFilterOrSaysNothingUnread()
{
    storeTopic(kTopic, 250);
    {
        // Nothing saved yet: nothing counts as unread.
        ViewWindow w(kTopic, 250);
        QTRY_VERIFY(settled(w.view));
        w.view->navigator().jumpToNextUnread();
        QTRY_VERIFY(_toasts.contains(QStringLiteral("未読コメントがありません")));
        QCOMPARE(firstVisibleNo(w.view), 1);
    }
    _toasts.clear();
    Preferences::shared().setInt(QStringLiteral("scroll_%1").arg(kTopic), 40);
    ViewWindow w(kTopic, 250);
    TopicDetailView *v = w.view;
    QTRY_VERIFY(settled(v));
    // No.41 (plus 2, minus 1) is kept by no filter above 普通: legend hides it.
    v->setFilter(CommentFilterLevel::legend);
    QTRY_VERIFY(quiet(v));
    _toasts.clear();
    v->navigator().jumpToNextUnread();
    // The toast and the filter level both confirm that the filter was reset to all before the view
    // moved to No.41.
    QTRY_VERIFY(_toasts.contains(QStringLiteral("全件表示に戻しました")));
    QCOMPARE(v->filterLevel(), CommentFilterLevel::all);
    QTRY_VERIFY(quiet(v) && firstVisibleNo(v) == 41);
}

void TestTopicNavigation::keysScrollByStepAndPageWithinRange()
{
    storeTopic(kTopic, 60);
    ViewWindow w(kTopic, 60);
    TopicDetailView *v = w.view;
    QTRY_VERIFY(settled(v));
    TopicDetailPage *page = v->pager().currentPageWidget();
    // One arrow step moves exactly 120 px from the top, which the exact comparison that follows
    // relies on.
    QVERIFY(w.shortcuts.scrollDownStep());
    QTRY_COMPARE(page->offset(), 120.0);
    QVERIFY(w.shortcuts.scrollDown());
    // A page step is 90 percent of the viewport height; the one-pixel tolerance absorbs rounding
    // after the animation.
    const double pageStep = 0.9 * page->viewportHeight();
    QTRY_VERIFY(qAbs(page->offset() - (120.0 + pageStep)) <= 1.0);
    QVERIFY(w.shortcuts.scrollUpStep());
    // Step up after step down and page down leaves only the page step: 120 + pageStep - 120.
    QTRY_VERIFY(qAbs(page->offset() - pageStep) <= 1.0);
    // Held at the ends: never past the range.
    QTRY_VERIFY(!page->isScrollAnimating());
    // From the maximum extent, neither step nor page down may move past the end of the range.
    page->jumpTo(page->maxExtent());
    QVERIFY(w.shortcuts.scrollDownStep());
    QVERIFY(w.shortcuts.scrollDown());
    QTRY_VERIFY(!page->isScrollAnimating());
    QCOMPARE(page->offset(), page->maxExtent());
    // From an offset of 30 a page-up step would go below zero, so the offset is clamped at 0.
    page->jumpTo(30);
    QVERIFY(w.shortcuts.scrollUp());
    QTRY_COMPARE(page->offset(), 0.0);
}

void TestTopicNavigation::edgeButtonsReachBothEnds()
{
    storeTopic(kTopic, 250);
    ViewWindow w(kTopic, 250);
    TopicDetailView *v = w.view;
    QTRY_VERIFY(settled(v));
    QVERIFY(v->pageControls()->bottomButton()->isVisible() && v->pageControls()->topButton()->isVisible());
    // The edge buttons are laid out at a fixed 38 by 38 size.
    QCOMPARE(v->pageControls()->bottomButton()->size(), QSize(38, 38));
    // The bottom of 250 comments is the end of page 3.
    QTest::mouseClick(v->pageControls()->bottomButton(), Qt::LeftButton);
    QTRY_VERIFY(quiet(v) && v->pager().currentPage() == 2);
    QTRY_COMPARE(v->pager().currentPageWidget()->offset(), v->pager().currentPageWidget()->maxExtent());
    QVERIFY(inSight(v, 250));
    // Reaching the end also saves the position; the saved value must equal the comment now in
    // sight.
    QTRY_COMPARE(Preferences::shared().getInt(QStringLiteral("scroll_%1").arg(kTopic)).value_or(0),
                 qint64(v->pager().commentInSight().value_or(-1)));
    QTest::mouseClick(v->pageControls()->topButton(), Qt::LeftButton);
    QTRY_VERIFY(quiet(v) && v->pager().currentPage() == 0);
    QTRY_COMPARE(v->pager().currentPageWidget()->offset(), 0.0);
}

void TestTopicNavigation::searchHitsStepAndWrap()
{
    storeTopic(kTopic, 30);
    ViewWindow w(kTopic, 30);
    TopicDetailView *v = w.view;
    QTRY_VERIFY(settled(v));
    // Without a query: nothing to step through.
    QVERIFY(w.shortcuts.nextSearchHit());
    QTRY_VERIFY(_toasts.contains(QStringLiteral("検索結果がありません")));

    // Surrounding spaces are trimmed from the query; of the 30 comments, Nos. 1, 5, 9, 13, 17, 21,
    // 25 and 29 lack the word, leaving 22 hits from No.2 to No.30.
    v->search().updateQuery(QStringLiteral("  ") + kPastry + QStringLiteral(" "));
    QCOMPARE(v->search().query(), kPastry);
    QCOMPARE(v->search().hits().size(), 22);
    QCOMPARE(v->search().hits().first(), 2);
    QCOMPARE(v->search().hits().last(), 30);
    // Index -1 means no hit is selected yet, so the first step picks an end of the list.
    QCOMPARE(v->search().hitIndex(), -1);
    // The first back step goes to the last hit; forward from it wraps to the first.
    QVERIFY(w.shortcuts.prevSearchHit());
    QTRY_VERIFY(quiet(v) && inSight(v, 30));
    QCOMPARE(v->search().hitIndex(), 21);
    QVERIFY(w.shortcuts.nextSearchHit());
    // Forward from the last hit, index 21, wraps to index 0, which is No.2.
    QCOMPARE(v->search().hitIndex(), 0);
    QTRY_VERIFY(quiet(v) && firstVisibleNo(v) == 2);
    QVERIFY(w.shortcuts.prevSearchHit());
    QCOMPARE(v->search().hitIndex(), 21);
    // A new query starts again from the first hit; a number finds its comment.
    QTRY_VERIFY(quiet(v));
    // A full-width number is read as a comment number and finds exactly No.12, and the new query
    // puts the index back at -1.
    v->search().updateQuery(QStringLiteral("１２"));
    QCOMPARE(v->search().hitIndex(), -1);
    QCOMPARE(v->search().hits(), (QList<qint64>{12}));
    QVERIFY(w.shortcuts.nextSearchHit());
    QTRY_VERIFY(quiet(v) && firstVisibleNo(v) == 12);
    // Spaces only clear the hits.
    v->search().updateQuery(QStringLiteral("   "));
    QVERIFY(v->search().hits().isEmpty());
    QCOMPARE(v->search().query(), QString());
}

void TestTopicNavigation::hitHiddenByFilterResetsFilter()
{
    storeTopic(kTopic, 30);
    // Marking No.7 as blocked before the view opens shows that hidden comments still appear in the
    // hit list.
    BlockService::addBlockedComment(kTopic, 7);
    ViewWindow w(kTopic, 30);
    TopicDetailView *v = w.view;
    QTRY_VERIFY(settled(v));
    v->setFilter(CommentFilterLevel::legend);
    QTRY_VERIFY(quiet(v));
    _toasts.clear();
    // Hidden comments and the filter do not limit the hits.
    v->search().updateQuery(QStringLiteral("7"));
    QCOMPARE(v->search().hits(), (QList<qint64>{7}));
    // No.12 (plus 12, minus 0) is a legend; No.13 (plus 0) is not.
    v->search().updateQuery(QStringLiteral("12"));
    // No.12 passes the legend filter, so the view moves there without changing the filter or
    // showing the reset toast.
    QVERIFY(w.shortcuts.nextSearchHit());
    QTRY_VERIFY(quiet(v) && inSight(v, 12));
    QCOMPARE(v->filterLevel(), CommentFilterLevel::legend);
    QVERIFY(!_toasts.contains(QStringLiteral("全件表示に戻しました")));
    v->search().updateQuery(QStringLiteral("13"));
    // No.13 is hidden by the legend filter, so stepping to it resets the filter to all and shows
    // the toast before the move.
    QVERIFY(w.shortcuts.nextSearchHit());
    QTRY_VERIFY(_toasts.contains(QStringLiteral("全件表示に戻しました")));
    QCOMPARE(v->filterLevel(), CommentFilterLevel::all);
    QTRY_VERIFY(quiet(v) && firstVisibleNo(v) == 13);
}

void TestTopicNavigation::railListsHitsJumpsAndStaysOpen()
{
    storeTopic(kTopic, 250);
    ViewWindow w(kTopic, 250);
    // At 1200 px the view becomes at least 900 px wide, which is enough room for the search to
    // open as a side rail.
    w.window.resize(1200, 760);
    TopicDetailView *v = w.view;
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    QTRY_VERIFY(settled(v) && v->width() >= 900);
    QVERIFY(!v->search().rail());
    QVERIFY(w.shortcuts.focusSearch());
    TopicSearchRail *rail = nullptr;
    QTRY_VERIFY((rail = v->search().rail()) != nullptr);
    QCOMPARE(rail->width(), 320);
    QTRY_VERIFY(rail->field()->hasFocus());
    QCOMPARE(rail->field()->placeholderText(), QStringLiteral("キーワード / No"));
    QCOMPARE(rail->emptyText()->text(), QStringLiteral("検索キーワードを入力してください"));
    // The rail's page label counts 100 comments a page, so 250 comments give three pages, and prev
    // is disabled on the first.
    QCOMPARE(rail->pageLabel()->text(), QStringLiteral("ページ 1 / 3"));
    QVERIFY(!rail->prevButton()->isEnabled() && rail->nextButton()->isEnabled());

    typeText(rail->field(), kPastry);
    QCOMPARE(v->search().query(), kPastry);
    // The rail lists one row for each hit, and each row's text is a single line that starts with
    // the comment number.
    QCOMPARE(rail->results()->count(), int(v->search().hits().size()));
    QVERIFY(rail->results()->count() > 150);
    QVERIFY(rail->results()->textAt(0).startsWith(QStringLiteral("2. ")));
    QVERIFY(!rail->results()->textAt(0).contains(QLatin1Char('\n')));
    // Only the rows in sight are widgets' worth of work: one view, no widget per hit.
    QCOMPARE(rail->results()->findChildren<QLabel *>().size(), 0);

    // A row jumps and the rail stays.
    const int row = 150;
    // Row 150 holds a comment number above 200, so clicking it has to turn to page 2; scrolling
    // the row into view first gives the click a real position.
    const int no = rail->results()->numberAt(row);
    QVERIFY(no > 200);
    rail->results()->scrollTo(rail->results()->model()->index(row, 0));
    QTest::mouseClick(rail->results()->viewport(), Qt::LeftButton, {},
                      rail->results()->visualRect(rail->results()->model()->index(row, 0)).center());
    QTRY_VERIFY(quiet(v) && v->pager().currentPage() == 2 && firstVisibleNo(v) == no);
    // After the jump the same rail object remains open and now shows page 3 of 3.
    QCOMPARE(v->search().rail(), rail);
    QCOMPARE(rail->pageLabel()->text(), QStringLiteral("ページ 3 / 3"));

    // Filter presets: the active one is the view's filter.
    QTest::mouseClick(rail->presetButton(CommentFilterLevel::popular), Qt::LeftButton);
    QCOMPARE(v->filterLevel(), CommentFilterLevel::popular);
    // Choosing a preset sets the view's filter and reports the filtered count in a toast.
    QTRY_VERIFY(_toasts.last().endsWith(QStringLiteral("件に絞り込みました")));

    // Text with no hit; then the close button.
    rail->field()->setText(QStringLiteral("存在しない言葉"));
    QCOMPARE(rail->emptyText()->text(), QStringLiteral("見つかりませんでした"));
    QTest::mouseClick(rail->closeButton(), Qt::LeftButton);
    QTRY_VERIFY(!v->search().rail());
    // Closing the rail clears railWanted, while narrowing the window later hides the rail but
    // keeps railWanted, so widening brings it back.
    QVERIFY(!v->search().railWanted());
    // The header's button brings it back, empty.
    QTest::mouseClick(v->header()->searchButton(), Qt::LeftButton);
    QTRY_VERIFY(v->search().rail() && v->search().rail()->field()->text().isEmpty());
    // Narrowing hides it; widening shows it again.
    w.window.resize(600, 760);
    QTRY_VERIFY(!v->search().rail());
    QVERIFY(v->search().railWanted());
    w.window.resize(1200, 760);
    QTRY_VERIFY(v->search().rail());
}

void TestTopicNavigation::narrowViewSearchesInModal()
{
    storeTopic(kTopic, 250);
    ViewWindow w(kTopic, 250);
    TopicDetailView *v = w.view;
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    QTRY_VERIFY(settled(v));
    // At the fixture's default size the same command opens a modal rather than the rail.
    QVERIFY(w.shortcuts.focusSearch());
    TopicSearchModal *modal = nullptr;
    QTRY_VERIFY((modal = shownPage<TopicSearchModal>()) != nullptr);
    QVERIFY(!v->search().rail());
    QCOMPARE(modal->field()->placeholderText(), QStringLiteral("キーワードまたはNoを入力"));
    QTRY_VERIFY(modal->field()->hasFocus());
    QCOMPARE(modal->emptyText()->text(), QStringLiteral("ロード済みのコメントから検索します"));
    QVERIFY(sheetButton(QStringLiteral("閉じる")));
    typeText(modal->field(), QStringLiteral("xyz"));
    QCOMPARE(modal->emptyText()->text(), QStringLiteral("見つかりませんでした"));
    modal->field()->clear();
    // A full-width number again finds one comment, No.183, which is on page (183 - 1) / 100 = 1.
    typeText(modal->field(), QStringLiteral("１８３"));
    QCOMPARE(modal->results()->count(), 1);
    QCOMPARE(v->search().hits(), (QList<qint64>{183}));
    QTest::mouseClick(modal->results()->viewport(), Qt::LeftButton, {},
                      modal->results()->visualRect(modal->results()->model()->index(0, 0)).center());
    // Clicking a result closes the modal before the view moves to the comment.
    QTRY_VERIFY(!shownPage<TopicSearchModal>());
    QTRY_VERIFY(quiet(v) && v->pager().currentPage() == 1 && firstVisibleNo(v) == 183);
    // The view keeps the last text: Ctrl+G steps through it.
    QVERIFY(w.shortcuts.nextSearchHit());
    // The query survives the modal, so the next-hit step selects index 0 of the one remaining hit.
    QCOMPARE(v->search().hitIndex(), 0);
    // Opening the modal again and closing it keeps them too.
    QVERIFY(w.shortcuts.focusSearch());
    QTRY_VERIFY((modal = shownPage<TopicSearchModal>()) != nullptr);
    QCOMPARE(v->search().hits(), (QList<qint64>{183}));
    QPushButton *close = sheetButton(QStringLiteral("閉じる"));
    QVERIFY(close);
    close->click();
    QTRY_VERIFY(!shownPage<TopicSearchModal>());
    // Closing the reopened modal with its button leaves the query and hits as they were.
    QCOMPARE(v->search().hits(), (QList<qint64>{183}));
    QVERIFY(w.shortcuts.nextSearchHit());
}

void TestTopicNavigation::backFromFullPageWritesPositionFirst()
{
    storeTopic(kTopic, 150);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *stack = new NavigationStack(&window);
    layout->addWidget(stack);
    stack->setRootPage(new QLabel(QStringLiteral("list")));
    window.resize(480, 720);
    window.show();
    // The view is pushed as a full page onto a stack whose root is a plain label, so popping
    // returns to depth 1; the QPointer becomes null once the view is deleted.
    QPointer<TopicDetailView> v = new TopicDetailScreen(kTopic, QStringLiteral("猫の話"), 150, QString());
    stack->push(v);
    QTRY_VERIFY(settled(v));
    TopicDetailPage *page = v->pager().currentPageWidget();
    // Scrolling puts No.60 at the top of the viewport, and the pop right after runs before any
    // delayed save could write it.
    page->jumpTo(page->tileForNo(60)->y());
    // Back at once, before the save's debounce: the position is written on the way out.
    QVERIFY(!stack->maybePop());
    QTRY_VERIFY(!v);
    QCOMPARE(stack->depth(), 1);
    // A saved 60 shows that the position was written as the page left, not by the delayed save.
    QCOMPARE(Preferences::shared().getInt(QStringLiteral("scroll_%1").arg(kTopic)).value_or(0), 60);
}

void TestTopicNavigation::swipePastFirstPageLeavesFullPageOnce()
{
    storeTopic(kTopic, 150);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *stack = new NavigationStack(&window);
    layout->addWidget(stack);
    stack->setRootPage(new QLabel(QStringLiteral("list")));
    window.resize(480, 720);
    window.show();
    QPointer<TopicDetailView> v = new TopicDetailScreen(kTopic, QStringLiteral("猫の話"), 150, QString());
    stack->push(v);
    QTRY_VERIFY(settled(v));
    QSignalSpy popped(stack, &NavigationStack::popped);
    QWidget *viewport = v->pager().currentPageWidget()->viewport();
    // A trackpad swipe to the right on the first page, in 20-point steps.
    for (int i = 0; i < 8; ++i) {
        QWheelEvent swipe(QPointF(100, 100), viewport->mapToGlobal(QPointF(100, 100)), QPoint(20, 0), QPoint(0, 0),
                          Qt::NoButton, Qt::NoModifier, i == 0 ? Qt::ScrollBegin : Qt::ScrollUpdate, false);
        QApplication::sendEvent(viewport, &swipe);
    }
    QTRY_VERIFY(!v);
    // The whole gesture pops the page exactly once, not once for each wheel event.
    QCOMPARE(popped.count(), 1);

    // In a tab pane the same swipe leaves nothing.
    ViewWindow tab(kTopic, 150);
    QTRY_VERIFY(settled(tab.view));
    QWidget *tabViewport = tab.view->pager().currentPageWidget()->viewport();
    QSignalSpy tabPopped(tab.stack, &NavigationStack::popped);
    for (int i = 0; i < 8; ++i) {
        QWheelEvent swipe(QPointF(100, 100), tabViewport->mapToGlobal(QPointF(100, 100)), QPoint(20, 0), QPoint(0, 0),
                          Qt::NoButton, Qt::NoModifier, i == 0 ? Qt::ScrollBegin : Qt::ScrollUpdate, false);
        QApplication::sendEvent(tabViewport, &swipe);
    }
    // The same gesture in a tab pane pops nothing and stays on page 0.
    QCOMPARE(tabPopped.count(), 0);
    QCOMPARE(tab.view->pager().currentPage(), 0);
}

void TestTopicNavigation::tabPaneAnswersReadingKeys()
{
    storeTopic(kTopic, 250);
    Preferences::shared().setInt(QStringLiteral("scroll_%1").arg(kTopic), 120);
    QList<TabSpec> sections = buildAppTabs();
    for (TabSpec &spec : sections) {
        // Every section builds a plain widget and has no reload, so the topic opened by openInNew
        // is the only real view in the shell.
        spec.builder = [](const OpenTopic &) { return new QWidget; };
        spec.reload = {};
    }
    DesktopWindow window;
    auto *shell = new MacShell(sections);
    reading::installOpeners(shell);
    window.installRoot(shell);
    window.resize(1500, 900);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    shell->openInNew(kTopic, QStringLiteral("猫の話"), 250, QStringLiteral("2025/01/10 21:00"));
    TopicDetailView *v = nullptr;
    QTRY_VERIFY((v = qobject_cast<TopicDetailView *>(shell->topicArea()->currentWidget())) != nullptr);
    QTRY_VERIFY(settled(v));
    QCOMPARE(firstVisibleNo(v), 120);
    auto key = [](Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // Keys go to the focused widget, or to the active window when nothing has focus, so the
        // shell's own shortcut handling is exercised.
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
        QTest::keyClick(target, k, mods);
    };

    // Ctrl+J: "１５０" typed with an input method lands on No.150.
    key(Qt::Key_J, Qt::ControlModifier);
    AlertDialog *alert = nullptr;
    QTRY_VERIFY((alert = jumpDialog()) != nullptr);
    QTRY_VERIFY(alert->textField()->hasFocus());
    typeText(alert->textField(), QStringLiteral("１５０"));
    key(Qt::Key_Return);
    QTRY_VERIFY(!jumpDialog());
    QTRY_VERIFY(quiet(v) && firstVisibleNo(v) == 150);
    // Space and the arrows scroll the page.
    const double before = v->pager().currentPageWidget()->offset();
    key(Qt::Key_Down);
    // The down arrow scrolls by the same 120 px step as the shortcut controller.
    QTRY_VERIFY(quiet(v) && v->pager().currentPageWidget()->offset() == before + 120);
    key(Qt::Key_Space);
    QTRY_VERIFY(quiet(v) && v->pager().currentPageWidget()->offset() > before + 400);
    // Ctrl+Shift+N: the first unread comment after the one in sight.
    const int seen = v->pager().commentInSight().value_or(0);
    QVERIFY(seen > 150);
    key(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_VERIFY(quiet(v) && firstVisibleNo(v) == seen + 1);
    // Ctrl+Shift+P: the last unread comment before the one in sight when
    // that one is past the saved position, else the last unread one.
    const int inView = v->pager().commentInSight().value_or(0);
    const int savedNow = v->controller().savedCommentNo();
    key(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    // Which branch applies depends on whether the saved position has fallen behind the comment in
    // sight.
    if (savedNow < inView)
        QTRY_VERIFY(quiet(v) && firstVisibleNo(v) == inView - 1);
    else
        QTRY_VERIFY(quiet(v) && v->pager().currentPage() == 2 && inSight(v, 250));

    // Ctrl+F: the rail with the cursor in its field.
    key(Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(v->search().rail() && v->search().rail()->field()->hasFocus());
    QLineEdit *field = v->search().rail()->field();
    // Typed into the field, Space and the arrows edit the text and leave the topic still.
    const double still = v->pager().currentPageWidget()->offset();
    typeText(field, QStringLiteral("猫を"));
    key(Qt::Key_Space);
    key(Qt::Key_Left);
    key(Qt::Key_Down);
    key(Qt::Key_Up);
    // Space adds a space to the text and Left moves the cursor from 3 to 2; Down and Up only act
    // in the field, so the page offset stays unchanged.
    QCOMPARE(field->text(), QStringLiteral("猫を "));
    QCOMPARE(field->cursorPosition(), 2);
    QCOMPARE(v->pager().currentPageWidget()->offset(), still);
    QVERIFY(v->search().hits().size() > 20);
    // Ctrl+G / Ctrl+Shift+G step through the hits.
    key(Qt::Key_G, Qt::ControlModifier);
    QTRY_VERIFY(quiet(v) && inSight(v, v->search().hits().first()));
    key(Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    // The back step selects the last index, and the view then shows the last hit.
    QCOMPARE(v->search().hitIndex(), int(v->search().hits().size()) - 1);
    QTRY_VERIFY(quiet(v) && inSight(v, v->search().hits().last()));
    // Escape in the field hands the keys back; the next Escape closes the tab.
    field->setFocus();
    key(Qt::Key_Escape);
    // The first Escape only takes focus from the field, and the tab count stays at 1; the second
    // closes the tab.
    QCOMPARE(shell->tabsController().count(), 1);
    QVERIFY(!field->hasFocus());
    key(Qt::Key_Escape);
    QTRY_COMPARE(shell->tabsController().count(), 0);
}

QTEST_MAIN(TestTopicNavigation)
#include "test_topicnavigation.moc"
