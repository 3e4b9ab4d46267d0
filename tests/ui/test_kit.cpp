/*
 * Tests the kit's widgets inside real, shown windows: navigation-stack pushing, presenting and
 * guarded or awaited pops, navigation bars, the queued toast, the notice bar, palette-driven
 * colours, icons, the spinner and the list scroll bar. Most tests build a KitWindow, which is a
 * window holding a root NavigationStack whose bottom page is a label. They wait for it to be
 * exposed before checking geometry or visibility. Each AppToast gets a sleeper that returns
 * waitForGate, so a toast's time ends only when the test emits Gate::opened. QTRY_ checks then
 * spin the event loop so the suspended coroutine can resume.
 */
#include "waitfor.h"
#include "test_kit_helpers.h"
#include "ui/kit/apptoast.h"
#include "ui/kit/appspinner.h"
#include "ui/kit/colors.h"
#include "ui/kit/icons.h"
#include "ui/kit/listscrollbar.h"
#include "ui/kit/navigationbar.h"
#include "ui/kit/noticebar.h"
#include "ui/kit/toastview.h"

#include <QApplication>
#include <QCoroSignal>
#include <QCoroTask>
#include <QPointer>
#include <QToolButton>

// Stands in for the toast's five seconds: a toast's time is over when the
// test opens the gate, never by the clock.
class Gate : public QObject {
    Q_OBJECT
signals:
    // The tests emit this once for each toast whose time they want to end.
    void opened();
};

// The task finishes on the first Gate::opened emission after the co_await starts. An emission made
// before a toast begins waiting is not remembered.
static QCoro::Task<> waitForGate(Gate *gate)
{
    co_await qCoro(gate, &Gate::opened);
}

// Returns the messages of ToastView children that are currently visible, in child order. A view
// that still exists but is hidden is not counted.
static QStringList visibleToasts(QWidget &window)
{
    QStringList out;
    const auto views = window.findChildren<ToastView *>();
    for (auto *v : views)
        if (v->isVisible())
            out << v->message();
    return out;
}

// Each private slot is one QtTest case. A slot ending in _data supplies rows to the slot of the
// same name without that suffix.
class TestKit : public QObject {
    Q_OBJECT

private slots:
    void pushAndPopShowOnlyTheTopPage();
    void modalPageKeepsThePageBelowVisible();
    void popGuardCanRefuseABackRequest();
    void pushAndWaitResolvesWithThePopResult();
    void pageDeletedElsewhereLeavesTheStack();
    void rootOfFindsTheOutermostStack();
    void navigationBarOffersBackAboveTheBottomPage();

    void blankMessagesShowNothing_data();
    void blankMessagesShowNothing();
    void windowWithoutStackShowsNothing();
    void toastsShowOneAtATimeInOrder();
    void repeatOfLastWaitingMessageIsDropped();
    void clickRunsActionAndHidesWithoutShorteningTheWait();
    void toastSitsAboveOpenPagesAndLeavesClicksAround();

    void noticeBarIsReplacedAndActsOnce();

    void colorsFollowThePaletteAppearance();
    void everyIconRoleDrawsInTheGivenColor();
    void spinnerAnimatesOnlyWhileVisible();
    void listScrollBarDrawsItsThumbWhereItScrolls();
};

void TestKit::pushAndPopShowOnlyTheTopPage()
{
    KitWindow w;
    QVERIFY(w.ready());
    // The spy shows that canGoBackChanged fires only when the answer flips: once on the first
    // push, and once more only on the return to the root.
    QSignalSpy backSpy(w.stack, &NavigationStack::canGoBackChanged);
    QVERIFY(!w.stack->canGoBack());
    QVERIFY(!w.stack->pop()); // the root page stays

    // The QPointer becomes null when the page is destroyed, which the last check of this test
    // relies on.
    QPointer<QLabel> a = new QLabel(QStringLiteral("A"));
    w.stack->push(a);
    QVERIFY(w.stack->canGoBack());
    QCOMPARE(backSpy.count(), 1);
    QVERIFY(a->isVisible());
    QVERIFY(!w.root->isVisible());
    // The pushed page is expected to fill the stack widget exactly.
    QCOMPARE(a->geometry(), w.stack->rect());

    auto *b = new QLabel(QStringLiteral("B"));
    w.stack->push(b);
    // Depth counts the root page, so two pushes give 3.
    QCOMPARE(w.stack->depth(), 3);
    QVERIFY(!a->isVisible());

    QVERIFY(w.stack->pop());
    QCOMPARE(w.stack->currentPage(), a.data());
    QVERIFY(a->isVisible());
    QVERIFY(w.stack->pop());
    QVERIFY(!w.stack->canGoBack());
    QCOMPARE(backSpy.count(), 2);
    QVERIFY(w.root->isVisible());
    // QTRY_VERIFY runs the event loop, so a deletion that happens later through the loop still
    // satisfies the check.
    QTRY_VERIFY(!a); // popped pages are deleted
}

void TestKit::modalPageKeepsThePageBelowVisible()
{
    KitWindow w;
    QVERIFY(w.ready());
    auto *page = new QLabel(QStringLiteral("page"));
    w.stack->push(page);
    auto *sheet = new QWidget;
    // Unlike push, present() layers the new page over the current one without hiding it.
    w.stack->present(sheet);
    QVERIFY(page->isVisible());
    QVERIFY(sheet->isVisible());
    QVERIFY(!w.root->isVisible());
    // The modal page lies on top where both cover the window.
    QCOMPARE(w.window.childAt(10, 10), sheet);
    // pop() removes the presented page first, so the pushed page becomes the top widget at that
    // point again.
    QVERIFY(w.stack->pop());
    QCOMPARE(w.window.childAt(10, 10), page);
}

void TestKit::popGuardCanRefuseABackRequest()
{
    KitWindow w;
    QVERIFY(w.ready());
    auto *page = new QLabel(QStringLiteral("composer"));
    w.stack->push(page);
    int asked = 0;
    bool allow = false;
    // The guard captures asked and allow by reference, so changing allow between calls changes its
    // answer. asked reaching 2 shows that maybePop consults the guard on every attempt.
    w.stack->setPopGuard(page, [&] {
        ++asked;
        return allow;
    });
    QVERIFY(!w.stack->maybePop());
    QCOMPARE(w.stack->currentPage(), page);
    allow = true;
    QVERIFY(w.stack->maybePop());
    QCOMPARE(asked, 2);
    QCOMPARE(w.stack->currentPage(), w.root);
}

void TestKit::pushAndWaitResolvesWithThePopResult()
{
    KitWindow w;
    QVERIFY(w.ready());
    auto *page = new QLabel(QStringLiteral("page"));
    // The task stays pending until the page leaves the stack. The value passed to pop becomes its
    // result.
    auto task = w.stack->pushAndWait(page);
    QVERIFY(!task.isReady());
    QVERIFY(w.stack->pop(QStringLiteral("posted text")));
    QCOMPARE(testing_support::waitFor(std::move(task)).toString(), QStringLiteral("posted text"));
}

void TestKit::pageDeletedElsewhereLeavesTheStack()
{
    KitWindow w;
    QVERIFY(w.ready());
    auto *page = new QLabel(QStringLiteral("page"));
    auto task = w.stack->pushAndWait(page);
    // Deleting the page directly, not through pop, is expected to take it off the stack, show the
    // root again and finish the task with an invalid result.
    delete page;
    QVERIFY(!w.stack->canGoBack());
    QVERIFY(w.root->isVisible());
    QVERIFY(!testing_support::waitFor(std::move(task)).isValid());
}

void TestKit::rootOfFindsTheOutermostStack()
{
    KitWindow w;
    QVERIFY(w.ready());
    // A NavigationStack pushed as a page makes of() and rootOf() differ: of() gives the nearest
    // enclosing stack and rootOf() the outermost.
    auto *section = new NavigationStack;
    auto *inner = new QLabel(QStringLiteral("search screen"));
    section->setRootPage(inner);
    w.stack->push(section);
    QCOMPARE(NavigationStack::of(inner), section);
    QCOMPARE(NavigationStack::rootOf(inner), w.stack);
    // A widget of the window outside every stack still finds it.
    auto *sibling = new QLabel(&w.window);
    QCOMPARE(NavigationStack::rootOf(sibling), w.stack);
}

void TestKit::navigationBarOffersBackAboveTheBottomPage()
{
    KitWindow w;
    QVERIFY(w.ready());
    // This reserves a 28-point caption strip in the outer stack. Only bars on pages pushed onto
    // that stack are expected to grow by it.
    w.stack->setTopInset(28);
    // A section without a stack of its own (履歴) sits in the bottom page, the
    // shell, which keeps the caption area clear itself.
    auto *inShell = new NavigationBar(QStringLiteral("履歴"), w.root);
    inShell->show();
    QCOMPARE(inShell->height(), NavigationBar::barHeight);

    auto *section = new NavigationStack;
    auto *first = new QWidget;
    auto *firstBar = new NavigationBar(QStringLiteral("検索"), first);
    section->setRootPage(first);
    w.stack->push(section);
    // The bar sits on the bottom page of its own stack, so it shows no back button even though the
    // outer stack can go back.
    QVERIFY(!firstBar->backButton()->isVisible());
    QCOMPARE(firstBar->height(), NavigationBar::barHeight); // a section stack has no caption strip

    auto *page = new QWidget;
    auto *bar = new NavigationBar(QStringLiteral("ラベル管理"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(bar);
    column->addStretch();
    int added = 0;
    bar->addTrailingButton(IconRole::Plus, QStringLiteral("追加"), [&] { ++added; });
    w.stack->push(page);
    QVERIFY(bar->backButton()->isVisible());
    QCOMPARE(bar->height(), NavigationBar::barHeight + 28); // kept below the caption strip
    // QTRY_ is used because the button's place inside the taller bar may settle only after the
    // layout runs in the event loop.
    QTRY_VERIFY(bar->backButton()->geometry().top() >= 28);

    // The trailing button is found by its tooltip, which is expected to carry the text given to
    // addTrailingButton.
    QToolButton *plus = nullptr;
    for (auto *b : bar->findChildren<QToolButton *>())
        if (b->toolTip() == QStringLiteral("追加"))
            plus = b;
    QVERIFY(plus);
    clickOn(plus);
    QCOMPARE(added, 1);
    clickOn(bar->backButton());
    // Back pops this page, so the nested section stack is on top again.
    QCOMPARE(w.stack->currentPage(), section);
}

void TestKit::blankMessagesShowNothing_data()
{
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << QString();
    QTest::newRow("spaces") << QStringLiteral("   ");
    QTest::newRow("newline and tab") << QStringLiteral("\n\t ");
    // U+3000 is Unicode whitespace but not ASCII whitespace, so blankness has to be judged by
    // Unicode rules.
    QTest::newRow("ideographic space") << QStringLiteral("\u3000");
}

void TestKit::blankMessagesShowNothing()
{
    QFETCH(QString, message);
    KitWindow w;
    QVERIFY(w.ready());
    AppToast toast;
    // For a blank message the returned task is already finished and nothing is presented.
    auto task = toast.show(w.root, message);
    QVERIFY(task.isReady());
    QVERIFY(!toast.isPresenting());
    QVERIFY(visibleToasts(w.window).isEmpty());
}

void TestKit::windowWithoutStackShowsNothing()
{
    QWidget plain;
    auto *label = new QLabel(QStringLiteral("x"), &plain);
    plain.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plain));
    AppToast toast;
    // The label's window holds no NavigationStack, so show() is expected to finish at once without
    // creating any ToastView.
    auto task = toast.show(label, QStringLiteral("通知"));
    QVERIFY(task.isReady());
    QVERIFY(plain.findChildren<ToastView *>().isEmpty());
}

void TestKit::toastsShowOneAtATimeInOrder()
{
    KitWindow w;
    QVERIFY(w.ready());
    Gate gate;
    AppToast toast;
    QCOMPARE(toast.duration(), std::chrono::milliseconds(5000));
    // The sleeper receives the duration but ignores it, so each toast's time now ends at
    // gate.opened rather than after 5000 ms.
    toast.setSleeper([&gate](std::chrono::milliseconds) { return waitForGate(&gate); });

    auto first = toast.show(w.root, QStringLiteral("一"));
    auto second = toast.show(w.root, QStringLiteral("二"));
    auto third = toast.show(w.root, QStringLiteral("三"));
    // Only the call that started presenting waits for the queue.
    QVERIFY(!first.isReady());
    QVERIFY(second.isReady());
    QVERIFY(third.isReady());
    QCOMPARE(visibleToasts(w.window), QStringList{QStringLiteral("一")});

    // Each emission ends the current toast's time. The event loop then resumes the coroutine,
    // which shows the next queued message.
    emit gate.opened();
    QTRY_COMPARE(visibleToasts(w.window), QStringList{QStringLiteral("二")});
    emit gate.opened();
    QTRY_COMPARE(visibleToasts(w.window), QStringList{QStringLiteral("三")});
    // first stays pending through the whole queue and finishes only after the last toast's time
    // ends.
    QVERIFY(!first.isReady());
    emit gate.opened();
    QTRY_VERIFY(first.isReady());
    QVERIFY(visibleToasts(w.window).isEmpty());
    QVERIFY(!toast.isPresenting());
}

void TestKit::repeatOfLastWaitingMessageIsDropped()
{
    KitWindow w;
    QVERIFY(w.ready());
    Gate gate;
    AppToast toast;
    toast.setSleeper([&gate](std::chrono::milliseconds) { return waitForGate(&gate); });

    auto first = toast.show(w.root, QStringLiteral("A"));
    // Equal to the toast on screen, not to a waiting one: queued.
    toast.show(w.root, QStringLiteral("A"));
    // Waiting queue so far: [A]. Adding B gives [A, B], and the repeated B is dropped, leaving 2.
    QCOMPARE(toast.waitingCount(), 1);
    toast.show(w.root, QStringLiteral("B"));
    toast.show(w.root, QStringLiteral("B")); // repeat of the last waiting entry: dropped
    QCOMPARE(toast.waitingCount(), 2);

    // The spy is attached while the first A is already on screen, so it counts only the two queued
    // toasts.
    QSignalSpy shown(&toast, &AppToast::toastShown);
    emit gate.opened();
    QTRY_COMPARE(shown.count(), 1);
    QCOMPARE(visibleToasts(w.window), QStringList{QStringLiteral("A")});
    emit gate.opened();
    QTRY_COMPARE(shown.count(), 2);
    QCOMPARE(visibleToasts(w.window), QStringList{QStringLiteral("B")});
    emit gate.opened();
    QTRY_VERIFY(first.isReady());
    // No third toast appears, which confirms the repeated B was never queued.
    QCOMPARE(shown.count(), 2);
}

void TestKit::clickRunsActionAndHidesWithoutShorteningTheWait()
{
    KitWindow w;
    QVERIFY(w.ready());
    Gate gate;
    AppToast toast;
    toast.setSleeper([&gate](std::chrono::milliseconds) { return waitForGate(&gate); });
    int ran = 0;
    auto first = toast.show(w.root, QStringLiteral("元の位置に戻る"), [&] { ++ran; });
    toast.show(w.root, QStringLiteral("次の通知"));

    // currentToast is the view now on screen. Clicking it should run its action once and hide it.
    ToastView *view = toast.currentToast();
    QVERIFY(view);
    clickOn(view);
    QCOMPARE(ran, 1);
    QVERIFY(visibleToasts(w.window).isEmpty()); // hidden at once
    // qWait(0) processes pending events, so a next toast started too early would show up at this
    // check.
    QTest::qWait(0);
    QVERIFY(visibleToasts(w.window).isEmpty()); // the next one still waits for the first one's time
    QCOMPARE(toast.waitingCount(), 1);

    // This first emission ends the clicked toast's time. Only then does the waiting toast appear,
    // and its own time needs a second emission.
    emit gate.opened();
    QTRY_COMPARE(visibleToasts(w.window), QStringList{QStringLiteral("次の通知")});
    QCOMPARE(ran, 1);
    emit gate.opened();
    QTRY_VERIFY(first.isReady());
}

void TestKit::toastSitsAboveOpenPagesAndLeavesClicksAround()
{
    KitWindow w(QSize(600, 400));
    QVERIFY(w.ready());
    Gate gate;
    AppToast toast;
    toast.setSleeper([&gate](std::chrono::milliseconds) { return waitForGate(&gate); });
    auto task = toast.show(w.root, QStringLiteral("保存しました"));
    ToastView *view = toast.currentToast();
    QVERIFY(view);

    // A bar across the window 24 points from each side, 80 points above the bottom.
    const QRect box = view->geometry();
    // In a 600x400 window the box's lower edge lies at 320 (400 - 80). QRect::right is inclusive,
    // so 575 means a width of 552.
    QCOMPARE(box.bottom() + 1, 400 - 80);
    QCOMPARE(box.left(), 24);
    QCOMPARE(box.right(), 600 - 24 - 1);

    auto *pageButton = new QPushButton(QStringLiteral("under"));
    int pressed = 0;
    connect(pageButton, &QPushButton::clicked, [&] { ++pressed; });
    w.stack->push(pageButton);
    // The page pushed and the page presented after the toast still lie beneath it: childAt at the
    // toast's centre must find the view.
    w.stack->present(new QWidget);
    QCOMPARE(w.window.childAt(box.center()), view);

    w.stack->pop();
    // With the presented page popped, a click at (20, 20), outside the toast, reaches the pushed
    // button.
    clickWindowAt(w.window, QPoint(20, 20));
    QCOMPARE(pressed, 1); // the page around the toast still takes clicks

    // A long notice wraps inside the margins.
    emit gate.opened();
    // The first task has to finish before the next show(), so the long message starts presenting
    // at once instead of queueing.
    QTRY_VERIFY(task.isReady());
    // 200 wide characters are far wider than 552 points on one line, so the box keeps its side
    // margins and grows taller than 60.
    auto longTask = toast.show(w.root, QString(200, QChar(u'長')));
    QVERIFY(toast.currentToast());
    const QRect longBox = toast.currentToast()->geometry();
    QCOMPARE(longBox.left(), 24);
    QCOMPARE(longBox.right(), 600 - 24 - 1);
    QVERIFY(longBox.height() > 60);
    emit gate.opened();
    QTRY_VERIFY(longTask.isReady());
}

// Counts only visible bars, so a bar that is hidden but not yet destroyed does not count.
static int visibleNoticeBars(QWidget &host)
{
    int n = 0;
    for (auto *bar : host.findChildren<NoticeBar *>())
        n += bar->isVisible() ? 1 : 0;
    return n;
}

void TestKit::noticeBarIsReplacedAndActsOnce()
{
    QWidget host;
    host.resize(600, 400);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    int back = 0;
    NoticeBar::show(&host, QStringLiteral("移動しました"), QStringLiteral("元の位置に戻る"), [&] { back += 1; });
    // The second show() on the same host replaces the first bar, so the first action (+1) can
    // never run.
    NoticeBar *second =
        NoticeBar::show(&host, QStringLiteral("移動しました"), QStringLiteral("元の位置に戻る"), [&] { back += 10; });
    QCOMPARE(visibleNoticeBars(host), 1);
    QCOMPARE(NoticeBar::current(&host), second);
    // The newest bar sits NoticeBar::margin above the host's bottom edge, which is at 400.
    QCOMPARE(second->geometry().bottom() + 1, 400 - NoticeBar::margin);

    clickOn(second->actionButton());
    QCOMPARE(back, 10); // only the newest notice's action, once
    QCOMPARE(visibleNoticeBars(host), 0);

    NoticeBar *third = NoticeBar::show(&host, QStringLiteral("移動しました"), QStringLiteral("元の位置に戻る"), [&] { back += 100; });
    // The close button dismisses the bar without running its +100 action, so back stays 10 and
    // current() becomes null.
    clickOn(third->closeButton());
    QCOMPARE(back, 10);
    QCOMPARE(visibleNoticeBars(host), 0);
    QVERIFY(!NoticeBar::current(&host));
}

void TestKit::colorsFollowThePaletteAppearance()
{
    // Darkness is judged from the Window role of the application palette. The palette is swapped
    // between white and a dark grey, and the saved one is put back at the end.
    const QPalette saved = QApplication::palette();
    QPalette light = saved;
    light.setColor(QPalette::Window, Qt::white);
    QApplication::setPalette(light);
    QVERIFY(!Colors::isDark());
    QCOMPARE(Colors::blue(), QColor(0x00, 0x7A, 0xFF));
    QCOMPARE(Colors::grey6(), QColor(0xF2, 0xF2, 0xF7));

    QPalette dark = saved;
    dark.setColor(QPalette::Window, QColor(0x1E, 0x1E, 0x1E));
    QApplication::setPalette(dark);
    QVERIFY(Colors::isDark());
    QCOMPARE(Colors::blue(), QColor(0x0A, 0x84, 0xFF));
    QCOMPARE(Colors::grey6(), QColor(0x1C, 0x1C, 0x1E));
    QCOMPARE(Colors::orange(), QColor(0xFF, 0x9F, 0x0A));
    // The toast keeps its look in both appearances.
    QCOMPARE(Colors::get(SystemColor::ToastBackground), QColor(0, 0, 0, 184));
    QApplication::setPalette(saved);
}

void TestKit::everyIconRoleDrawsInTheGivenColor()
{
    // The loop walks the IconRole values from Search to Copy as integers.
    for (int r = int(IconRole::Search); r <= int(IconRole::Copy); ++r) {
        const auto role = IconRole(r);
        // Each icon is drawn at 48x48 in pure red.
        const QImage image = Icons::icon(role, QColor(255, 0, 0)).pixmap(48, 48).toImage();
        bool red = false;
        bool other = false;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Pixels with alpha under 200 (soft edges and background) are skipped. Every
                // remaining pixel must be strongly red, and the failure message names the role's
                // resource path.
                if (c.alpha() < 200)
                    continue;
                if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
                    red = true;
                else
                    other = true;
            }
        }
        QVERIFY2(red && !other, qPrintable(Icons::resourcePath(role)));
    }
}

void TestKit::spinnerAnimatesOnlyWhileVisible()
{
    QWidget host;
    auto *plain = new AppSpinner(20, false, &host);
    auto *labelled = new AppSpinner(32, true, &host);
    QVERIFY(!plain->isAnimating());
    // The plain spinner's hint equals its diameter. The labelled one adds 12 points plus one text
    // line: 32 + 12 + fm.height().
    QCOMPARE(plain->sizeHint(), QSize(20, 20));
    const QFontMetrics fm(labelled->font());
    QCOMPARE(labelled->sizeHint().height(), 32 + 12 + fm.height());
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // Animation follows visibility: off before the host is shown, on once it is exposed, and off
    // again after hide().
    QVERIFY(plain->isAnimating());
    host.hide();
    QVERIFY(!plain->isAnimating());
}

void TestKit::listScrollBarDrawsItsThumbWhereItScrolls()
{
    QWidget host;
    auto *bar = new ListScrollBar(Qt::Vertical, &host);
    // The scrolled extent is range plus page step, 900 + 100 = 1000, of which one page covers 100.
    // That is why the thumb should take well under half the track.
    bar->setRange(0, 900);
    bar->setPageStep(100);
    bar->setGeometry(0, 0, 15, 300);
    host.resize(15, 300);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // Expected track colour: grey6 composed over the bar's Base colour.
    const QColor track = Colors::over(Colors::grey6(), bar->palette().color(QPalette::Base));
    // The bar is grabbed afresh on every call, so each check sees the latest paint.
    const auto colorAt = [bar](QPoint pt) { return bar->grab().toImage().pixelColor(pt); };
    const QRect trackRect = bar->trackRect();
    const int midX = trackRect.center().x();
    const QPoint nearTop(midX, trackRect.top() + 8);
    const QPoint nearBottom(midX, trackRect.bottom() - 8);

    // At the top: the thumb covers the start of the track, not its end.
    QRect thumb = bar->thumbRect();
    QVERIFY(!thumb.isEmpty() && thumb.height() < trackRect.height() / 2);
    QCOMPARE(colorAt(thumb.center()), Colors::grey3());
    QCOMPARE(colorAt(nearTop), Colors::grey3());
    QCOMPARE(colorAt(nearBottom), track);

    // A press on the track below the thumb pages down, where it is drawn.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, nearBottom);
    // A press below the thumb moves by one page step, from 0 to 100.
    QCOMPARE(bar->value(), 100);

    // At the end: the thumb is drawn at the end.
    bar->setValue(900);
    thumb = bar->thumbRect();
    QCOMPARE(colorAt(thumb.center()), Colors::grey3());
    QCOMPARE(colorAt(nearBottom), Colors::grey3());
    QCOMPARE(colorAt(nearTop), track);

    // Nothing to scroll: no thumb at all.
    bar->setRange(0, 0);
    // With range 0..0 no thumb is drawn, and the track colour alone shows at the centre.
    QVERIFY(bar->thumbRect().isEmpty());
    QCOMPARE(colorAt(trackRect.center()), track);
}

QTEST_MAIN(TestKit)
#include "test_kit.moc"
