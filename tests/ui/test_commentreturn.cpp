// The return to a comment on its own, over a real pager: jumps land on the
// comment's page with the comment at the top, a comment the filter hides
// asks the view for all comments first, following an anchor highlights it
// and offers the way back, and the position saved from a page is returned
// to once. Offscreen, a stored topic in a temporary database.
#include "ui/kit/noticebar.h"

#include <QPushButton>
#include <QtTest>

#include "readingpartsfixture.h"

using parts_fixture::PartsWindow;
using parts_fixture::kTopic;
using parts_fixture::storeTopic;

class TestCommentReturn : public parts_fixture::PartsTest {
    Q_OBJECT

private slots:
    void jumpLandsOnTheCommentsPage_data()
    {
        QTest::addColumn<int>("no");
        QTest::newRow("first page") << 57;
        QTest::newRow("next page") << 150;
        QTest::newRow("last comment") << 250;
    }
    void jumpLandsOnTheCommentsPage()
    {
        QFETCH(int, no);
        storeTopic(kTopic, 250);
        PartsWindow w(kTopic, 250);
        QVERIFY(w.load());
        w.returner->jumpTo(no);
        QTRY_VERIFY(w.quiet() && w.pager->currentPage() == (no - 1) / 100);
        TopicDetailPage *page = w.pager->currentPageWidget();
        // The last comment may not reach the top of the page that ends with it: in sight is enough.
        QTRY_VERIFY(page->tileForNo(no)->y() >= page->offset()
                    && page->tileForNo(no)->y() < page->offset() + page->viewportHeight());
        if (no != 250)
            QTRY_COMPARE(w.firstVisibleNo(), no);
        QCOMPARE(w.ensureAllCalls, 0);
        QCOMPARE(w.returner->failedRuns(), 0);
    }

    // The filter hides the comment: the view is asked to show all first.
    void jumpToAFilteredOutCommentAsksForAll()
    {
        storeTopic(kTopic, 250);
        PartsWindow w(kTopic, 250);
        QVERIFY(w.load());
        w.displayed.setFilter(CommentFilterLevel::legend); // 14 (plus 1) does not pass
        w.redraw();
        w.returner->jumpTo(14);
        QCOMPARE(w.ensureAllCalls, 1);
        QCOMPARE(w.displayed.filter(), CommentFilterLevel::all);
        QTRY_VERIFY(w.quiet() && w.firstVisibleNo() == 14);
    }

    // An anchor: highlighted for a while, and the notice leads back to the
    // comment that was in sight.
    void anchorHighlightsAndLeadsBack()
    {
        storeTopic(kTopic, 250);
        PartsWindow w(kTopic, 250);
        QVERIFY(w.load());
        TopicDetailPage *first = w.pager->currentPageWidget();
        first->jumpTo(first->tileForNo(30)->y());
        w.returner->setHighlightDuration(60000);
        w.returner->goToAnchor(180);
        QCOMPARE(w.returner->highlightedNo(), std::optional<qint64>(180));
        QTRY_VERIFY(w.quiet() && w.firstVisibleNo() == 180);
        NoticeBar *bar = NoticeBar::current(w.view);
        QVERIFY(bar);
        QCOMPARE(bar->text(), QStringLiteral("移動しました"));
        QCOMPARE(bar->actionButton()->text(), QStringLiteral("元の位置に戻る"));

        const int redraws = w.redraws;
        w.returner->highlightTimer()->start(0);
        QTRY_COMPARE(w.returner->highlightedNo(), std::nullopt);
        QVERIFY(w.redraws > redraws);

        bar->actionButton()->click();
        QTRY_VERIFY(w.quiet() && w.pager->currentPage() == 0 && w.firstVisibleNo() == 30);
    }

    // The position taken from a page is written forward only and, in a new
    // view of the topic, returned to once.
    void returnsToThePositionSavedFromAPage()
    {
        storeTopic(kTopic, 250);
        {
            PartsWindow w(kTopic, 250);
            QVERIFY(w.load());
            w.pager->goToPage(1);
            QTRY_VERIFY(w.quiet() && w.pager->currentPage() == 1);
            TopicDetailPage *page = w.pager->currentPageWidget();
            page->jumpTo(page->tileForNo(160)->y());
            w.returner->savePosition(1);
            w.controller->flushPendingScrollSave();
            QCOMPARE(w.controller->savedCommentNo(), 160);
            // Under a filter nothing is saved.
            w.displayed.setFilter(CommentFilterLevel::popular);
            w.redraw();
            w.returner->savePosition(0);
            w.controller->flushPendingScrollSave();
            QCOMPARE(w.controller->savedCommentNo(), 160);
        }
        PartsWindow again(kTopic, 250);
        QVERIFY(again.load());
        QVERIFY(!again.returner->done());
        again.returner->tryRestore();
        QTRY_VERIFY(again.returner->done() && again.quiet());
        QCOMPARE(again.pager->currentPage(), 1);
        QTRY_COMPARE(again.firstVisibleNo(), 160);
        // Done: without a target it does not run again.
        again.pager->goToPage(0);
        QTRY_VERIFY(again.quiet() && again.pager->currentPage() == 0);
        again.returner->tryRestore();
        QVERIFY(!again.returner->restoring());
        QCOMPARE(again.pager->currentPage(), 0);
    }
};

QTEST_MAIN(TestCommentReturn)
#include "test_commentreturn.moc"
