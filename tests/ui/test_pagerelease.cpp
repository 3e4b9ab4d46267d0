// Pages of a topic that are far from sight release their tiles and come back
// whole: offscreen, a stored topic in a temporary database.
#include "ui/kit/apptoast.h"
#include "demoenv.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include "detailviewfixture.h"

using namespace detail_fixture;

class TestPageRelease : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    DemoBoard _board{5};
    int _round = 0;

    // Shows page p of the strip as a swipe would and waits for it to be laid out.
    static bool visit(TopicDetailView *v, int p)
    {
        v->pager().strip()->jumpTo(p);
        return QTest::qWaitFor(
            [&] {
                TopicDetailPage *page = v->pager().currentPageWidget();
                return v->pager().currentPage() == p && page && page->isLaidOut();
            },
            5000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_dir.isValid());
        testing_support::redirectUserDirs(_dir);
        QVERIFY(_board.listen(0) != 0);
        BoardConfig::setShared(testing_support::demoBoardConfig(_board));
        AppToast::instance().setSleeper([](std::chrono::milliseconds) -> QCoro::Task<> { co_return; });
    }

    void init() { testing_support::freshStores(_dir, ++_round, _board); }
    void cleanupTestCase() { AppDatabase::setShared(nullptr); }

    void farPagesReleaseTheirTilesAndComeBackWhole()
    {
        storeTopic(kTopic, 1000);
        ViewWindow w(kTopic, 1000);
        TopicDetailView *v = w.view;
        QTRY_VERIFY_WITH_TIMEOUT(settled(v), 10000);
        const QPointer<QWidget> first = v->pager().pageWidget(0);
        QVERIFY(visit(v, 2));
        v->pager().currentPageWidget()->jumpTo(600);
        for (int p = 3; p < 10; ++p)
            QVERIFY(visit(v, p));

        // Only the page in view and its neighbour are left, with their tiles.
        QTRY_VERIFY(first.isNull());
        const auto &held = v->pager().strip()->pages();
        QCOMPARE(QSet<int>(held.keyBegin(), held.keyEnd()), (QSet<int>{8, 9}));
        QTRY_COMPARE(w.window.findChildren<CommentTile *>().size(), 200);

        // A change while a page is gone shows when it comes back.
        v->controller().addVoteInMemory(205, true);
        const int plus = v->controller().getCommentByNo(205)->plus;
        QVERIFY(visit(v, 2));
        TopicDetailPage *again = v->pager().currentPageWidget();
        QCOMPARE(again->numbers().first(), 201);
        QCOMPARE(again->numbers().last(), 300);
        QCOMPARE(again->tileForNo(205)->comment().plus, plus);
        // The place the reader left the page at is where it opens again.
        QTRY_COMPARE(again->offset(), 600.0);
    }
};

QTEST_MAIN(TestPageRelease)
#include "test_pagerelease.moc"
