// Reading a topic from the keyboard and the clipboard, offscreen: the focused
// comment walked with j/k and Alt+arrows and kept in sight, Enter, r and c on
// it, PgDn and End on the topic, Ctrl+C on the focused comment and on the one
// under the pointer, the sheet's copy entries, a collapsed comment, and what
// a screen reader reads of a comment tile.
#include "logic/commenttext.h"
#include "logic/muterules.h"
#include "storage/settingsservice.h"
#include "ui/kit/actionsheet.h"
#include "ui/kit/alertdialog.h"
#include "ui/kit/apptoast.h"
#include "ui/kit/bottomsheet.h"
#include "ui/reading/commentcomposepage.h"
#include "ui/reading/commentcopy.h"
#include "ui/reading/commentfocus.h"
#include "demoboard.h"
#include "demoenv.h"
#include "detailviewfixture.h"

#include <QAccessible>
#include <QClipboard>
#include <QCursor>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>

using namespace detail_fixture;

namespace {
template <class T>
T *shown()
{
    for (QWidget *w : QApplication::allWidgets())
        if (auto *t = qobject_cast<T *>(w); t && t->isVisible())
            return t;
    return nullptr;
}
} // namespace

class TestKeyboardReading : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void walksCommentsAndKeepsTheFocusedOneInSight();
    void pageKeysActOnTheTopic();
    void enterRepliesAndClipsActOnTheFocusedComment();
    void ctrlCCopiesTheFocusedOrThePointedComment();
    void sheetCopiesBodyAndLinkAndShowsSelectableText();
    void collapsedCommentOpensOnEnterAndIsNotCopied();
    void enterOpensTheSheetAfterTheComposerOrTheSheetCloses_data();
    void enterOpensTheSheetAfterTheComposerOrTheSheetCloses();
    void tileTellsAssistiveTechnologyItsComment();
    void tabPassesTheFloatingControlsBy();

private:
    TopicDetailView *openView(int count = 250);
    CommentTile *tile(int no) const;
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(_window->view, k, mods); }
    // As the keyboard delivers it: to whatever has the focus now.
    static void typed(Qt::Key k)
    {
        QWidget *target = QApplication::focusWidget();
        QVERIFY2(target, "nothing has the keyboard focus");
        QTest::keyClick(target, k);
    }

    QTemporaryDir _dir;
    DemoBoard _board{5};
    int _round = 0;
    QStringList _toasts;
    std::unique_ptr<MuteRules> _rules;
    std::unique_ptr<ViewWindow> _window;
};

void TestKeyboardReading::initTestCase()
{
    QVERIFY(_dir.isValid());
    testing_support::redirectUserDirs(_dir);
    QVERIFY(_board.listen(0) != 0);
    BoardConfig config = testing_support::demoBoardConfig(_board);
    config.webOrigin = QStringLiteral("https://board.example");
    BoardConfig::setShared(config);
    AppToast::instance().setSleeper([](std::chrono::milliseconds) -> QCoro::Task<> { co_return; });
    connect(&AppToast::instance(), &AppToast::toastShown, this, [this](const QString &m) { _toasts << m; });
}

void TestKeyboardReading::init()
{
    testing_support::freshStores(_dir, ++_round, _board);
    _rules = std::make_unique<MuteRules>(MuteStore(_dir.filePath(QStringLiteral("mute%1.json").arg(_round))));
    MuteRules::setShared(_rules.get());
    _toasts.clear();
    QGuiApplication::clipboard()->clear();
}

void TestKeyboardReading::cleanup()
{
    _window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MuteRules::setShared(nullptr);
    _rules.reset();
}

TopicDetailView *TestKeyboardReading::openView(int count)
{
    storeTopic(kTopic, count);
    _window = std::make_unique<ViewWindow>(kTopic, count);
    _window->window.resize(600, 700);
    QApplication::setActiveWindow(&_window->window);
    TopicDetailView *v = _window->view;
    if (!QTest::qWaitFor([v] { return settled(v); }))
        return nullptr;
    return v;
}

CommentTile *TestKeyboardReading::tile(int no) const
{
    TopicDetailPage *page = _window->view->pager().currentPageWidget();
    return page ? page->tileForNo(no) : nullptr;
}

void TestKeyboardReading::walksCommentsAndKeepsTheFocusedOneInSight()
{
    TopicDetailView *v = openView();
    QVERIFY(v);
    v->setFocus();
    QTRY_VERIFY(v->hasFocus());
    CommentFocus &focus = v->commentFocus();
    QVERIFY(!focus.focusedNo());

    key(Qt::Key_J); // the first comment in view
    QCOMPARE(focus.focusedNo(), std::optional<qint64>(1));
    QVERIFY(tile(1)->isFocusMarked());
    key(Qt::Key_J);
    key(Qt::Key_J);
    key(Qt::Key_Down, Qt::AltModifier);
    QCOMPARE(focus.focusedNo(), std::optional<qint64>(4));
    QVERIFY(!tile(1)->isFocusMarked());
    QVERIFY(tile(4)->isFocusMarked());
    key(Qt::Key_K);
    key(Qt::Key_Up, Qt::AltModifier);
    QCOMPARE(focus.focusedNo(), std::optional<qint64>(2));
    key(Qt::Key_K);
    key(Qt::Key_K); // stays on the first
    QCOMPARE(focus.focusedNo(), std::optional<qint64>(1));

    // Far below the viewport: the page follows the focused comment.
    for (int i = 0; i < 30; ++i)
        key(Qt::Key_J);
    QCOMPARE(focus.focusedNo(), std::optional<qint64>(31));
    TopicDetailPage *page = v->pager().currentPageWidget();
    QTRY_VERIFY(!page->isScrollAnimating());
    CommentTile *t = tile(31);
    QVERIFY(t->y() >= page->offset() && t->y() + t->height() <= page->offset() + page->viewportHeight());

    // Across the page's end: the next page, with the comment in sight.
    v->commentReturn().jumpTo(100);
    QTRY_VERIFY(!v->commentReturn().restoring() && tile(100));
    focus.focusNo(100);
    key(Qt::Key_J);
    QCOMPARE(focus.focusedNo(), std::optional<qint64>(101));
    QTRY_COMPARE(v->pager().currentPage(), 1);
    QTRY_VERIFY(tile(101) && tile(101)->isFocusMarked());

    // The mark follows the view's keyboard focus.
    v->clearFocus();
    QVERIFY(!tile(101)->isFocusMarked());
    v->setFocus();
    QVERIFY(tile(101)->isFocusMarked());

    // Scrolled away from it, the next j starts in view again.
    page = v->pager().currentPageWidget();
    QTRY_VERIFY(!page->isScrollAnimating() && !v->commentReturn().restoring());
    page->jumpTo(page->maxExtent());
    const qint64 inView = [page]() -> qint64 {
        for (CommentTile *c : page->tiles())
            if (c->y() + 1 >= page->offset()) // a pixel of rounding
                return c->commentNo();
        return 0;
    }();
    key(Qt::Key_J);
    QCOMPARE(focus.focusedNo(), std::optional<qint64>(inView));
}

void TestKeyboardReading::pageKeysActOnTheTopic()
{
    TopicDetailView *v = openView();
    QVERIFY(v);
    v->setFocus();
    QTRY_VERIFY(v->hasFocus());
    TopicDetailPage *page = v->pager().currentPageWidget();
    key(Qt::Key_PageDown);
    QTRY_VERIFY(page->offset() > 0.8 * page->viewportHeight() && !page->isScrollAnimating());
    key(Qt::Key_PageUp);
    QTRY_COMPARE(page->offset(), 0.0);
    key(Qt::Key_End); // the end of the topic: its last page, at its end
    QTRY_COMPARE(v->pager().currentPage(), 2);
    QTRY_VERIFY(v->pager().currentPageWidget() && v->pager().currentPageWidget()->offset() > 0
                && !v->pager().currentPageWidget()->isScrollAnimating());
    page = v->pager().currentPageWidget();
    QCOMPARE(page->offset(), page->maxExtent());
    key(Qt::Key_Home);
    QTRY_COMPARE(v->pager().currentPage(), 0);
}

void TestKeyboardReading::enterRepliesAndClipsActOnTheFocusedComment()
{
    TopicDetailView *v = openView(40);
    QVERIFY(v);
    v->setFocus();
    QTRY_VERIFY(v->hasFocus());
    key(Qt::Key_Return); // nothing focused yet: nothing opens
    QVERIFY(!shown<ActionSheet>());
    key(Qt::Key_J);
    key(Qt::Key_J);
    key(Qt::Key_Return);
    QTRY_VERIFY(shown<ActionSheet>());
    QVERIFY(sheetButton(QStringLiteral("このコメントに返信")));
    QVERIFY(sheetButton(QStringLiteral("本文をコピー")));
    QTest::keyClick(shown<ActionSheet>(), Qt::Key_Escape);
    QTRY_VERIFY(!shown<ActionSheet>());

    v->setFocus();
    key(Qt::Key_C); // only the unclassified label: clipped at once
    QTRY_VERIFY(v->controller().isClipped(2));
    QVERIFY(tile(2)->userStatus() == CommentUserStatus::clipped);

    key(Qt::Key_R);
    CommentComposePage *composer = nullptr;
    QTRY_VERIFY((composer = shown<CommentComposePage>()));
    QCOMPARE(composer->inputs().initialText, std::optional<QString>(QStringLiteral(">>2")));
    QCOMPARE(composer->inputs().repliedComment->no, 2);
}

void TestKeyboardReading::ctrlCCopiesTheFocusedOrThePointedComment()
{
    TopicDetailView *v = openView(40);
    QVERIFY(v);
    v->setFocus();
    QTRY_VERIFY(v->hasFocus());
    key(Qt::Key_C, Qt::ControlModifier); // nothing focused: nothing copied
    QCOMPARE(QGuiApplication::clipboard()->text(), QString());
    key(Qt::Key_J);
    key(Qt::Key_J);
    key(Qt::Key_J);
    key(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), comment_text::plainText(tile(3)->comment()));
    QVERIFY(_toasts.contains(comment_copy::copiedText()));

    // The pointer coming onto a comment after the keys chose one: the comment
    // under the pointer.
    const auto pointAt = [](CommentTile *t) {
        const QPoint centre = t->visibleRegion().boundingRect().center();
        QCursor::setPos(t->mapToGlobal(centre));
        // The move the cursor posts arrives now, not after a later key.
        QCoreApplication::processEvents();
        QEnterEvent enter(centre, t->mapTo(t->window(), centre), t->mapToGlobal(centre));
        QApplication::sendEvent(t, &enter);
    };
    // A comment in sight other than the focused one and the next.
    CommentTile *pointed = nullptr;
    for (int no : {5, 6, 2, 1})
        if (!pointed && tile(no)->visibleRegion().boundingRect().height() > 20)
            pointed = tile(no);
    QVERIFY(pointed);
    pointAt(pointed);
    key(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), comment_text::plainText(pointed->comment()));
    // The keys move the focus after that: the focused comment, though the
    // pointer still rests on another.
    key(Qt::Key_J);
    key(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), comment_text::plainText(tile(4)->comment()));

    // The page scrolled under a still pointer, which sends no leave event:
    // what is under the pointer now, not the comment it came onto.
    QPointer<CommentTile> rested = pointed;
    pointAt(rested);
    const QPoint still = QCursor::pos();
    key(Qt::Key_End);
    QTRY_VERIFY(!rested || !rested->isVisible() || !rested->rect().contains(rested->mapFromGlobal(still)));
    QWidget *now = QApplication::widgetAt(still);
    while (now && !qobject_cast<CommentTile *>(now))
        now = now->parentWidget();
    QVERIFY(now != rested);
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    key(Qt::Key_C, Qt::ControlModifier);
    // The comment under the pointer now, else the focused one. (This topic's
    // bodies repeat every few comments, so the text is compared with the one
    // expected, not told apart from the rested comment's.)
    const QString expected = comment_text::plainText(now ? static_cast<CommentTile *>(now)->comment() : tile(4)->comment());
    QCOMPARE(clipboard->text(), expected);

    // Off the comments again: the focused one.
    QCursor::setPos(QPoint(-50, -50));
    if (rested) {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(rested, &leave);
    }
    key(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), comment_text::plainText(tile(4)->comment()));
}

void TestKeyboardReading::sheetCopiesBodyAndLinkAndShowsSelectableText()
{
    TopicDetailView *v = openView(40);
    QVERIFY(v);
    const Comment seven = tile(7)->comment();
    v->actions().showActionSheet(seven);
    QPushButton *body = sheetButton(QStringLiteral("本文をコピー"));
    QVERIFY(body);
    body->click();
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), comment_text::plainText(seven));

    QTRY_VERIFY(!shown<ActionSheet>());
    v->actions().showActionSheet(seven);
    sheetButton(QStringLiteral("リンクをコピー"))->click();
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("https://board.example/topics/%1/#comment7").arg(kTopic));

    QTRY_VERIFY(!shown<ActionSheet>());
    v->actions().showActionSheet(seven);
    sheetButton(QStringLiteral("テキストを選択"))->click();
    QPlainTextEdit *text = nullptr;
    QTRY_VERIFY((text = shown<QPlainTextEdit>()));
    QCOMPARE(text->toPlainText(), comment_text::plainText(seven));
    QVERIFY(text->isReadOnly());
    QVERIFY(text->textInteractionFlags() & Qt::TextSelectableByMouse);
    text->selectAll();
    text->copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), comment_text::plainText(seven));
}

void TestKeyboardReading::collapsedCommentOpensOnEnterAndIsNotCopied()
{
    TopicDetailView *v = openView(40);
    QVERIFY(v);
    // Comments numbered 2 or 3 past a multiple of 4 tell of the cat.
    MuteRule rule;
    rule.text = QStringLiteral("猫を飼い始めてから");
    _rules->add(rule);
    QTRY_VERIFY(tile(3) && tile(3)->isCollapsed());
    const QString collapsedRule = tile(3)->collapsedRule();
    QVERIFY(!collapsedRule.isEmpty());
    v->setFocus();
    v->commentFocus().focusNo(3);
    key(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString());
    QVERIFY(_toasts.contains(comment_copy::collapsedNotCopiedText()));
    // Its sheet has nothing of the body to copy or select.
    v->actions().showActionSheet(tile(3)->comment());
    QVERIFY(sheetButton(QStringLiteral("リンクをコピー")));
    QVERIFY(!sheetButton(QStringLiteral("本文をコピー")));
    QVERIFY(!sheetButton(QStringLiteral("テキストを選択")));
    QTest::keyClick(shown<ActionSheet>(), Qt::Key_Escape);
    QTRY_VERIFY(!shown<ActionSheet>());

    // Enter opens it, as a click on its line does; then Ctrl+C copies it.
    v->setFocus();
    key(Qt::Key_Return);
    QTRY_VERIFY(!tile(3)->isCollapsed());
    QVERIFY(!shown<ActionSheet>());
    key(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), comment_text::plainText(tile(3)->comment()));
}

// The reader who closes the composer or the sheet with Escape is back on
// the focused comment: Return opens its sheet again, without a click.
void TestKeyboardReading::enterOpensTheSheetAfterTheComposerOrTheSheetCloses_data()
{
    QTest::addColumn<QString>("leaving");
    QTest::newRow("composer left empty") << QStringLiteral("empty");
    QTest::newRow("composer, draft not kept") << QStringLiteral("いいえ");
    QTest::newRow("composer, draft kept") << QStringLiteral("はい");
    QTest::newRow("sheet") << QStringLiteral("sheet");
}

void TestKeyboardReading::enterOpensTheSheetAfterTheComposerOrTheSheetCloses()
{
    QFETCH(QString, leaving);
    TopicDetailView *v = openView(40);
    QVERIFY(v);
    v->setFocus();
    QTRY_VERIFY(v->hasFocus());
    typed(Qt::Key_J);
    typed(Qt::Key_J);
    if (leaving == QLatin1String("sheet")) {
        typed(Qt::Key_Return);
        QTRY_VERIFY(shown<ActionSheet>());
        typed(Qt::Key_Escape);
        QTRY_VERIFY(!shown<ActionSheet>());
    } else {
        typed(Qt::Key_R);
        CommentComposePage *composer = nullptr;
        QTRY_VERIFY((composer = shown<CommentComposePage>()));
        QTRY_VERIFY(composer->isAncestorOf(QApplication::focusWidget()));
        if (leaving == QLatin1String("empty")) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
            typed(Qt::Key_Backspace);
        }
        typed(Qt::Key_Escape);
        if (leaving != QLatin1String("empty")) {
            AlertDialog *ask = nullptr;
            QTRY_VERIFY((ask = shown<AlertDialog>()));
            sheetButton(leaving)->click();
        }
        QTRY_VERIFY(!shown<CommentComposePage>());
        QTRY_VERIFY(!shown<AlertDialog>());
    }
    QTRY_VERIFY(v->hasFocus());
    QCOMPARE(v->commentFocus().focusedNo(), std::optional<int>(2));
    QVERIFY(tile(2)->isFocusMarked());
    typed(Qt::Key_Return);
    QTRY_VERIFY(shown<ActionSheet>());
    QVERIFY(sheetButton(QStringLiteral("このコメントに返信")));
}

void TestKeyboardReading::tileTellsAssistiveTechnologyItsComment()
{
    TopicDetailView *v = openView(40);
    QVERIFY(v);
    CommentTile *twelve = tile(12);
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(twelve);
    QVERIFY(a);
    QCOMPARE(a->role(), QAccessible::ListItem);
    // The page is the list its comments are items of.
    QAccessibleInterface *list = a->parent();
    QVERIFY(list);
    QCOMPARE(list->role(), QAccessible::List);
    QCOMPARE(list->text(QAccessible::Name), QStringLiteral("コメント No.1〜40"));
    QVERIFY(list->indexOfChild(a) >= 0);
    QCOMPARE(a->text(QAccessible::Name), QStringLiteral("No.12 匿名 %1").arg(twelve->comment().postedAt));
    QCOMPARE(a->text(QAccessible::Description), twelve->comment().body);
    QVERIFY(!a->state().focused);
    v->setFocus();
    v->commentFocus().focusNo(12);
    QVERIFY(a->state().focused);
    v->actions().toggleClip(twelve->comment());
    QTRY_VERIFY(a->text(QAccessible::Name).endsWith(QStringLiteral(" クリップ済み")));
}

// The jumps and chevrons float over the text and have keys of their own:
// Tab never stops on them, and every stop it makes shows where it is.
void TestKeyboardReading::tabPassesTheFloatingControlsBy()
{
    TopicDetailView *v = openView(250);
    QVERIFY(v);
    v->setFocus();
    QTRY_VERIFY(v->hasFocus());
    const QStringList floating{QStringLiteral("先頭へ"), QStringLiteral("末尾へ"), QStringLiteral("前のページ"),
                               QStringLiteral("次のページ")};
    QStringList visited;
    for (int i = 0; i < 12; ++i) {
        typed(Qt::Key_Tab);
        QWidget *at = QApplication::focusWidget();
        QVERIFY(at);
        QVERIFY2(!floating.contains(at->accessibleName()), qPrintable(at->accessibleName()));
        visited << (at->accessibleName().isEmpty() ? QString::fromLatin1(at->metaObject()->className()) : at->accessibleName());
    }
    QVERIFY2(visited.contains(QStringLiteral("検索")), qPrintable(visited.join(QLatin1Char(','))));
}

QTEST_MAIN(TestKeyboardReading)
#include "test_keyboardreading.moc"
