// The comment composer offscreen, with its drafts in a file cache in a
// temporary directory and the platform's opener replaced by a recorder:
// what the field starts with, what leaving keeps, and one hand-off per send.
#include "board/boardconfig.h"
#include "storage/cacheservice.h"
#include "ui/kit/alertdialog.h"
#include "ui/kit/apptoast.h"
#include "ui/kit/navigationbar.h"
#include "ui/kit/navigationstack.h"
#include "ui/reading/commentcomposepage.h"
#include "waitfor.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

constexpr qint64 kTopic = 31337;

// Topic id used throughout: drafts are saved and loaded under it, inputs() builds every page with
// it, and the send test expects it in the hand-off file name.
QPushButton *visibleButton(const QString &text)
{
    // Searches every widget in the application and returns the first visible push button whose
    // text matches exactly, or null. Callers that click the result check it first, as
    // draftOutcomes does for all three dialog buttons.
    for (QWidget *w : QApplication::allWidgets())
        if (auto *b = qobject_cast<QPushButton *>(w); b && b->text() == text && b->isVisible())
            return b;
    return nullptr;
}

AlertDialog *shownAlert()
{
    // A visible alert that has not been dismissed counts as shown. Null means no dialog is up, so
    // after an answer the tests poll this until it returns null rather than checking once.
    for (QWidget *w : QApplication::allWidgets())
        if (auto *a = qobject_cast<AlertDialog *>(w); a && a->isVisible() && !a->isDismissed())
            return a;
    return nullptr;
}

// Types like a user: line by line, Return between lines.
void typeText(QWidget *field, const QString &text)
{
    // Splitting keeps empty pieces, so "\nそれな  " gives "" and "それな  ". A Return goes before the
    // second piece, and leading newlines and trailing spaces are really typed.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0)
            QTest::keyClick(field, Qt::Key_Return);
        // One key event per character, with the character as the event text, so kana and kanji
        // reach the field.
        for (const QChar c : lines[i]) // keyClicks takes Latin-1 only
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

Comment replied()
{
    Comment c;
    c.no = 5;
    c.name = QStringLiteral("匿名");
    c.postedAt = QStringLiteral("2025/01/10 21:15");
    // The body has surrounding newlines and spaces; showsTopicAndRepliedComment expects the box to
    // show it trimmed, with the inner newline kept.
    c.body = QStringLiteral("\n  猫を飼い始めました。\n毎朝五時に起こされます。  \n");
    return c;
}

// A window whose navigation stack holds a plain root page and, pushed on it, the composer.
struct ComposeWindow {
    QWidget window;
    NavigationStack *stack = nullptr;
    // QPointer turns null once the page is destroyed, which is how the tests see that a leaving
    // page is gone.
    QPointer<CommentComposePage> page;
    // Set when the page has left; shared, as the stack answers its waiter
    // after the window is gone too.
    std::shared_ptr<std::optional<QVariant>> left = std::make_shared<std::optional<QVariant>>();
    // Each URL the page asked to open, in order; one entry per hand-off.
    QList<QUrl> opened;
    // Read when the page calls open, so setting it after construction still makes the next open
    // fail.
    bool openAnswer = true;

    explicit ComposeWindow(const CommentComposeInputs &inputs)
    {
        auto *l = new QVBoxLayout(&window);
        l->setContentsMargins(0, 0, 0, 0);
        stack = new NavigationStack(&window);
        l->addWidget(stack);
        // The plain root page lies under the composer, so the stack has a page to return to when
        // the composer leaves.
        stack->setRootPage(new QWidget);
        window.resize(520, 640);
        window.show();
        // Shortcuts (Escape, Command+W) act only in the active window.
        window.activateWindow();
        // The window must be active before the page is built, so its focus and shortcuts can be
        // checked.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        CommentComposePage::Options options;
        // The recorder captures this, so the ComposeWindow must stay alive and in place while the
        // page can still send.
        options.open = [this](const QUrl &url) {
            opened << url;
            return openAnswer;
        };
        page = new CommentComposePage(inputs, options);
        // The task is started here and not awaited. When the page leaves, run stores what it gave
        // back: a string after a send, an invalid variant otherwise.
        run(stack->pushAndWait(page), left);
    }
    // The shared pointer is taken by value, so the coroutine keeps the slot alive even after the
    // ComposeWindow is gone.
    static QCoro::Task<> run(QCoro::Task<QVariant> task, std::shared_ptr<std::optional<QVariant>> into)
    {
        *into = co_await std::move(task);
    }
    // Empty while the page is still on the stack.
    const std::optional<QVariant> &result() const { return *left; }
};

// Without an initial text, the field's start is left to the page and any stored draft; reply adds
// the comment from replied().
CommentComposeInputs inputs(std::optional<QString> initial = std::nullopt, bool reply = false)
{
    CommentComposeInputs in;
    in.topicId = kTopic;
    in.topicTitle = QStringLiteral("猫の話");
    in.initialText = std::move(initial);
    if (reply)
        in.repliedComment = replied();
    return in;
}

} // namespace

class TestComposePage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void draftOutcomes_data();
    void draftOutcomes();
    void showsTopicAndRepliedComment();
    void sendHandsOffOnceAndClosesWithTheText();
    void failedOpenKeepsPageTextAndDraft();
    void quittingKeepsTheTextAsDraft();
    void draftTheProfileRefusesIsSaidAndKeepsTheText();
    void sentButTheDraftStaysIsSaid();

private:
    // One temporary directory for the whole run: TMPDIR points into it, and each round's cache
    // gets its own folder in it.
    QTemporaryDir _dir;
    // Counts init calls. Qt Test calls init before each function and each data row, so every row
    // starts with an empty cache.
    int _round = 0;
};

void TestComposePage::initTestCase()
{
    QVERIFY(_dir.isValid());
    // Set before any page exists, so temporary files made through TMPDIR land under _dir.
    qputenv("TMPDIR", _dir.filePath(QStringLiteral("tmp")).toUtf8());
    QVERIFY(QDir().mkpath(_dir.filePath(QStringLiteral("tmp"))));
    BoardConfig config = BoardConfig::defaults();
    config.webOrigin = QStringLiteral("https://board.example");
    BoardConfig::setShared(config);
}

void TestComposePage::init()
{
    // Reset before initializing the next folder (cache1, cache2, …), so no draft from an earlier
    // row is seen.
    CacheService::reset();
    CacheService::initialize(_dir.filePath(QStringLiteral("cache%1").arg(++_round)));
}

void TestComposePage::cleanupTestCase()
{
    CacheService::reset();
}

void TestComposePage::draftOutcomes_data()
{
    QTest::addColumn<std::optional<QString>>("initial");
    QTest::addColumn<std::optional<QString>>("draft");
    QTest::addColumn<QString>("shown");   // what the field starts with
    QTest::addColumn<QString>("typed");   // added at the end
    QTest::addColumn<QString>("leaveBy"); // "back", "escape" or "ctrl+w"
    QTest::addColumn<QString>("answer");  // the dialog's button; "" when no dialog may show; "dismiss" for Escape
    QTest::addColumn<bool>("closed");
    QTest::addColumn<std::optional<QString>>("draftAfter");

    const std::optional<QString> none;
    const auto s = [](const QString &t) { return std::optional<QString>(t); };
    const QString old = QStringLiteral("古い下書き");
    // The initial ">>5" is shown instead of the stored draft. Typing gives ">>5\nそれな  ", and はい
    // stores it trimmed as ">>5\nそれな", replacing the old draft.
    QTest::newRow("reply over a draft, はい overwrites it")
        << s(QStringLiteral(">>5")) << s(old) << QStringLiteral(">>5") << QStringLiteral("\nそれな  ") << "back"
        << QStringLiteral("はい") << true << s(QStringLiteral(">>5\nそれな"));
    // Nothing is typed, and いいえ deletes the stored draft, so none is left.
    QTest::newRow("draft shown, いいえ deletes it")
        << none << s(old) << old << QString() << "escape" << QStringLiteral("いいえ") << true << none;
    // Refusing to leave keeps both the typed text on the page and the old draft in the cache.
    QTest::newRow("キャンセル stays with the text")
        << none << s(old) << old << QStringLiteral("追記") << "ctrl+w" << QStringLiteral("キャンセル") << false << s(old);
    QTest::newRow("Escape on the dialog stays")
        << none << s(old) << old << QStringLiteral("追記") << "back" << QStringLiteral("dismiss") << false << s(old);
    // A stored empty draft fills the field with nothing, so the placeholder shows and no question
    // is asked.
    QTest::newRow("empty draft shows the placeholder, leaves without asking")
        << none << s(QString()) << QString() << QString() << "back" << QString() << true << s(QString());
    // An empty initial text does not hide the stored draft: the field starts with it. The blank
    // text that follows is set in draftOutcomes by this row's tag.
    QTest::newRow("only spaces and newlines leave without asking, older draft kept")
        << s(QStringLiteral("")) << s(old) << old << QString() << "escape" << QString() << true << s(old);
    // Typed "  新しい話\n" is stored trimmed as "新しい話".
    QTest::newRow("nothing stored, はい keeps the new text")
        << none << none << QString() << QStringLiteral("  新しい話\n") << "back" << QStringLiteral("はい") << true
        << s(QStringLiteral("新しい話"));
}

void TestComposePage::draftOutcomes()
{
    QFETCH(std::optional<QString>, initial);
    QFETCH(std::optional<QString>, draft);
    QFETCH(QString, shown);
    QFETCH(QString, typed);
    QFETCH(QString, leaveBy);
    QFETCH(QString, answer);
    QFETCH(bool, closed);
    QFETCH(std::optional<QString>, draftAfter);

    // Saved before the window is built, so the page finds it as it opens.
    if (draft)
        CacheService::saveDraft(kTopic, *draft);
    ComposeWindow w(inputs(initial));
    QCOMPARE(w.page->text(), shown);
    QCOMPARE(w.page->field()->placeholderText(), QStringLiteral("コメントを書く"));
    // focusWidget is set even when the window is not active, so the check holds offscreen.
    QCOMPARE(w.window.focusWidget(), w.page->field()); // the window may be inactive offscreen
    // The blank text is set directly rather than typed; the row's typed column is empty.
    if (QTest::currentDataTag() == QByteArray("only spaces and newlines leave without asking, older draft kept"))
        w.page->field()->setPlainText(QStringLiteral("  \n \n"));
    else
        typeText(w.page->field(), typed);
    // Taken after typing, so rows that stay compare against the edited text, not the start text.
    const QString before = w.page->text();

    if (leaveBy == QLatin1String("back"))
        w.page->navigationBar()->backButton()->click();
    else if (leaveBy == QLatin1String("escape"))
        QTest::keyClick(w.page->field(), Qt::Key_Escape);
    else
        QTest::keyClick(w.page->field(), Qt::Key_W, Qt::ControlModifier);

    // With no answer, the dialog must be absent right after the leave action.
    if (answer.isEmpty()) {
        QVERIFY(!shownAlert());
    } else {
        AlertDialog *alert = shownAlert();
        QVERIFY(alert);
        QVERIFY(visibleButton(QStringLiteral("はい")) && visibleButton(QStringLiteral("いいえ"))
                && visibleButton(QStringLiteral("キャンセル")));
        if (answer == QLatin1String("dismiss"))
            QTest::keyClick(alert, Qt::Key_Escape);
        else
            visibleButton(answer)->click();
        QTRY_VERIFY(!shownAlert());
    }
    if (closed) {
        // The waiter is filled first; the page itself is deleted later, so its absence is polled.
        QTRY_VERIFY(w.result().has_value());
        QVERIFY(!w.result()->isValid()); // leaving gives no text back
        QTRY_VERIFY(!w.page);
    } else {
        // One event pass lets any pending pop happen before the page is checked as still current.
        QCoreApplication::processEvents();
        QVERIFY(w.page && w.stack->currentPage() == w.page);
        QCOMPARE(w.page->text(), before);
    }
    // Every row checks the stored draft, and no row may open anything.
    QCOMPARE(CacheService::loadDraft(kTopic), draftAfter);
    QVERIFY(w.opened.isEmpty());
}

void TestComposePage::showsTopicAndRepliedComment()
{
    ComposeWindow reply(inputs(QStringLiteral(">>5"), true));
    QCOMPARE(reply.page->navigationBar()->title(), QStringLiteral("コメント入力"));
    QCOMPARE(reply.page->navigationBar()->backButton()->text(), QStringLiteral("戻る"));
    QCOMPARE(reply.page->headerLabel()->text(), QStringLiteral("「猫の話」に投稿"));
    QVERIFY(reply.page->repliedBox() && reply.page->repliedBox()->isVisible());
    QStringList texts;
    // The labels are compared as an ordered list, so the header line must come before the body
    // among the box's children.
    for (QLabel *l : reply.page->repliedBox()->findChildren<QLabel *>())
        texts << l->text();
    QCOMPARE(texts, (QStringList{QStringLiteral("No.5  匿名  2025/01/10 21:15"),
                                 QStringLiteral("猫を飼い始めました。\n毎朝五時に起こされます。")}));

    CommentComposeInputs longTitle = inputs();
    longTitle.topicTitle = QString(200, QChar(0x732B)); // 猫 × 200
    ComposeWindow fresh(longTitle);
    QVERIFY(!fresh.page->repliedBox());
    const QString header = fresh.page->headerLabel()->text();
    QVERIFY(header.endsWith(QStringLiteral("…")));
    // At most two lines plus 4 pixels of slack; polled because the label's height settles only
    // after layout.
    QTRY_VERIFY(fresh.page->headerLabel()->height() <= 2 * fresh.page->headerLabel()->fontMetrics().lineSpacing() + 4);
}

void TestComposePage::sendHandsOffOnceAndClosesWithTheText()
{
    // A stored draft, so the test can see that the send deletes it.
    CacheService::saveDraft(kTopic, QStringLiteral("古い下書き"));
    ComposeWindow w(inputs(QStringLiteral(">>5"), true));
    typeText(w.page->field(), QStringLiteral("\n返信です  "));
    w.page->sendButton()->click();
    // The sending state is already set when click returns.
    QVERIFY(w.page->isSending());
    // A direct call stands in for a second press during the first send; opened must still hold a
    // single URL.
    w.page->_goToConfirm(); // a second press while the first runs
    QTRY_VERIFY(w.result().has_value());
    // ">>5" plus typed "\n返信です  " is handed back trimmed.
    QCOMPARE(w.result()->toString(), QStringLiteral(">>5\n返信です"));
    QCOMPARE(w.opened.size(), 1);
    QVERIFY(w.opened.first().isLocalFile());
    QVERIFY(QFileInfo(w.opened.first().toLocalFile()).fileName().startsWith(QStringLiteral("pm_post_31337_")));
    QVERIFY(!CacheService::hasDraft(kTopic));
}

void TestComposePage::failedOpenKeepsPageTextAndDraft()
{
    CacheService::saveDraft(kTopic, QStringLiteral("下書き"));
    ComposeWindow w(inputs());
    // Set after construction; the recorder reads it at call time.
    w.openAnswer = false;
    w.page->sendButton()->click();
    QTRY_VERIFY(!w.page->isSending());
    QCOMPARE(w.opened.size(), 1);
    QVERIFY(w.page->sendButton()->isVisible() && w.page->sendButton()->isEnabled());
    QCOMPARE(w.page->text(), QStringLiteral("下書き"));
    QCOMPARE(CacheService::loadDraft(kTopic), std::optional<QString>(QStringLiteral("下書き")));
    // The optional is still empty because the page has not left.
    QVERIFY(!w.result());

    // An empty field sends nothing.
    w.page->field()->setPlainText(QStringLiteral("   "));
    w.page->sendButton()->click();
    // A blank field neither enters the sending state nor calls open.
    QVERIFY(!w.page->isSending());
    QCOMPARE(w.opened.size(), 1);
}

void TestComposePage::quittingKeepsTheTextAsDraft()
{
    ComposeWindow w(inputs());
    typeText(w.page->field(), QStringLiteral(" 書きかけ "));
    // The typed " 書きかけ " is stored trimmed.
    w.page->saveDraftForQuit();
    QCOMPARE(CacheService::loadDraft(kTopic), std::optional<QString>(QStringLiteral("書きかけ")));

    // Once sent, a quit keeps nothing: the draft was deleted by the hand-off.
    w.page->sendButton()->click();
    QTRY_VERIFY(w.result().has_value());
    // The page may already be deleted after leaving; QPointer guards the call.
    if (w.page)
        w.page->saveDraftForQuit();
    QVERIFY(!CacheService::hasDraft(kTopic));
}

// A draft the profile refuses (a full disk, a read-only profile; here a
// directory where its file goes): はい keeps the page and the text and says
// so; いいえ leaves, saying that the older draft stayed.
void TestComposePage::draftTheProfileRefusesIsSaidAndKeepsTheText()
{
    // A directory with a child at the draft file's path stops the cache from writing or deleting
    // that file.
    QVERIFY(QDir().mkpath(CacheService::directory() + QLatin1Char('/') + CacheService::draftKey(kTopic)
                          + QStringLiteral(".json/blocked")));
    QSignalSpy toasts(&AppToast::instance(), &AppToast::toastShown);
    // Each notice goes at once, so that the second is not taken for the first.
    const auto shown = AppToast::instance().duration();
    AppToast::instance().setDuration(std::chrono::milliseconds(1));
    // The guard restores the toast duration even when a failed check returns early.
    const auto restore = qScopeGuard([shown] { AppToast::instance().setDuration(shown); });
    ComposeWindow w(inputs());
    typeText(w.page->field(), QStringLiteral("消したくない文"));
    w.page->navigationBar()->backButton()->click();
    QVERIFY(shownAlert());
    visibleButton(QStringLiteral("はい"))->click();
    // With はい, the failed save raises one notice and the page stays.
    QTRY_COMPARE(toasts.size(), 1);
    QCOMPARE(toasts.first().first().toString(), QStringLiteral("保存に失敗しました"));
    QTRY_VERIFY(!shownAlert());
    QVERIFY(w.page && w.stack->currentPage() == w.page);
    QCOMPARE(w.page->text(), QStringLiteral("消したくない文"));
    QVERIFY(!w.result().has_value());

    w.page->navigationBar()->backButton()->click();
    QVERIFY(shownAlert());
    // With いいえ, deleting the old draft fails too: the page leaves, and a second notice follows.
    visibleButton(QStringLiteral("いいえ"))->click();
    QTRY_VERIFY(w.result().has_value());
    QTRY_COMPARE(toasts.size(), 2);
    QCOMPARE(toasts.last().first().toString(), QStringLiteral("保存に失敗しました"));
}

// Sent to the board's form, but the older draft cannot be deleted (here a
// directory where its file is): the page closes with the text handed off,
// and the reader is told, since that draft would come back in the next reply.
void TestComposePage::sentButTheDraftStaysIsSaid()
{
    // Same blocked path: the send still hands off, but the old draft cannot be deleted.
    QVERIFY(QDir().mkpath(CacheService::directory() + QLatin1Char('/') + CacheService::draftKey(kTopic)
                          + QStringLiteral(".json/blocked")));
    QSignalSpy toasts(&AppToast::instance(), &AppToast::toastShown);
    ComposeWindow w(inputs());
    typeText(w.page->field(), QStringLiteral("送る文"));
    w.page->sendButton()->click();
    QTRY_VERIFY(w.result().has_value());
    QCOMPARE(w.result()->toString(), QStringLiteral("送る文"));
    QCOMPARE(w.opened.size(), 1);
    QTRY_COMPARE(toasts.size(), 1);
    QCOMPARE(toasts.first().first().toString(), QStringLiteral("保存に失敗しました"));
}

// Builds the application object and runs each private slot in declaration order.
QTEST_MAIN(TestComposePage)
#include "test_composepage.moc"
