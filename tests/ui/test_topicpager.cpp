// The reading view's pages on their own: which pages the displayed comments
// make, moving between them with the position saved on the page left, the
// offset a page is left at, and the comment in sight. Offscreen, a stored
// topic in a temporary database.
#include "logic/topicpages.h"

#include <QtTest>

#include "readingpartsfixture.h"

using parts_fixture::PartsWindow;
using parts_fixture::kTopic;
using parts_fixture::storeTopic;

class TestTopicPager : public parts_fixture::PartsTest {
    Q_OBJECT

private slots:
    // 250 comments make three pages; a filter that keeps fewer makes fewer,
    // and the page in view stays within them.
    void makesPagesOfTheDisplayedComments()
    {
        storeTopic(kTopic, 250);
        PartsWindow w(kTopic, 250);
        QVERIFY(w.load());
        TopicPager &pager = *w.pager;
        QCOMPARE(pager.pageCount(), 3);
        QCOMPARE(pager.strip()->pageCount(), 3);
        QVERIFY(pager.hasNext() && !pager.hasPrev());
        QCOMPARE(pager.currentPageWidget()->numbers().first(), 1);
        QCOMPARE(pager.currentPageWidget()->numbers().size(), 100);

        pager.goToPage(2);
        QTRY_VERIFY(w.quiet() && pager.currentPage() == 2);
        QCOMPARE(pager.currentPageWidget()->numbers().first(), 201);
        QVERIFY(!pager.hasNext() && pager.hasPrev());

        w.displayed.setFilter(CommentFilterLevel::legend); // plus = no % 13 >= 10, a few per page
        w.redraw();
        QCOMPARE(pager.pageCount(), 1);
        QCOMPARE(pager.currentPage(), 0);
        QCOMPARE(pager.strip()->pageCount(), 1);
    }

    // Leaving a page asks for its position to be saved and keeps its offset,
    // which the page opens at again; the comment in sight follows the scroll.
    void keepsThePlaceLeftOnEachPage()
    {
        storeTopic(kTopic, 250);
        PartsWindow w(kTopic, 250);
        QVERIFY(w.load());
        TopicPager &pager = *w.pager;
        TopicDetailPage *first = pager.currentPageWidget();
        first->jumpTo(first->tileForNo(40)->y());
        QCOMPARE(pager.commentInSight(), std::optional<qint64>(40));
        const double left = first->offset();

        w.savedPages.clear();
        pager.goNextPage();
        QTRY_VERIFY(w.quiet() && pager.currentPage() == 1);
        QCOMPARE(w.savedPages.value(0, -1), 0);
        QCOMPARE(pager.commentInSight(), std::optional<qint64>(101));

        // Two pages on, the first is released; coming back builds it anew
        // at the offset it was left at.
        pager.goToPage(2);
        QTRY_VERIFY(w.quiet() && pager.currentPage() == 2);
        QTRY_VERIFY(!pager.pageWidget(0));
        pager.goToPage(0);
        QTRY_VERIFY(w.quiet() && pager.currentPage() == 0);
        QTRY_COMPARE(pager.currentPageWidget()->offset(), left);
        QTRY_COMPARE(pager.commentInSight(), std::optional<qint64>(40));
    }

    // Loading more from a topic the board does not have ends with the
    // spinner gone, and the page footer says so.
    void loadMoreEndsAfterABoardFailure()
    {
        storeTopic(kTopic, 50);
        PartsWindow w(kTopic, 50);
        QVERIFY(w.load());
        TopicPager &pager = *w.pager;
        QVERIFY(pager.currentPageWidget()->loadMoreButton()->isVisibleTo(pager.currentPageWidget()));
        auto task = pager.fetchMore();
        QVERIFY(pager.isLoadingMore());
        QCoro::waitFor(std::move(task));
        QVERIFY(!pager.isLoadingMore());
        QCOMPARE(pager.currentPageWidget()->numbers().size(), 50);
        QCOMPARE(pager.currentPageWidget()->loadMoreButton()->text(), topic_pages::loadMoreLabel(false));
        QVERIFY(pager.currentPageWidget()->loadMoreButton()->isEnabled());
    }
};

QTEST_MAIN(TestTopicPager)
#include "test_topicpager.moc"
