// Writing from the topic view offscreen, against the in-process demo board:
// the comment action sheet's order and its reply, the topic menu, the draft
// button, the composer lying over the shell's keys, and a post that goes
// through the board's form (the browser played by the test) coming back as
// the reader's own clipped comment.
#include "board/apiservice.h"
#include "core/json.h"
#include "storage/cacheservice.h"
#include "storage/storageapi.h"
#include "ui/kit/actionsheet.h"
#include "ui/kit/alertdialog.h"
#include "ui/kit/apptoast.h"
#include "ui/kit/navigationbar.h"
#include "ui/kit/noticebar.h"
#include "ui/lists/topictile.h"
#include "logic/topictilestate.h"
#include "ui/reading/commentcomposepage.h"
#include "ui/shell/appsections.h"
#include "ui/shell/desktopwindow.h"
#include "ui/shell/macshell.h"
#include "demoboard.h"
#include "demoenv.h"
#include "detailviewfixture.h"
#include "pageform.h"
#include "waitfor.h"

#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace detail_fixture;

namespace {

// Walks every widget the application holds and returns the first visible one that casts to T, or
// nullptr when none is visible. If several are visible at once, which one comes back depends on
// the order allWidgets gives.
template <class T>
T *shown()
{
    for (QWidget *w : QApplication::allWidgets())
        if (auto *t = qobject_cast<T *>(w); t && t->isVisible())
            return t;
    return nullptr;
}

// Gathers the text of each QPushButton under the sheet in findChildren order, cancel entry
// included, so a test can compare the whole menu and its order at once.
QStringList sheetTexts(ActionSheet *sheet)
{
    QStringList out;
    for (QPushButton *b : sheet->findChildren<QPushButton *>())
        out << b->text();
    return out;
}

// Sends each character as its own key event with the character as text, so Japanese text reaches
// the field. A newline becomes a Return key press instead of text, so "ab\n" arrives as two text
// events and one Return.
void typeText(QWidget *field, const QString &text)
{
    for (const QChar c : text) { // keyClicks takes Latin-1 only
        if (c == QLatin1Char('\n'))
            QTest::keyClick(field, Qt::Key_Return);
        else
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

} // namespace

// Plays the default browser for post pages: records them and, when asked,
// submits the form and presses the board's confirm button before answering.
class FakeBrowser : public QObject {
    Q_OBJECT
public:
    // Every URL handed to the file scheme, recorded in order, even when nothing is submitted.
    QList<QUrl> opened;
    // When false, openUrl only records. init sets it back to false, and the posting test sets it
    // per data row.
    bool confirm = false;
    // Board origin handed to confirmOnBoard along with the submitted form's answer.
    QUrl origin;
    // What submitting the page's form returned; it is passed on to the board's confirm step.
    QString echoed;

public slots:
    // Records before anything can fail, so opened counts the page even when confirm is off or the
    // file cannot be read. Both waits finish inside the slot, so the post is submitted and
    // confirmed on the board before the application's open call returns.
    void openUrl(const QUrl &url)
    {
        opened << url;
        if (!confirm)
            return;
        // The URL is read as a local file; if it cannot be opened, the slot returns with only the
        // recording done.
        QFile file(url.toLocalFile());
        if (!file.open(QIODevice::ReadOnly))
            return;
        const auto form = testing_support::readPageForm(QString::fromUtf8(file.readAll()));
        echoed = testing_support::waitFor(testing_support::submitPageForm(form));
        testing_support::waitFor(testing_support::confirmOnBoard(echoed, origin));
    }
};

// Records what would open in the default browser.
class WebOpener : public QObject {
    Q_OBJECT
public:
    // The URLs for the http, https and javascript schemes, in the order they arrived; nothing is
    // actually opened.
    QList<QUrl> opened;
public slots:
    void openUrl(const QUrl &url) { opened << url; }
};

class TestTopicDetailCompose : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void actionSheetRepliesWithTheComment();
    void postedCommentComesBackClipped_data();
    void postedCommentComesBackClipped();
    void keptDraftShowsTheComposeButton();
    void composerHoldsTheShellsKeys();
    void clipLabelSheetFollowsTheLabels();
    void hideOpensOnlyAWebReportForm_data();
    void hideOpensOnlyAWebReportForm();
    void jumpFromNowhereHasNoWayBack();

private:
    TopicDetailView *openView();

    // Holds the redirected user directories and the TMPDIR used by every test in the run.
    QTemporaryDir _dir;
    DemoBoard _board{7};
    // Picked once in initTestCase and shared by every test except the one that stores its own
    // topic.
    qint64 _topic = 0;
    // Raised before each test so freshStores gets a new round number each time.
    int _round = 0;
    // Text of every toast shown, filled by the connection made in initTestCase and cleared in
    // init.
    QStringList _toasts;
    FakeBrowser _browser;
    WebOpener _web;
    // Owns the window around the view under test; cleanup resets it so each test starts without
    // one.
    std::unique_ptr<ViewWindow> _window;
};

void TestTopicDetailCompose::initTestCase()
{
    QVERIFY(_dir.isValid());
    testing_support::redirectUserDirs(_dir);
    // Temporary files go under the test's own directory, so anything written there, such as a post
    // page, is removed with it.
    qputenv("TMPDIR", _dir.filePath(QStringLiteral("tmp")).toUtf8());
    QVERIFY(QDir().mkpath(_dir.filePath(QStringLiteral("tmp"))));
    // Port 0 lets the board pick a free port; a return of 0 means it could not listen.
    QVERIFY(_board.listen(0) != 0);
    BoardConfig config = testing_support::demoBoardConfig(_board);
    config.reportFormUrl = QString(); // nothing to open in tests
    BoardConfig::setShared(config);
    // Takes the first topic, in topicIds order, with 30 to 300 comments that is not old. A topic
    // with 45 comments qualifies; one with 20 or 400 does not.
    for (qint64 id : _board.topicIds())
        if (_board.commentTotal(id) >= 30 && _board.commentTotal(id) <= 300 && !_board.isOldTopic(id)) {
            _topic = id;
            break;
        }
    QVERIFY(_topic != 0);
    _browser.origin = _board.origin();
    // Post pages are opened as local files, so the file scheme goes to the fake browser, which can
    // submit them.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &_browser, "openUrl");
    // Web and script schemes only go to the recorder, which lets the report test check that a
    // javascript address is never opened.
    for (const char *scheme : {"http", "https", "javascript"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &_web, "openUrl");
    // A sleeper that returns at once, so toast delays do not hold up the tests.
    AppToast::instance().setSleeper([](std::chrono::milliseconds) -> QCoro::Task<> { co_return; });
    connect(&AppToast::instance(), &AppToast::toastShown, this, [this](const QString &m) { _toasts << m; });
}

void TestTopicDetailCompose::init()
{
    // The increment comes first, so no two tests share a round number.
    testing_support::freshStores(_dir, ++_round, _board);
    _toasts.clear();
    _browser.opened.clear();
    // Keeps one data row's confirm setting from carrying into the next test.
    _browser.confirm = false;
    _web.opened.clear();
    // The topic as the board has it, stored as a first reading would.
    testing_support::waitFor(api_service::fetchCommentsWithPagination(_topic));
}

void TestTopicDetailCompose::cleanup()
{
    // Drops the window first, then delivers pending deferred deletions. Without that, widgets
    // scheduled with deleteLater could still be found by shown<T>() in the next test.
    _window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestTopicDetailCompose::cleanupTestCase()
{
    // Removes all four handlers set in initTestCase.
    for (const char *scheme : {"file", "http", "https", "javascript"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

// Builds the window with the topic's full comment count, sizes it at 900 by 700 and waits for it
// to be active and settled. It returns nullptr on either time-out, so each caller checks the
// result with QVERIFY.
TopicDetailView *TestTopicDetailCompose::openView()
{
    _window = std::make_unique<ViewWindow>(_topic, _board.commentTotal(_topic));
    _window->window.resize(900, 700);
    _window->window.activateWindow();
    if (!QTest::qWaitForWindowActive(&_window->window))
        return nullptr;
    TopicDetailView *v = _window->view;
    if (!QTest::qWaitFor([v] { return settled(v); }))
        return nullptr;
    return v;
}

void TestTopicDetailCompose::actionSheetRepliesWithTheComment()
{
    TopicDetailView *v = openView();
    QVERIFY(v);
    // Comment 3 on the current page; a right click at (40, 10) stands in for a long press.
    CommentTile *tile = v->pager().currentPageWidget()->tileForNo(3);
    QVERIFY(tile);
    QTest::mouseClick(tile, Qt::RightButton, {}, QPoint(40, 10));
    ActionSheet *sheet = shown<ActionSheet>();
    QVERIFY(sheet);
    QCOMPARE(sheetTexts(sheet), (QStringList{QStringLiteral("クリップに登録する"), QStringLiteral("このコメントに返信"),
                                             QStringLiteral("本文をコピー"), QStringLiteral("リンクをコピー"),
                                             QStringLiteral("テキストを選択"),
                                             QStringLiteral("この名前をミュート"), QStringLiteral("語句をミュート…"),
                                             QStringLiteral("通報して非表示にする"), QStringLiteral("キャンセル")}));
    // sheetButton finds the visible entry by its text.
    sheetButton(QStringLiteral("このコメントに返信"))->click();

    CommentComposePage *page = nullptr;
    // The composer appears after the click returns. The doubled parentheses keep the assignment
    // inside the macro's condition.
    QTRY_VERIFY((page = shown<CommentComposePage>()));
    QCOMPARE(page->text(), QStringLiteral(">>3"));
    QVERIFY(page->inputs().repliedComment);
    QCOMPARE(page->inputs().repliedComment->no, 3);
    QCOMPARE(page->headerLabel()->text(), QStringLiteral("「猫の話」に投稿"));
    QVERIFY(page->repliedBox()->isVisible());
}

// The confirmed row expects the toast that mentions clipping; the other row expects the plain
// posted toast.
void TestTopicDetailCompose::postedCommentComesBackClipped_data()
{
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QString>("toast");
    QTest::newRow("confirmed on the board") << true << QStringLiteral("コメントを投稿し、クリップしました");
    QTest::newRow("not on the board yet") << false << QStringLiteral("コメントを投稿しました");
}

void TestTopicDetailCompose::postedCommentComesBackClipped()
{
    QFETCH(bool, confirmed);
    QFETCH(QString, toast);
    // An older comment with the same words is someone else's.
    const Comment older = api_service::getCommentRecordsFromDb(_topic).value(1);
    TopicDetailView *v = openView();
    QVERIFY(v);
    // The board's last comment number before posting; a confirmed post must become exactly this
    // plus one.
    const int before = v->controller().lastRemoteNo();
    // Set before sending, so the fake browser submits and confirms when the post page reaches it.
    _browser.confirm = confirmed;

    v->header()->menuButton()->click();
    QCOMPARE(sheetTexts(shown<ActionSheet>()),
             (QStringList{QStringLiteral("書き込む"), QStringLiteral("コメントへジャンプ"),
                          QStringLiteral("コメントを絞り込む"), QStringLiteral("再読み込み"),
                          QStringLiteral("ブラウザで開く"), QStringLiteral("キャンセル")}));
    sheetButton(QStringLiteral("書き込む"))->click();
    CommentComposePage *page = nullptr;
    QTRY_VERIFY((page = shown<CommentComposePage>()));
    QCOMPARE(page->text(), QString());
    QVERIFY(!page->repliedBox());
    // Leading spaces and a trailing newline surround the body. The confirmed row later expects the
    // posted body to equal older.body exactly, so the padding is dropped on the way.
    typeText(page->field(), QStringLiteral("  ") + older.body + QStringLiteral("\n"));
    page->sendButton()->click();

    QTRY_VERIFY(_toasts.contains(toast));
    // Each send hands exactly one page to the file handler, whether or not it gets confirmed.
    QCOMPARE(_browser.opened.size(), 1);
    QVERIFY(!shown<CommentComposePage>());
    QVERIFY(v->controller().isClipped(older.no) == false);
    if (confirmed) {
        const int mine = v->controller().lastRemoteNo();
        QCOMPARE(mine, before + 1);
        QCOMPARE(v->controller().getCommentByNo(mine)->body, older.body);
        QCOMPARE(v->controller().getUserStatus(mine), CommentUserStatus::myComment);
        // Comments are numbered from 1, so once all are shown the count equals the new number; for
        // example, 31 for a post after 30. A missing page widget counts as 0.
        QTRY_COMPARE(v->pager().currentPageWidget() ? int(v->displayed().comments().size()) : 0, mine);
        QCOMPARE(api_service::getClippedComments().size(), 1);
    } else {
        QVERIFY(api_service::getClippedComments().isEmpty());
    }
    QVERIFY(!v->header()->composeButton()->isVisible()); // the hand-off deleted any draft
}

void TestTopicDetailCompose::keptDraftShowsTheComposeButton()
{
    TopicDetailView *v = openView();
    QVERIFY(v);
    QVERIFY(!v->header()->composeButton()->isVisible());
    // The topic's tile in a list follows the draft too.
    TopicTile::Inputs tileInputs;
    // A minimal topic record carrying only id, title and count. The tile built from it follows the
    // draft for the same id without being part of the view.
    tileInputs.topic = std::make_shared<Json>(Json{{"id", _topic}, {"title", "猫の話"}, {"comments", 30}});
    TopicTile listTile(tileInputs);
    QTRY_VERIFY(!listTile.state().hasDraft());
    v->actions().openComposer();
    CommentComposePage *page = nullptr;
    QTRY_VERIFY((page = shown<CommentComposePage>()));
    typeText(page->field(), QStringLiteral("あとで続きを書く"));
    // Going back with typed text raises an alert; "はい" keeps the text as a draft instead of
    // discarding it.
    page->navigationBar()->backButton()->click();
    QTRY_VERIFY(shown<AlertDialog>());
    sheetButton(QStringLiteral("はい"))->click();
    QTRY_VERIFY(!shown<CommentComposePage>());
    QTRY_VERIFY(v->header()->composeButton()->isVisible());
    QVERIFY(v->controller().hasDraft());
    QTRY_VERIFY(listTile.state().hasDraft());

    // The compose button reopens the composer with the kept text, and nothing is posted along the
    // way.
    v->header()->composeButton()->click();
    QTRY_VERIFY((page = shown<CommentComposePage>()));
    QCOMPARE(page->text(), QStringLiteral("あとで続きを書く"));
    QVERIFY(_browser.opened.isEmpty());
}

void TestTopicDetailCompose::composerHoldsTheShellsKeys()
{
    // A full shell with tabs, instead of the fixture's window, so the shell's own shortcuts are in
    // play.
    DesktopWindow window;
    auto *shell = new MacShell(buildAppTabs());
    reading::installOpeners(shell);
    window.installRoot(shell);
    window.resize(1200, 800);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    shell->openInNew(_topic, QStringLiteral("猫の話"), _board.commentTotal(_topic), QString());
    auto *pane = qobject_cast<TopicDetailView *>(shell->topicArea()->paneFor(_topic));
    QVERIFY(pane);
    QTRY_VERIFY(settled(pane));

    pane->actions().openComposer();
    CommentComposePage *page = nullptr;
    QTRY_VERIFY((page = shown<CommentComposePage>()));
    QTRY_COMPARE(QApplication::focusWidget(), page->field());
    typeText(page->field(), QStringLiteral("書きかけ"));
    // Escape and Ctrl+W go to the focused field one after the other. Each must raise the discard
    // alert while the tab stays, and Cancel must return to the composer.
    for (const auto &[key, mods] : {std::pair{Qt::Key_Escape, Qt::KeyboardModifiers()},
                                    std::pair{Qt::Key_W, Qt::KeyboardModifiers(Qt::ControlModifier)}}) {
        QTest::keyClick(QApplication::focusWidget(), key, mods);
        AlertDialog *alert = nullptr;
        QTRY_VERIFY((alert = shown<AlertDialog>()));
        QCOMPARE(shell->tabsController().count(), 1); // the tab underneath stays
        sheetButton(QStringLiteral("キャンセル"))->click();
        QTRY_VERIFY(!shown<AlertDialog>());
        QVERIFY(shown<CommentComposePage>());
    }
    // Quitting keeps the text as the topic's draft.
    page->saveDraftForQuit();
    QCOMPARE(CacheService::loadDraft(_topic), std::optional<QString>(QStringLiteral("書きかけ")));
    QCOMPARE(shell->tabsController().count(), 1);
}

void TestTopicDetailCompose::clipLabelSheetFollowsTheLabels()
{
    TopicDetailView *v = openView();
    QVERIFY(v);
    // Waits until no cancel entry is visible, because a sheet still on screen would take the right
    // click.
    const auto longPress = [v](int no) {
        // The previous sheet takes the press until it is gone.
        QTRY_VERIFY(!sheetButton(QStringLiteral("キャンセル")));
        QTest::mouseClick(v->pager().currentPageWidget()->tileForNo(no), Qt::RightButton, {}, QPoint(40, 10));
    };
    // Only 未分類 and 📝マイコメント: clipped at once under 0.
    longPress(2);
    sheetButton(QStringLiteral("クリップに登録する"))->click();
    QTRY_VERIFY(v->controller().isClipped(2));
    // With no label of the reader's, the clip goes straight in under label id 0 and no label sheet
    // appears.
    QCOMPARE(v->controller().clippedLabelIds().value(2), 0);
    QVERIFY(!sheetButton(QStringLiteral("未分類")));

    // With a label of the reader's, the label sheet asks.
    api_service::addClipLabel(QStringLiteral("あとで読む"));
    // Stays -1 if no label with that name is returned, which makes the later comparison fail.
    qint64 later = -1;
    for (const Json &l : api_service::getClipLabels())
        if (json::optString(l, "name") == QStringLiteral("あとで読む"))
            later = *json::optInt(l, "id");
    longPress(3);
    sheetButton(QStringLiteral("クリップに登録する"))->click();
    ActionSheet *labels = nullptr;
    QTRY_VERIFY((labels = shown<ActionSheet>()) && sheetButton(QStringLiteral("未分類")));
    QStringList titles;
    for (QLabel *l : labels->findChildren<QLabel *>())
        titles << l->text();
    QCOMPARE(titles, QStringList{QStringLiteral("ラベルを選択してクリップ")});
    QCOMPARE(sheetTexts(labels), (QStringList{QStringLiteral("未分類"), QStringLiteral("あとで読む"),
                                              QStringLiteral("キャンセル")}));
    sheetButton(QStringLiteral("あとで読む"))->click();
    QTRY_VERIFY(v->controller().isClipped(3));
    QCOMPARE(v->controller().clippedLabelIds().value(3), later);

    // An own comment's clip is removed like any other.
    v->controller().clipAsOwnComment(*v->controller().getCommentByNo(4), *v->controller().myCommentLabelId());
    longPress(4);
    sheetButton(QStringLiteral("クリップから削除する"))->click();
    QTRY_VERIFY(!v->controller().isClipped(4));
}

void TestTopicDetailCompose::hideOpensOnlyAWebReportForm_data()
{
    QTest::addColumn<QString>("reportForm");
    QTest::addColumn<bool>("opens");
    // %1 is filled with the board's web origin, so this row opens the board's own report page.
    QTest::newRow("web form") << QStringLiteral("%1/report") << true;
    QTest::newRow("script address") << QStringLiteral("javascript:alert(1)") << false;
}

void TestTopicDetailCompose::hideOpensOnlyAWebReportForm()
{
    QFETCH(QString, reportForm);
    QFETCH(bool, opens);
    // The shared config is put back before the final comparison. The expected URL is read from the
    // local copy.
    const BoardConfig saved = BoardConfig::shared();
    BoardConfig config = saved;
    // For example, "%1/report" becomes the web origin followed by "/report"; the script address is
    // used unchanged.
    config.reportFormUrl = reportForm.contains(QLatin1String("%1")) ? reportForm.arg(_board.webOrigin()) : reportForm;
    BoardConfig::setShared(config);
    TopicDetailView *v = openView();
    QVERIFY(v);
    QTest::mouseClick(v->pager().currentPageWidget()->tileForNo(6), Qt::RightButton, {}, QPoint(40, 10));
    sheetButton(QStringLiteral("通報して非表示にする"))->click();
    // The comment is hidden in both rows; only the opening of the form differs.
    QTRY_VERIFY(!v->pager().currentPageWidget()->tileForNo(6));
    BoardConfig::setShared(saved);
    QCOMPARE(_web.opened, opens ? QList<QUrl>{QUrl(config.reportFormUrl)} : QList<QUrl>{});
}

void TestTopicDetailCompose::jumpFromNowhereHasNoWayBack()
{
    // 150 comments without votes: any vote filter shows none of them.
    const qint64 topic = 515151;
    // 150 comments stored directly in the database, with no votes, so the positive filter matches
    // none of them.
    QList<CommentsCompanion> rows;
    for (int no = 1; no <= 150; ++no)
        rows.append(CommentsCompanion{.topicId = topic, .number = no, .body = QStringLiteral("コメント%1").arg(no),
                                      .name = QStringLiteral("匿名"), .postedAt = QStringLiteral("2025/01/10 21:00")});
    AppDatabase::shared().upsertComments(rows);
    _window = std::make_unique<ViewWindow>(topic, 150);
    TopicDetailView *v = _window->view;
    QTRY_VERIFY(settled(v));

    // Pages count from 0, so this is the second page.
    v->pager().goToPage(1);
    QTRY_COMPARE(v->pager().currentPage(), 1);
    QTRY_VERIFY(v->pager().commentInSight());
    // Jumping with comment visible on page 1 records that spot as the way back.
    v->commentReturn().goToAnchor(3); // from page 1: the way back leads there
    QTRY_COMPARE(v->pager().commentInSight().value_or(0), 3);
    QTRY_VERIFY(!v->commentReturn().restoring());
    v->setFilter(CommentFilterLevel::positive);
    // With nothing displayed, no comment is in sight, so the next jump has no place to return to.
    QTRY_VERIFY(v->displayed().comments().isEmpty());
    QVERIFY(!v->pager().commentInSight());
    v->commentReturn().goToAnchor(5); // from nowhere: no way back, not the earlier one
    // The jump puts the filter back to all before it lands.
    QTRY_COMPARE(v->filterLevel(), CommentFilterLevel::all);
    // The filter comes back first and shows page 1's top; the jump lands a moment later.
    QTRY_VERIFY(settled(v) && v->pager().commentInSight().value_or(0) == 5);
    const int shownNo = 5;
    // Pressing the notice's action after a jump made from nowhere must not return to the spot
    // recorded earlier from page 1. After the wait, the view is still on page 0 with comment 5 in
    // sight.
    NoticeBar::current(v)->actionButton()->click();
    QTest::qWait(300); // what a jump back would take
    QCOMPARE(v->pager().currentPage(), 0);
    QCOMPARE(v->pager().commentInSight().value_or(0), shownNo);
}

QTEST_MAIN(TestTopicDetailCompose)
#include "test_topicdetailcompose.moc"
