// Moving through a topic on its own, over a real pager and return: key
// scrolling of the page in view, the jumps to either end, the jump dialog and
// the unread comments. Offscreen, a stored topic in a temporary database.
#include "ui/kit/alertdialog.h"
#include "ui/reading/topicnavigator.h"

#include <QLineEdit>
#include <QtTest>

#include "readingpartsfixture.h"

using detail_fixture::jumpDialog;
using detail_fixture::sheetButton;
using parts_fixture::PartsWindow;
using parts_fixture::kTopic;
using parts_fixture::storeTopic;

namespace {

struct NavigatorWindow : PartsWindow {
    TopicNavigator *navigator;
    NavigatorWindow(qint64 topicId, int count) : PartsWindow(topicId, count)
    {
        navigator = new TopicNavigator(
            context(), {[this](std::function<void()> action) { ensureAllFilterThen(std::move(action)); }}, *pager,
            *returner, view);
    }
};

} // namespace

class TestTopicNavigator : public parts_fixture::PartsTest {
    Q_OBJECT

private slots:
    // Steps add up while they run; Space scrolls 90 % of the viewport.
    void scrollsThePageInViewByKeys()
    {
        storeTopic(kTopic, 250);
        NavigatorWindow w(kTopic, 250);
        QVERIFY(w.load());
        TopicDetailPage *page = w.pager->currentPageWidget();
        w.navigator->scrollDownStep();
        w.navigator->scrollDownStep();
        QTRY_VERIFY(w.quiet() && page->offset() == 240);
        w.navigator->scrollUpStep();
        QTRY_VERIFY(w.quiet() && page->offset() == 120);
        const double viewport = page->viewportHeight();
        w.navigator->scrollDown();
        QTRY_VERIFY(w.quiet() && qAbs(page->offset() - (120 + 0.9 * viewport)) < 1);
        w.navigator->scrollUp();
        QTRY_VERIFY(w.quiet() && qAbs(page->offset() - 120) < 1);
    }

    // The ends: the last page scrolled to its end, the first to its top;
    // both leave the position of the page left saved.
    void jumpsToEitherEnd()
    {
        storeTopic(kTopic, 250);
        NavigatorWindow w(kTopic, 250);
        QVERIFY(w.load());
        w.savedPages.clear();
        w.navigator->jumpToBottom();
        QTRY_VERIFY(w.quiet() && w.pager->currentPage() == 2);
        QTRY_COMPARE(w.pager->currentPageWidget()->offset(), w.pager->currentPageWidget()->maxExtent());
        QVERIFY(w.savedPages.contains(0));
        w.navigator->jumpToTop();
        QTRY_VERIFY(w.quiet() && w.pager->currentPage() == 0);
        QTRY_COMPARE(w.pager->currentPageWidget()->offset(), 0.0);
    }

    void jumpDialogGoesToTheTypedComment()
    {
        storeTopic(kTopic, 250);
        NavigatorWindow w(kTopic, 250);
        QVERIFY(w.load());
        w.navigator->showJumpDialog();
        AlertDialog *alert = nullptr;
        QTRY_VERIFY((alert = jumpDialog()) != nullptr);
        auto *field = qobject_cast<QLineEdit *>(alert->textField());
        QVERIFY(field);
        field->setText(QStringLiteral("１７０")); // as a Japanese input method types it
        QTest::mouseClick(sheetButton(QStringLiteral("ジャンプ")), Qt::LeftButton);
        QTRY_VERIFY(!jumpDialog());
        QTRY_VERIFY(w.quiet() && w.pager->currentPage() == 1 && w.firstVisibleNo() == 170);
    }

    // Unread comments lie past the saved position; without one there are
    // none, which a toast says. Either way every comment is shown first.
    void goesToUnreadCommentsOrSaysThereAreNone()
    {
        storeTopic(kTopic, 250);
        NavigatorWindow w(kTopic, 250);
        QVERIFY(w.load());
        w.navigator->jumpToNextUnread();
        QTRY_COMPARE(_toasts, QStringList{QStringLiteral("未読コメントがありません")});
        QCOMPARE(w.ensureAllCalls, 1);

        w.controller->saveScrollByIndexAndFraction(119, 0.0); // comment 120
        w.controller->flushPendingScrollSave();
        QCOMPARE(w.controller->savedCommentNo(), 120);
        w.displayed.setFilter(CommentFilterLevel::popular);
        w.redraw();
        w.navigator->jumpToNextUnread();
        QCOMPARE(w.displayed.filter(), CommentFilterLevel::all);
        QTRY_VERIFY(w.quiet() && w.pager->currentPage() == 1);
        QTRY_COMPARE(w.firstVisibleNo(), 121);
    }
};

QTEST_MAIN(TestTopicNavigator)
#include "test_topicnavigator.moc"
