/*
 * Tests the kit's modal pages, ActionSheet, AlertDialog, PopoverPage and BottomSheet, presented
 * over a KitWindow's navigation stack. They check when actions run relative to closing, each way a
 * page closes (buttons, backdrop, Escape, stack pop, drag), keyboard focus and arrow navigation,
 * text-field handling, and a rendered screenshot. An open modal page counts as a stack entry, so
 * canGoBack shows whether one is still open, and ModalPage::dismissed spies count closings. Keys
 * and clicks go through the window handle or the focus widget, so shortcuts, focus chains and
 * hit-testing take part.
 */
#include "test_kit_helpers.h"
#include "ui/kit/actionsheet.h"
#include "ui/kit/alertdialog.h"
#include "ui/kit/apptoast.h"
#include "ui/kit/appspinner.h"
#include "ui/kit/bottomsheet.h"
#include "ui/kit/colors.h"
#include "ui/kit/popoverpage.h"
#include "ui/kit/toastview.h"

#include <QApplication>
#include <QCoroSignal>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QShortcut>

class TestKitSheets : public QObject {
    Q_OBJECT

private slots:
    void actionSheetClosesBeforeItsActionRuns();
    void longActionSheetScrollsInsideTheWindow();
    void actionSheetClosesWithoutActing_data();
    void actionSheetClosesWithoutActing();
    void plainKeysGoToTheSheetNotTheWindowShortcuts();
    void actionSheetIsAMenuFromTheKeyboard();
    void alertButtonsAreReachedByTheArrows();
    void alertPassesTheFieldTextToItsButton_data();
    void alertPassesTheFieldTextToItsButton();
    void alertFieldIsFocusedAndTabStaysInside();
    void multiLineAlertKeepsTheTextAsTyped();
    void popoverClosesOnOutsideClickOnly();
    void bottomSheetTakesItsShareOfTheHeightAndDrags();
    void rendersToastSheetAndSpinner();
};

void TestKitSheets::actionSheetClosesBeforeItsActionRuns()
{
    KitWindow w;
    QVERIFY(w.ready());
    QPointer<ActionSheet> sheet = new ActionSheet(QStringLiteral("ラベルを選択してクリップ"));
    // ranWhileOpen starts true and is overwritten inside the action. It ends false only if the
    // sheet was already hidden and off the stack when the action ran.
    bool ranWhileOpen = true;
    QStringList ran;
    sheet->addAction(QStringLiteral("未分類"), [&] {
        // sheet is a QPointer, so the expression is false if the sheet has already been destroyed.
        ranWhileOpen = sheet && (sheet->isVisible() || w.stack->contains(sheet));
        ran << QStringLiteral("未分類");
    });
    sheet->addAction(QStringLiteral("通報して非表示にする"), [&] { ran << QStringLiteral("report"); },
        ActionStyle::Destructive);
    sheet->setCancelAction(QStringLiteral("キャンセル"), ActionStyle::Destructive);
    sheet->present(w.root);
    QVERIFY(sheet->isVisible());
    QVERIFY(w.stack->canGoBack());

    QPushButton *button = visibleButton(&w.window, QStringLiteral("未分類"));
    QVERIFY(button);
    clickOn(button);
    QCOMPARE(ran, QStringList{QStringLiteral("未分類")});
    QVERIFY(!ranWhileOpen);
    QVERIFY(!w.stack->canGoBack());
    // The closed sheet is expected to be destroyed, possibly later through the event loop, hence
    // QTRY_.
    QTRY_VERIFY(!sheet);
}

void TestKitSheets::longActionSheetScrollsInsideTheWindow()
{
    // Thirty rows do not fit in a 400-point window. The cancel button must still lie wholly inside
    // the window.
    KitWindow w(QSize(600, 400));
    QVERIFY(w.ready());
    auto *sheet = new ActionSheet(QStringLiteral("ラベルを選択してクリップ"));
    QString chosen;
    for (int i = 1; i <= 30; ++i) {
        const QString name = QStringLiteral("ラベル%1").arg(i);
        // name is captured by value, so each action reports its own label.
        sheet->addAction(name, [&chosen, name] { chosen = name; });
    }
    sheet->setCancelAction(QStringLiteral("キャンセル"), ActionStyle::Destructive);
    sheet->present(w.root);
    QPushButton *cancel = visibleButton(&w.window, QStringLiteral("キャンセル"));
    QVERIFY(cancel);
    const QRect cancelRect(cancel->mapTo(&w.window, QPoint(0, 0)), cancel->size());
    QVERIFY(w.window.rect().contains(cancelRect));

    QPushButton *last = visibleButton(&w.window, QStringLiteral("ラベル30"));
    QVERIFY(last);
    // The reader scrolls to it; then it is whole and clickable inside the window.
    if (auto *scroll = sheet->findChild<QScrollArea *>())
        scroll->ensureWidgetVisible(last);
    const QRect lastRect(last->mapTo(&w.window, QPoint(0, 0)), last->size());
    QVERIFY(w.window.rect().contains(lastRect));
    // visibleRegion confirms that the button's centre is not clipped away by the scroll viewport.
    QVERIFY(last->visibleRegion().contains(last->rect().center()));
    QCOMPARE(last->height(), 44);
    clickOn(last);
    QCOMPARE(chosen, QStringLiteral("ラベル30"));
}

void TestKitSheets::actionSheetClosesWithoutActing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("cancel button") << QStringLiteral("cancel");
    QTest::newRow("backdrop click") << QStringLiteral("backdrop");
    QTest::newRow("escape key") << QStringLiteral("escape");
    QTest::newRow("back command of the stack") << QStringLiteral("pop");
}

// Each row closes the sheet a different way. In every case dismissed fires exactly once, the
// action never runs and the stack returns to its root.
void TestKitSheets::actionSheetClosesWithoutActing()
{
    QFETCH(QString, how);
    KitWindow w;
    QVERIFY(w.ready());
    auto *sheet = new ActionSheet;
    int ran = 0;
    sheet->addAction(QStringLiteral("書き込む"), [&] { ++ran; });
    sheet->setCancelAction(QStringLiteral("キャンセル"), ActionStyle::Destructive);
    QSignalSpy closed(sheet, &ModalPage::dismissed);
    sheet->present(w.root);
    if (how == QLatin1String("cancel"))
        clickOn(visibleButton(&w.window, QStringLiteral("キャンセル")));
    else if (how == QLatin1String("backdrop"))
        clickWindowAt(w.window, QPoint(400, 20));
    else if (how == QLatin1String("pop"))
        w.stack->pop();
    else
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : sheet, Qt::Key_Escape);
    QCOMPARE(closed.count(), 1);
    QCOMPARE(ran, 0);
    QVERIFY(!w.stack->canGoBack());
}

void TestKitSheets::plainKeysGoToTheSheetNotTheWindowShortcuts()
{
    KitWindow w;
    QVERIFY(w.ready());
    // The shortcuts use Qt's default window context, which fires only while the window is active.
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    int escapes = 0;
    int closeTabs = 0;
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), &w.window);
    connect(escape, &QShortcut::activated, [&] { ++escapes; });
    auto *closeTab = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), &w.window);
    connect(closeTab, &QShortcut::activated, [&] { ++closeTabs; });
    QTest::keyClick(w.window.windowHandle(), Qt::Key_Escape);
    QCOMPARE(escapes, 1); // the window's binding works while nothing is open

    auto *sheet = new ActionSheet;
    sheet->addAction(QStringLiteral("再読み込み"), {});
    QSignalSpy closed(sheet, &ModalPage::dismissed);
    sheet->present(w.root);
    // While the sheet is open, Ctrl+W still reaches the window shortcut. Escape is taken by the
    // sheet and closes it, so escapes stays at 1.
    QTest::keyClick(w.window.windowHandle(), Qt::Key_W, Qt::ControlModifier);
    QCOMPARE(closeTabs, 1); // command combinations still reach the window
    QCOMPARE(closed.count(), 0);
    QTest::keyClick(w.window.windowHandle(), Qt::Key_Escape);
    QCOMPARE(escapes, 1);
    QCOMPARE(closed.count(), 1);
}

// Down and Up walk the buttons round (cancel last), the focused one wears
// the ring, Return presses it.
void TestKitSheets::actionSheetIsAMenuFromTheKeyboard()
{
    KitWindow w;
    QVERIFY(w.ready());
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    auto *sheet = new ActionSheet(QStringLiteral("No.2"));
    QStringList ran;
    for (const char *name : {"返信", "本文をコピー", "リンクをコピー"}) {
        const QString text = QString::fromUtf8(name);
        sheet->addAction(text, [&ran, text] { ran << text; });
    }
    sheet->setCancelAction(QStringLiteral("キャンセル"), ActionStyle::Destructive);
    sheet->present(w.root);
    // press sends each key to whichever widget holds focus at that moment, so the keys follow
    // focus as it moves.
    auto press = [](Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); };
    auto focusedText = [] {
        auto *b = qobject_cast<QPushButton *>(QApplication::focusWidget());
        return b ? b->text() : QString();
    };
    // QTRY_ is used because the presented sheet may take focus only after the event loop runs.
    QTRY_VERIFY(QApplication::focusWidget());
    press(Qt::Key_Up); // from the sheet: the last button
    QCOMPARE(focusedText(), QStringLiteral("キャンセル"));
    press(Qt::Key_Down); // round to the first
    QCOMPARE(focusedText(), QStringLiteral("返信"));
    press(Qt::Key_Down);
    QCOMPARE(focusedText(), QStringLiteral("本文をコピー"));
    // The ring: blue where the unfocused button has none.
    auto *copy = qobject_cast<QPushButton *>(QApplication::focusWidget());
    auto *link = visibleButton(&w.window, QStringLiteral("リンクをコピー"));
    const QImage focused = copy->grab().toImage();
    const QImage plain = link->grab().toImage();
    // The point lies 2 pixels below the button's top edge, where the ring is drawn. Blue exceeding
    // red by more than 60 marks the ring.
    const QPoint edge(copy->width() / 2, 2);
    QCOMPARE(focused.pixelColor(edge).blue() > focused.pixelColor(edge).red() + 60, true);
    QCOMPARE(plain.pixelColor(edge).blue() > plain.pixelColor(edge).red() + 60, false);
    // Return runs only the focused action, and the sheet then leaves the stack.
    press(Qt::Key_Return);
    QCOMPARE(ran, QStringList{QStringLiteral("本文をコピー")});
    QVERIFY(!w.stack->canGoBack());
}

// The draft question after Escape in the composer: Down from the alert
// reaches its buttons, Return presses the one reached.
void TestKitSheets::alertButtonsAreReachedByTheArrows()
{
    KitWindow w;
    QVERIFY(w.ready());
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    QStringList ran;
    auto *alert = new AlertDialog(QStringLiteral("下書きに保存しますか？"));
    // The buttons come in this order: はい, いいえ, キャンセル.
    for (auto [name, style] : {std::pair{"はい", ActionStyle::Default}, std::pair{"いいえ", ActionStyle::Destructive},
             std::pair{"キャンセル", ActionStyle::Normal}}) {
        const QString text = QString::fromUtf8(name);
        alert->addAction(text, style, [&ran, text](const QString &) { ran << text; });
    }
    alert->present(w.root);
    auto press = [](Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); };
    auto focusedText = [] {
        auto *b = qobject_cast<QPushButton *>(QApplication::focusWidget());
        return b ? b->text() : QString();
    };
    QTRY_VERIFY(QApplication::focusWidget());
    press(Qt::Key_Down);
    QCOMPARE(focusedText(), QStringLiteral("はい"));
    press(Qt::Key_Down);
    QCOMPARE(focusedText(), QStringLiteral("いいえ"));
    press(Qt::Key_Up);
    press(Qt::Key_Up); // round to the last
    QCOMPARE(focusedText(), QStringLiteral("キャンセル"));
    // Down from the last button wraps to はい, and Right then moves forward to いいえ like Down does,
    // so Return presses いいえ.
    press(Qt::Key_Down);
    press(Qt::Key_Right);
    press(Qt::Key_Return);
    QCOMPARE(ran, QStringList{QStringLiteral("いいえ")});
}

void TestKitSheets::alertPassesTheFieldTextToItsButton_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("byReturn");
    QTest::addColumn<bool>("stillOpen");
    QTest::addColumn<QString>("received");
    // Columns: the text typed, whether Return submits instead of a click, whether the alert stays
    // open, and what 追加 receives. The first row shows that accepted text is passed on untrimmed.
    QTest::newRow("name") << QStringLiteral(" 新しいラベル ") << false << false << QStringLiteral(" 新しいラベル ");
    QTest::newRow("name by return") << QStringLiteral("趣味") << true << false << QStringLiteral("趣味");
    QTest::newRow("blank refused") << QStringLiteral("   ") << false << true << QString();
    QTest::newRow("blank refused by return") << QString() << true << true << QString();
}

void TestKitSheets::alertPassesTheFieldTextToItsButton()
{
    QFETCH(QString, typed);
    QFETCH(bool, byReturn);
    QFETCH(bool, stillOpen);
    QFETCH(QString, received);
    KitWindow w;
    QVERIFY(w.ready());
    auto *alert = new AlertDialog(QStringLiteral("ラベルを追加"));
    QSignalSpy closed(alert, &ModalPage::dismissed);
    alert->setTextField(QString(), QStringLiteral("ラベル名"));
    int cancelled = 0;
    QString got;
    alert->addAction(QStringLiteral("キャンセル"), ActionStyle::Destructive, [&](const QString &) { ++cancelled; });
    // The fourth argument is a validator that trims before testing for emptiness. When it returns
    // false the action does not run and the alert stays open.
    alert->addAction(
        QStringLiteral("追加"), ActionStyle::Default, [&](const QString &text) { got = text; },
        [](const QString &text) { return !text.trimmed().isEmpty(); });
    alert->present(w.root);

    auto *field = qobject_cast<QLineEdit *>(alert->textField());
    QVERIFY(field);
    QCOMPARE(field->placeholderText(), QStringLiteral("ラベル名"));
    typeText(field, typed);
    if (byReturn)
        QTest::keyClick(field, Qt::Key_Return);
    else
        clickOn(visibleButton(&w.window, QStringLiteral("追加")));
    QCOMPARE(got, received);
    QCOMPARE(closed.count(), stillOpen ? 0 : 1);
    QCOMPARE(w.stack->canGoBack(), stillOpen);
    QCOMPARE(cancelled, 0);
    // A refused alert must still close through its cancel action, which runs exactly once.
    if (stillOpen) {
        clickOn(visibleButton(&w.window, QStringLiteral("キャンセル")));
        QCOMPARE(cancelled, 1);
        QVERIFY(!w.stack->canGoBack());
    }
}

void TestKitSheets::alertFieldIsFocusedAndTabStaysInside()
{
    KitWindow w;
    QVERIFY(w.ready());
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    auto *under = new QLineEdit;
    w.stack->push(under);
    under->setFocus();
    auto *alert = new AlertDialog(QStringLiteral("コメントへジャンプ"));
    // Number selects the field kind. The placeholder is only hint text.
    alert->setTextField(QString(), QStringLiteral("コメントNo (例: 100)"), AlertDialog::FieldKind::Number);
    alert->addAction(QStringLiteral("キャンセル"));
    alert->addAction(QStringLiteral("ジャンプ"), ActionStyle::Default);
    QSignalSpy closed(alert, &ModalPage::dismissed);
    // The alert is presented from the focused line edit, and focus is expected to return there
    // when it closes.
    alert->present(under);
    QCOMPARE(QApplication::focusWidget(), alert->textField());
    // Four Tabs are more than the alert's field and two buttons, so focus must wrap within the
    // alert rather than escape it.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(alert->isAncestorOf(QApplication::focusWidget()));
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(closed.count(), 1);
    QCOMPARE(QApplication::focusWidget(), under); // focus returns to the page below
}

void TestKitSheets::multiLineAlertKeepsTheTextAsTyped()
{
    KitWindow w;
    QVERIFY(w.ready());
    auto *alert = new AlertDialog(QStringLiteral("メモ"));
    alert->setTextField(QStringLiteral("前の"), QStringLiteral("メモを入力..."), AlertDialog::FieldKind::MultiLine);
    QString saved;
    alert->addAction(QStringLiteral("キャンセル"), ActionStyle::Destructive);
    alert->addAction(QStringLiteral("保存"), ActionStyle::Default, [&](const QString &text) { saved = text; });
    alert->present(w.root);
    auto *field = qobject_cast<QPlainTextEdit *>(alert->textField());
    QVERIFY(field);
    // This moves the cursor past the preset text 前の, so typing appends to it.
    field->moveCursor(QTextCursor::End);
    typeText(field, QStringLiteral("メモ "));
    // In the multi-line field Return inserts a newline, so the saved text becomes 前のメモ followed by
    // a space, a newline, then 二行目.
    QTest::keyClick(field, Qt::Key_Return); // a new line, not the save button
    typeText(field, QStringLiteral("二行目"));
    QVERIFY(!alert->isDismissed());
    clickOn(visibleButton(&w.window, QStringLiteral("保存")));
    QCOMPARE(saved, QStringLiteral("前のメモ \n二行目"));
}

void TestKitSheets::popoverClosesOnOutsideClickOnly()
{
    KitWindow w;
    QVERIFY(w.ready());
    auto *under = new QPushButton(QStringLiteral("under"));
    int underClicks = 0;
    connect(under, &QPushButton::clicked, [&] { ++underClicks; });
    w.stack->push(under);

    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    auto *inside = new QPushButton(QStringLiteral("クリップ"), content);
    layout->addWidget(inside);
    layout->addStretch();
    int insideClicks = 0;
    connect(inside, &QPushButton::clicked, [&] { ++insideClicks; });
    auto *popover = new PopoverPage(content);
    // The panel covers x 300..659 and y 100..499 in window coordinates.
    popover->setPanelGeometry(QRect(300, 100, 360, 400));
    QSignalSpy closed(popover, &ModalPage::dismissed);
    popover->present(under);
    // The content ends up inside the stack's window, not in a separate top-level window.
    QCOMPARE(popover->content()->window(), &w.window);

    clickOn(inside);
    // (310, 480) is inside the panel rectangle, so this click must not close the popover.
    clickWindowAt(w.window, QPoint(310, 480)); // inside the panel, on no control
    QCOMPARE(insideClicks, 1);
    QCOMPARE(closed.count(), 0);
    QVERIFY(under->isVisible()); // transparent: the page stays in view

    // (100, 300) lies left of the panel. This click closes the popover and is consumed, so the
    // button filling the page never sees it.
    clickWindowAt(w.window, QPoint(100, 300));
    QCOMPARE(closed.count(), 1);
    QCOMPARE(underClicks, 0); // the closing click does not reach the page
    QCOMPARE(w.stack->currentPage(), under);
}

void TestKitSheets::bottomSheetTakesItsShareOfTheHeightAndDrags()
{
    KitWindow w(QSize(800, 628));
    QVERIFY(w.ready());
    w.stack->setTopInset(28); // 600 points left under the caption strip
    auto *content = new QLabel(QStringLiteral("3件の返信"));
    // 0.6 of the 600 points under the inset is 360, so the panel is 360 high at the bottom. With
    // 40-point side margins it is 720 wide.
    auto *sheet = new BottomSheet(content, 0.6);
    // Dragging is bounded between 0.4 and 0.9 of the available height.
    sheet->setDraggable(0.4, 0.9);
    QSignalSpy closed(sheet, &ModalPage::dismissed);
    sheet->present(w.root);
    QWidget *panel = content->parentWidget();
    QCOMPARE(panel->geometry(), QRect(40, 628 - 360, 720, 360));

    // Dragging the grabber up stops at 90 %.
    const QPoint grab = panel->mapTo(&w.window, QPoint(360, 5));
    QTest::mousePress(w.window.windowHandle(), Qt::LeftButton, Qt::NoModifier, grab);
    QTest::mouseMove(w.window.windowHandle(), QPoint(grab.x(), 10));
    QTest::mouseRelease(w.window.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(grab.x(), 10));
    // Dragging the top up to y = 10 would pass the upper bound, so the height clamps at 0.9 × 600
    // = 540.
    QCOMPARE(sheet->heightFraction(), 0.9);
    QCOMPARE(panel->height(), 540);
    QCOMPARE(closed.count(), 0);

    // Pulled far below its lowest height, it closes.
    const QPoint grab2 = panel->mapTo(&w.window, QPoint(360, 5));
    QTest::mousePress(w.window.windowHandle(), Qt::LeftButton, Qt::NoModifier, grab2);
    // y = 620 is near the window bottom, far below the 0.4 minimum of 240, which is expected to
    // dismiss the sheet.
    QTest::mouseMove(w.window.windowHandle(), QPoint(grab2.x(), 620));
    QTest::mouseRelease(w.window.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(grab2.x(), 620));
    QCOMPARE(closed.count(), 1);
    QVERIFY(!w.stack->canGoBack());
}

// Holds the toast on screen until the test lets it go.
class Release : public QObject {
    Q_OBJECT
signals:
    void now();
};

// The task finishes on the first Release::now emission after the co_await begins.
static QCoro::Task<> untilReleased(Release *release)
{
    co_await qCoro(release, &Release::now);
}

void TestKitSheets::rendersToastSheetAndSpinner()
{
    KitWindow w(QSize(480, 640));
    QVERIFY(w.ready());
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(new AppSpinner(32, true), 0, Qt::AlignCenter);
    w.stack->push(page);
    // The page is made to paint its own background, so the captured pixels show its real colour
    // under the overlay.
    page->setAutoFillBackground(true);

    // Empty title and message, so the sheet shows only its action cards.
    auto *sheet = new ActionSheet(QString(), QString());
    sheet->addAction(QStringLiteral("クリップに登録する"), {});
    sheet->addAction(QStringLiteral("このコメントに返信"), {});
    sheet->addAction(QStringLiteral("通報して非表示にする"), {}, ActionStyle::Destructive);
    sheet->setCancelAction(QStringLiteral("キャンセル"), ActionStyle::Destructive);
    sheet->present(page);

    Release release;
    AppToast toast;
    toast.setSleeper([&release](std::chrono::milliseconds) { return untilReleased(&release); });
    auto task = toast.show(page, QStringLiteral("コメントを投稿し、クリップしました"));
    ToastView *view = toast.currentToast();
    QVERIFY(view);

    const QImage shot = w.window.grab().toImage();
    // If LUMIE_KIT_SCREENSHOT names a path, the grab is also saved there for viewing. An unset or
    // empty variable skips saving.
    const QString path = qEnvironmentVariable("LUMIE_KIT_SCREENSHOT");
    if (!path.isEmpty())
        shot.save(path);
    // The toast box is dark over the dimmed page; the sheet's cards have the page colour.
    const QPoint inToast = view->mapTo(&w.window, QPoint(4, view->height() / 2));
    // The coordinates are scaled by the image's device pixel ratio, because the grab holds device
    // pixels.
    QVERIFY(shot.pixelColor(inToast * shot.devicePixelRatio()).lightness() < 90);
    QPushButton *reply = visibleButton(&w.window, QStringLiteral("このコメントに返信"));
    QVERIFY(reply);
    const QPoint inSheet = reply->mapTo(&w.window, QPoint(6, 6));
    // A point 6 points inside the reply card must match the page background colour exactly.
    QCOMPARE(shot.pixelColor(inSheet * shot.devicePixelRatio()), Colors::background());
    // Releasing the toast lets its task finish while the window still exists.
    emit release.now();
    QTRY_VERIFY(task.isReady());
}

QTEST_MAIN(TestKitSheets)
#include "test_kit_sheets.moc"
