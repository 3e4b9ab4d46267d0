// The in-topic search on its own, over a real pager and return: the hits of
// a query, stepping through them to the comment, the rail that follows the
// view's width and the reader's wish, and the modal in a narrow view.
// Offscreen, a stored topic in a temporary database.
#include "ui/reading/intopicsearch.h"
#include "ui/reading/topicsearchmodal.h"
#include "ui/reading/topicsearchrail.h"
#include "ui/reading/topicsearchresults.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include "readingpartsfixture.h"

using parts_fixture::PartsWindow;
using parts_fixture::kTopic;
using parts_fixture::storeTopic;

namespace {

// The search lives beside the pages as in the view; its rail slot is added
// to the page's row, and every redraw syncs it.
struct SearchWindow : PartsWindow {
    InTopicSearch *search;
    QList<CommentFilterLevel> filters;
    SearchWindow(qint64 topicId, int count, QSize size) : PartsWindow(topicId, count, size)
    {
        search = new InTopicSearch(context(), {[this](CommentFilterLevel level) { filters << level; }}, *pager,
                                   *returner, view);
        view->layout()->addWidget(search->railSlot());
    }
    void sync()
    {
        redraw();
        search->sync();
    }
};

TopicSearchModal *shownModal()
{
    for (QWidget *w : QApplication::allWidgets())
        if (auto *m = qobject_cast<TopicSearchModal *>(w); m && m->isVisible())
            return m;
    return nullptr;
}

} // namespace

class TestInTopicSearch : public parts_fixture::PartsTest {
    Q_OBJECT

private slots:
    // A number names its comment; stepping wraps and brings the hit in sight.
    void stepsThroughHitsToTheirComments()
    {
        storeTopic(kTopic, 250);
        SearchWindow w(kTopic, 250, QSize(480, 720));
        QVERIFY(w.load());
        w.search->stepHit(1);
        QCOMPARE(_toasts, QStringList{QStringLiteral("検索結果がありません")});

        w.search->updateQuery(QStringLiteral(" 185 "));
        QCOMPARE(w.search->query(), QStringLiteral("185"));
        QCOMPARE(w.search->hits(), (QList<qint64>{185}));
        QCOMPARE(w.search->hitIndex(), -1);
        w.search->stepHit(1);
        QCOMPARE(w.search->hitIndex(), 0);
        QTRY_VERIFY(w.quiet() && w.pager->currentPage() == 1 && w.firstVisibleNo() == 185);

        w.search->updateQuery(QStringLiteral("猫を飼い始めて")); // comments numbered 2 or 3 modulo 4
        const QList<qint64> hits = w.search->hits();
        QVERIFY(hits.size() > 100);
        w.search->stepHit(-1); // from none visited, back goes to the last
        QCOMPARE(w.search->hitIndex(), int(hits.size()) - 1);
        QTRY_VERIFY(w.quiet() && w.pager->currentPage() == 2);
        w.search->stepHit(1); // and wraps to the first
        QCOMPARE(w.search->hitIndex(), 0);
        QTRY_VERIFY(w.quiet() && w.pager->currentPage() == (hits.first() - 1) / 100);
    }

    // Wide enough, the button toggles the rail; narrowing takes it away (its
    // text too) while the wish stays, widening brings it back.
    void railFollowsTheWidthAndTheWish()
    {
        storeTopic(kTopic, 250);
        SearchWindow w(kTopic, 250, QSize(1100, 720));
        QVERIFY(w.load());
        QTRY_VERIFY(w.view->width() >= InTopicSearch::kRailMinWidth);
        QVERIFY(!w.search->rail());
        w.search->toggle();
        w.search->sync();
        QVERIFY(w.search->railWanted());
        TopicSearchRail *rail = w.search->rail();
        QVERIFY(rail && w.search->railSlot()->isVisible());
        rail->field()->setText(QStringLiteral("12"));
        QCOMPARE(w.search->hits(), (QList<qint64>{12}));

        rail->presetButton(CommentFilterLevel::popular)->click();
        QCOMPARE(w.filters, QList<CommentFilterLevel>{CommentFilterLevel::popular});

        w.window.resize(600, 720);
        QTRY_VERIFY(w.view->width() < InTopicSearch::kRailMinWidth);
        w.sync();
        QVERIFY(!w.search->rail());
        QVERIFY(w.search->railWanted());
        w.window.resize(1100, 720);
        QTRY_VERIFY(w.view->width() >= InTopicSearch::kRailMinWidth);
        w.sync();
        QVERIFY(w.search->rail() && w.search->rail()->field()->text().isEmpty());
        w.search->toggle();
        w.search->sync();
        QVERIFY(!w.search->rail());
    }

    // The mini map's box follows the page: on the black page a light box
    // would wash out its light "ページ 1 / 3".
    void miniMapTakesThePagesColours()
    {
        TopicSearchRail rail;
        rail.resize(320, 700);
        rail.setPages(0, 3, false, true);
        const struct {
            QColor background, text;
        } pages[] = {{QColor(0xFF, 0xFF, 0xFF), QColor(0x1C, 0x1C, 0x1E)}, {QColor(0x12, 0x12, 0x12), QColor(0xE5, 0xE5, 0xEA)}};
        for (const auto &page : pages) {
            rail.setColors(page.background, page.text);
            QWidget *map = rail.pageLabel()->parentWidget();
            const QColor box = map->grab().toImage().pixelColor(6, map->height() / 2);
            QCOMPARE(rail.pageLabel()->text(), QStringLiteral("ページ 1 / 3"));
            // Close to the page, far from the text.
            QVERIFY2(std::abs(box.lightnessF() - page.background.lightnessF()) < 0.12, qPrintable(box.name()));
            QVERIFY2(std::abs(box.lightnessF() - page.text.lightnessF()) > 0.6, qPrintable(box.name()));
        }
    }

    // A vote changes the comments the rail searched: the hits stay and so
    // does the place the reader scrolled the list to.
    void railKeepsItsPlaceOnAVote()
    {
        storeTopic(kTopic, 250);
        SearchWindow w(kTopic, 250, QSize(1100, 720));
        QVERIFY(w.load());
        QTRY_VERIFY(w.view->width() >= InTopicSearch::kRailMinWidth);
        w.search->toggle();
        w.search->sync();
        TopicSearchRail *rail = w.search->rail();
        QVERIFY(rail);
        rail->field()->setText(QStringLiteral("猫を飼い始めて"));
        const int rows = rail->results()->model()->rowCount();
        QVERIFY(rows > 100);
        QScrollBar *bar = rail->results()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 400);
        bar->setValue(400);
        w.controller->addVoteInMemory(6, true);
        w.sync();
        QCOMPARE(rail->results()->model()->rowCount(), rows);
        QCOMPARE(bar->value(), 400);
        // A new query starts at the top.
        rail->field()->setText(QStringLiteral("猫"));
        QCOMPARE(bar->value(), 0);
    }

    // Narrow: the search opens as a modal page; a chosen comment is jumped to.
    void narrowViewSearchesInTheModal()
    {
        storeTopic(kTopic, 250);
        SearchWindow w(kTopic, 250, QSize(480, 720));
        QVERIFY(w.load());
        w.search->focus();
        TopicSearchModal *modal = nullptr;
        QTRY_VERIFY((modal = shownModal()) != nullptr);
        QVERIFY(!w.search->rail());
        modal->field()->setText(QStringLiteral("230"));
        QCOMPARE(w.search->hits(), (QList<qint64>{230}));
        emit modal->commentChosen(230);
        QTRY_VERIFY(w.quiet() && w.pager->currentPage() == 2 && w.firstVisibleNo() == 230);
    }

    // The results from the keyboard: Down from the field into the list, Up
    // and Down in it, Up from the first row back to the field, Enter jumps;
    // Return in the rail's field steps through the hits, in the modal's it
    // takes the first result.
    void resultsTakeTheKeyboard()
    {
        storeTopic(kTopic, 250);
        SearchWindow w(kTopic, 250, QSize(1100, 720));
        QVERIFY(w.load());
        QApplication::setActiveWindow(&w.window);
        QTRY_VERIFY(w.view->width() >= InTopicSearch::kRailMinWidth);
        w.search->focus();
        w.search->sync();
        TopicSearchRail *rail = w.search->rail();
        QVERIFY(rail);
        QTRY_VERIFY(rail->field()->hasFocus());
        rail->field()->setText(QStringLiteral("猫を飼い"));
        TopicSearchResultList *list = rail->results();
        QVERIFY(list->count() > 3);
        QList<int> jumps; // what the rail asks of the view
        rail->onJump = [&jumps](int no) { jumps << no; };
        QTest::keyClick(rail->field(), Qt::Key_Down);
        QVERIFY(list->hasFocus());
        QCOMPARE(list->currentIndex().row(), 0);
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentIndex().row(), 2);
        const int third = list->numberAt(2);
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(jumps, QList<int>{third});
        QVERIFY(w.search->rail()); // the rail stays
        QTest::keyClick(list, Qt::Key_Up);
        QTest::keyClick(list, Qt::Key_Up);
        QTest::keyClick(list, Qt::Key_Up);
        QVERIFY(rail->field()->hasFocus());
        QTest::keyClick(rail->field(), Qt::Key_Return);
        QCOMPARE(w.search->hitIndex(), 0);
        QTest::keyClick(rail->field(), Qt::Key_Return);
        QCOMPARE(w.search->hitIndex(), 1);
        QTest::keyClick(rail->field(), Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(w.search->hitIndex(), 0);

        w.window.resize(480, 720);
        QTRY_VERIFY(w.view->width() < InTopicSearch::kRailMinWidth);
        w.sync();
        w.search->focus();
        TopicSearchModal *modal = nullptr;
        QTRY_VERIFY((modal = shownModal()) != nullptr);
        QTRY_VERIFY(modal->field()->hasFocus());
        QTest::keyClicks(modal->field(), QStringLiteral("230"));
        QSignalSpy chosen(modal, &TopicSearchModal::commentChosen);
        QTest::keyClick(modal->field(), Qt::Key_Return);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.first().first().toInt(), 230);
        QTRY_VERIFY(!shownModal());
    }
};

QTEST_MAIN(TestInTopicSearch)
#include "test_intopicsearch.moc"
