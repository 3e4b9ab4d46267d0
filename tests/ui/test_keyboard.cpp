// Keyboard and screen-reader use of the topic lists, offscreen, against the
// in-process demo board with the stores in a temporary directory: which row
// the keys focus, what Enter opened, that Menu opens the row's menu, and
// what assistive technology reads of rows and lists.
#include "test_kit_helpers.h"
#include "clipsfixture.h"
#include "demoboard.h"
#include "demoenv.h"
#include "core/json.h"
#include "logic/clipcollection.h"
#include "logic/topictilestate.h"
#include "storage/cacheservice.h"
#include "storage/storageapi.h"
#include "ui/clips/clipcard.h"
#include "ui/clips/cliplabelbar.h"
#include "ui/kit/actionsheet.h"
#include "ui/kit/alertdialog.h"
#include "ui/kit/toastview.h"
#include "ui/kit/apptoast.h"
#include "ui/kit/keyboardlist.h"
#include "ui/lists/favoritesscreen.h"
#include "ui/lists/historypanel.h"
#include "ui/lists/searchscreen.h"
#include "ui/lists/topiclistscreen.h"
#include "ui/lists/topictile.h"

#include <QAccessible>
#include <QClipboard>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// Records which open callback fired, "tap" or "newTab", and the topic id it passed; an id of 0
// means nothing has opened yet.
struct Opened {
    QString how;
    qint64 id = 0;
};

// Builds one of three topic lists by its Japanese name in a 420×700 kit window; tiles() asks the
// screen each time, because the rows only appear once the list has loaded.
struct ListUnderTest {
    KitWindow kit{QSize(420, 700)};
    QWidget *screen = nullptr;
    std::function<QList<TopicTile *>()> tiles;
    Opened opened;

    explicit ListUnderTest(const QString &which)
    {
        // Each call makes an open callback that stores the given label and the id into opened and
        // ignores the other three arguments; the callbacks write into this object, so they must
        // not run after it is gone.
        auto record = [this](const char *how) {
            return [this, how](qint64 id, const QString &, int, const QString &) {
                opened = {QString::fromLatin1(how), id};
            };
        };
        // "新着" gives the "new" topic list and "履歴" the favorites screen; any other name, such as
        // the data row "最近見たトピック", gives the history panel.
        if (which == QStringLiteral("新着")) {
            auto *s = new TopicListScreen(QStringLiteral("new"), record("tap"), record("newTab"));
            tiles = [s] { return s->tiles(); };
            screen = s;
        } else if (which == QStringLiteral("履歴")) {
            auto *s = new FavoritesScreen(record("tap"), record("newTab"));
            tiles = [s] { return s->tiles(); };
            screen = s;
        } else {
            // The panel hides itself while it has no rows: it stands in a host.
            screen = new QWidget;
            auto *column = new QVBoxLayout(screen);
            auto *s = new HistoryPanel(record("tap"), record("newTab"), screen);
            column->addWidget(s);
            // The stretch takes the spare height, so the panel keeps its own height at the top of
            // the host.
            column->addStretch(1);
            tiles = [s] { return s->tiles(); };
        }
        kit.stack->setRootPage(screen);
    }
    // Only visible sheets count, so a sheet that was closed but still lives among the window's
    // children is not seen; the tests wait for one sheet and then for none.
    QList<ActionSheet *> sheets() const
    {
        QList<ActionSheet *> out;
        for (ActionSheet *sheet : kit.window.findChildren<ActionSheet *>())
            if (sheet->isVisible())
                out.append(sheet);
        return out;
    }
};

// Sends the key to whatever holds the focus now, as the keyboard would, so each press follows the
// focus that the previous one moved.
void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QTest::keyClick(QApplication::focusWidget(), key, mods);
}

// Collects the text of every push button under the sheet, in the order findChildren returns them;
// one test compares that order exactly.
QStringList buttonTexts(QWidget *sheet)
{
    QStringList out;
    for (auto *b : sheet->findChildren<QPushButton *>())
        out.append(b->text());
    return out;
}

} // namespace

// All tests share one temporary directory and one demo board; init gives each test fresh stores
// that are numbered by the round.
class TestKeyboard : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    // Clears the shared database pointer once every test has run.
    void cleanupTestCase() { AppDatabase::setShared(nullptr); }

    void keysWalkAListOpenItsRowsAndShowTheirMenu_data();
    void keysWalkAListOpenItsRowsAndShowTheirMenu();
    void rowsAndListsReadTheirTextToAssistiveTechnology();
    void clipCardsAndLabelChipsTakeTheKeys();
    void clipCardsAreChosenFromTheKeysAndTheirMenuActsOnAll();
    void downFromTheSearchFieldGoesIntoTheResults();

private:
    void seed();

    QTemporaryDir _dir;
    DemoBoard _board{3};
    int _round = 0;
};

// The directory must be valid before the user directories are sent into it, and the board must be
// listening before its config is made shared. Listening on port 0 takes any free port, and 0
// returned means failure. A zero refresh pause and a toast sleeper that finishes at once keep the
// tests from waiting on timers.
void TestKeyboard::initTestCase()
{
    QVERIFY(_dir.isValid());
    testing_support::redirectUserDirs(_dir);
    QVERIFY(_board.listen(0) != 0);
    BoardConfig::setShared(testing_support::demoBoardConfig(_board));
    TopicTileState::timing().refreshPause = 0ms;
    AppToast::instance().setSleeper([](std::chrono::milliseconds) -> QCoro::Task<> { co_return; });
}

void TestKeyboard::init()
{
    // The counter is raised before the call, so no two tests get the same round.
    testing_support::freshStores(_dir, ++_round, _board);
    seed();
}

// Five topics, cached as 新着 and watched (newest last).
void TestKeyboard::seed()
{
    // Takes at most the first five new topic ids, each listed with 3 comments and no thumbnail;
    // with fewer ids the five-row checks below fail.
    Json list = Json::array();
    const QList<qint64> ids = _board.newTopicIds().mid(0, 5);
    for (qint64 id : ids) {
        list.push_back({{"id", id}, {"title", _board.topicTitle(id).toStdString()}, {"comments", 3},
                        {"posted_at", "2026/12/01 10:00"}, {"thumb", nullptr}});
    }
    CacheService::saveList(QStringLiteral("topics_new"), list);
    for (qint64 id : ids)
        api_service::addWatchedTopic(id, _board.topicTitle(id), 3, std::nullopt);
}

// One run of the key walk for each of the three lists that ListUnderTest can build.
void TestKeyboard::keysWalkAListOpenItsRowsAndShowTheirMenu_data()
{
    QTest::addColumn<QString>("which");
    QTest::newRow("新着") << QStringLiteral("新着");
    QTest::newRow("履歴") << QStringLiteral("履歴");
    QTest::newRow("history panel") << QStringLiteral("最近見たトピック");
}

void TestKeyboard::keysWalkAListOpenItsRowsAndShowTheirMenu()
{
    QFETCH(QString, which);
    ListUnderTest l(which);
    QVERIFY(QTest::qWaitForWindowActive(&l.kit.window));
    // Retried because the rows load asynchronously; five is the count that seed stores.
    QTRY_COMPARE(l.tiles().size(), 5);
    const QList<TopicTile *> tiles = l.tiles();
    // The list's key handler is looked up only as a direct child of the rows' parent.
    auto *keys = tiles[0]->parentWidget()->findChild<KeyboardList *>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(keys);
    // One stop of the Tab chain: the current row only.
    QCOMPARE(tiles[0]->focusPolicy(), Qt::StrongFocus);
    QCOMPARE(tiles[1]->focusPolicy(), Qt::ClickFocus);
    QVERIFY(keys->focusCurrent());

    // Each pair is a key and the row index expected to hold the focus after it. Traced: Down 0→1,
    // J →2, K →1, End →4, Down stays at 4, Home →0, Up stays at 0, Down →1. The walk therefore
    // ends on row 1, which the ring checks use.
    const std::pair<Qt::Key, int> walk[] = {{Qt::Key_Down, 1}, {Qt::Key_J, 2}, {Qt::Key_K, 1}, {Qt::Key_End, 4},
                                            {Qt::Key_Down, 4}, {Qt::Key_Home, 0}, {Qt::Key_Up, 0}, {Qt::Key_Down, 1}};
    for (const auto &[key, expected] : walk) {
        press(key);
        QCOMPARE(QApplication::focusWidget(), tiles[expected]);
    }
    // The ring sits over the focused row, and the strong focus policy has moved from row 0 to row
    // 1 with it.
    auto *ring = tiles[1]->parentWidget()->findChild<FocusRing *>();
    QVERIFY(ring && ring->isVisible());
    QCOMPARE(ring->geometry(), tiles[1]->geometry());
    QCOMPARE(tiles[1]->focusPolicy(), Qt::StrongFocus);
    QCOMPARE(tiles[0]->focusPolicy(), Qt::ClickFocus);

    // Return on row 1 is a tap. Down then moves to row 2, and Control with the keypad Enter opens
    // it in a new tab.
    press(Qt::Key_Return);
    QCOMPARE(l.opened.how, QStringLiteral("tap"));
    QCOMPARE(l.opened.id, tiles[1]->topicId());
    press(Qt::Key_Down);
    press(Qt::Key_Enter, Qt::ControlModifier);
    QCOMPARE(l.opened.how, QStringLiteral("newTab"));
    QCOMPARE(l.opened.id, tiles[2]->topicId());

    // Both the Menu key and Shift+F10 open the row's sheet. Each round needs the focus back on row
    // 2 after Escape, and the next round's check depends on that.
    for (auto [key, mods] : {std::pair{Qt::Key_Menu, Qt::NoModifier}, std::pair{Qt::Key_F10, Qt::ShiftModifier}}) {
        QWidget *row = QApplication::focusWidget();
        QCOMPARE(row, tiles[2]);
        press(key, mods);
        QTRY_COMPARE(l.sheets().size(), 1);
        QVERIFY(buttonTexts(l.sheets()[0]).contains(QStringLiteral("新しいタブで開く")));
        press(Qt::Key_Escape);
        QTRY_VERIFY(l.sheets().isEmpty());
        QTRY_COMPARE(QApplication::focusWidget(), row); // the keys come back to the row
    }
}

void TestKeyboard::rowsAndListsReadTheirTextToAssistiveTechnology()
{
    // Focus changes are the toolkit's to announce (the rows are real focus
    // widgets); without a platform bridge here, the AT-SPI check hears them.
    {
        ListUnderTest l(QStringLiteral("新着"));
        QVERIFY(QTest::qWaitForWindowActive(&l.kit.window));
        QTRY_COMPARE(l.tiles().size(), 5);
        TopicTile *tile = l.tiles()[1];
        QAccessibleInterface *row = QAccessible::queryAccessibleInterface(tile);
        QVERIFY(row);
        QCOMPARE(row->role(), QAccessible::ListItem);
        QCOMPARE(row->text(QAccessible::Name), tile->titleText());
        QCOMPARE(row->text(QAccessible::Description), tile->countLine());
        QVERIFY(row->state().focusable);
        QAccessibleInterface *list = row->parent();
        QVERIFY(list);
        QCOMPARE(list->role(), QAccessible::List);
        QCOMPARE(list->text(QAccessible::Name), QStringLiteral("新着トピック"));
        QVERIFY(list->indexOfChild(row) >= 0);

        // The first tool button found on the screen is taken to be the refresh button.
        auto *refresh = l.screen->findChild<QToolButton *>();
        QVERIFY(refresh);
        QCOMPARE(QAccessible::queryAccessibleInterface(refresh)->text(QAccessible::Name), QStringLiteral("更新"));

        // Focuses the current row, row 0 in a fresh list; Down then moves to row 1, whose
        // interface is `row`.
        tile->parentWidget()->findChild<KeyboardList *>()->focusCurrent();
        press(Qt::Key_Down);
        QVERIFY(row->state().focused);

        // A toast is a notice, read with its action.
        auto *toast = new ToastView(QStringLiteral("「猫」に新着 (3 → 5)"), true, &l.kit.window);
        // The toast is a child of the kit window, so it is destroyed with the window at the end of
        // the block.
        toast->show();
        QAccessibleInterface *notice = QAccessible::queryAccessibleInterface(toast);
        QCOMPARE(notice->role(), QAccessible::AlertMessage);
        QCOMPARE(notice->text(QAccessible::Name), QStringLiteral("「猫」に新着 (3 → 5)"));
        QCOMPARE(notice->text(QAccessible::Description), QStringLiteral("クリックで開く"));
    }
}

// The keys of a file list: Shift+arrows draw a range from where it started,
// Control+arrows move without choosing, Control+Space toggles, Control+A
// takes all, Escape lets them go; a chosen card's menu acts on all of them.
void TestKeyboard::clipCardsAreChosenFromTheKeysAndTheirMenuActsOnAll()
{
    // Five clips on topic 40, numbered 1 to 5, with bodies 本文1 to 本文5.
    for (int no = 1; no <= 5; ++no)
        testing_support::storeClip(40, no, 0, QStringLiteral("本文%1").arg(no));
    QList<ClipOpenRequest> opened;
    testing_support::ClipsWindow w([&](const ClipOpenRequest &r) { opened.append(r); });
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    QTRY_COMPARE(w.screen->cards().size(), 5); // newest first: 5 4 3 2 1
    // Lists the numbers of the chosen cards in their shown order; focusedNo gives 0 when the focus
    // is not on a card.
    auto chosen = [&] {
        QList<int> out;
        for (ClipCard *c : w.screen->cards())
            if (c->isSelected())
                out << c->clip().no;
        return out;
    };
    auto focusedNo = [] {
        auto *card = qobject_cast<ClipCard *>(QApplication::focusWidget());
        return card ? card->clip().no : 0;
    };
    auto *keys = w.screen->cards()[0]->parentWidget()->findChild<KeyboardList *>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(keys && keys->focusCurrent());

    // Starting on card 5, two Shift+Down presses move to 3 and choose 5 to 3. Shift+Up then
    // redraws the range from the anchor 5 to 4.
    press(Qt::Key_Down, Qt::ShiftModifier);
    press(Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(focusedNo(), 3);
    QCOMPARE(chosen(), (QList<int>{5, 4, 3}));
    QVERIFY(w.screen->selectionBar()->isVisible());
    QCOMPARE(w.screen->selectionLabel()->text(), QStringLiteral("3件を選択中"));
    press(Qt::Key_Up, Qt::ShiftModifier); // the range is drawn again from 5
    QCOMPARE(chosen(), (QList<int>{5, 4}));
    press(Qt::Key_Down, Qt::ControlModifier);
    press(Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(focusedNo(), 2);
    QCOMPARE(chosen(), (QList<int>{5, 4}));
    press(Qt::Key_Space, Qt::ControlModifier);
    QCOMPARE(chosen(), (QList<int>{5, 4, 2}));
    // The focus is on 2, so the range 2 to 1 is added to {5,4,2}. The focus ends on 1, and the
    // Control+Space that follows drops 1 again.
    press(Qt::Key_End, Qt::ShiftModifier | Qt::ControlModifier); // added: from 2 to the end
    QCOMPARE(chosen(), (QList<int>{5, 4, 2, 1}));
    press(Qt::Key_Space, Qt::ControlModifier);
    QCOMPARE(chosen(), (QList<int>{5, 4, 2}));
    QVERIFY(opened.isEmpty());

    // A chosen card's menu: for the three of them.
    press(Qt::Key_Up);
    QCOMPARE(focusedNo(), 2);
    press(Qt::Key_Menu);
    ActionSheet *sheet = nullptr;
    QTRY_VERIFY((sheet = w.presented<ActionSheet>()));
    // The whole order is checked. Copy joins the chosen bodies in their shown order, with a blank
    // line between them.
    QCOMPARE(buttonTexts(sheet), (QStringList{"ラベルを変更…", "コピー", "選択を解除", "3件のクリップを削除", "キャンセル"}));
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(testing_support::buttonNamed(sheet, QStringLiteral("コピー")), Qt::LeftButton);
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("本文5\n\n本文4\n\n本文2"));
    QTRY_VERIFY(!w.presented<ActionSheet>());
    press(Qt::Key_Menu);
    QTRY_VERIFY((sheet = w.presented<ActionSheet>()));
    // Deleting asks for confirmation first; afterwards cards 3 and 1 remain and nothing is chosen.
    QTest::mouseClick(testing_support::buttonNamed(sheet, QStringLiteral("3件のクリップを削除")), Qt::LeftButton);
    AlertDialog *confirm = nullptr;
    QTRY_VERIFY((confirm = w.presented<AlertDialog>()));
    QTest::mouseClick(testing_support::buttonNamed(confirm, QStringLiteral("削除")), Qt::LeftButton);
    QTRY_COMPARE(w.screen->cards().size(), 2);
    QCOMPARE(w.screen->cards()[0]->clip().no, 3);
    QCOMPARE(chosen(), QList<int>());

    // A card outside the chosen ones keeps its own menu.
    w.screen->cards()[0]->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(chosen(), (QList<int>{3, 1}));
    press(Qt::Key_Space, Qt::ControlModifier);
    QCOMPARE(chosen(), (QList<int>{3}));
    press(Qt::Key_Menu);
    QTRY_VERIFY((sheet = w.presented<ActionSheet>()));
    QVERIFY(buttonTexts(sheet).contains(QStringLiteral("クリップを削除")));
    press(Qt::Key_Escape);
    QTRY_VERIFY(!w.presented<ActionSheet>());

    // Control+A takes every shown card, Escape lets them go.
    QTRY_COMPARE(focusedNo(), 1);
    press(Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(chosen(), (QList<int>{3, 1}));
    press(Qt::Key_Escape);
    QCOMPARE(chosen(), QList<int>());
    QVERIFY(!w.screen->selectionBar()->isVisible());
}

void TestKeyboard::clipCardsAndLabelChipsTakeTheKeys()
{
    // A label 猫, three two-line clips on topic 100, and clip 7 of topic 200 under that label; both
    // ClipsWindow callbacks append to opened.
    api_service::addClipLabel(QStringLiteral("猫"));
    const qint64 cats = testing_support::labelNamed(QStringLiteral("猫"));
    for (int no = 1; no <= 3; ++no)
        testing_support::storeClip(100, no, 0, QStringLiteral("本文%1\n二行目").arg(no));
    testing_support::storeClip(200, 7, cats);
    QList<ClipOpenRequest> opened;
    testing_support::ClipsWindow w([&](const ClipOpenRequest &r) { opened.append(r); },
                                   [&](const ClipOpenRequest &r) { opened.append(r); });
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    QTRY_COMPARE(w.screen->cards().size(), 4); // すべて, newest first: 200/7, 100/3, 100/2, 100/1
    const QList<ClipCard *> cards = w.screen->cards();

    // cards[1] is clip 3 of topic 100. Its name starts with the number and 名無し, and its
    // description is the topic line followed by the body.
    QAccessibleInterface *card = QAccessible::queryAccessibleInterface(cards[1]);
    QCOMPARE(card->role(), QAccessible::ListItem);
    QVERIFY2(card->text(QAccessible::Name).startsWith(QStringLiteral("No.3 名無し ")), qPrintable(card->text(QAccessible::Name)));
    QCOMPARE(card->text(QAccessible::Description), QStringLiteral("トピック100\n本文3\n二行目"));
    QCOMPARE(card->parent()->text(QAccessible::Name), QStringLiteral("クリップ"));
    QCOMPARE(QAccessible::queryAccessibleInterface(cards[1]->removeButton())->text(QAccessible::Name),
             QStringLiteral("クリップを削除"));

    // End moves to cards[3], which is 100/1, and K moves up to 100/2, so Return opens comment 2.
    auto *keys = cards[0]->parentWidget()->findChild<KeyboardList *>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(keys && keys->focusCurrent());
    press(Qt::Key_End);
    QCOMPARE(QApplication::focusWidget(), cards[3]);
    press(Qt::Key_K);
    QCOMPARE(QApplication::focusWidget(), cards[2]);
    press(Qt::Key_Return);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened[0].commentNo, 2);
    press(Qt::Key_Menu);
    QTRY_VERIFY(w.presented<ActionSheet>());
    QVERIFY(buttonTexts(w.presented<ActionSheet>()).contains(QStringLiteral("コピー")));
    press(Qt::Key_Escape);
    QTRY_VERIFY(!w.presented<ActionSheet>());

    // The chips: the arrows move along them, Enter shows the label's clips.
    ClipLabelChip *all = w.screen->labelBar()->chip(clips::allLabelsId);
    QCOMPARE(QAccessible::queryAccessibleInterface(all)->text(QAccessible::Description), QStringLiteral("選択中"));
    ClipLabelChip *unclassified = w.screen->labelBar()->chip(0);
    QCOMPARE(QAccessible::queryAccessibleInterface(unclassified)->text(QAccessible::Description), QString());
    unclassified->setFocus(Qt::TabFocusReason);
    // Right moves from the unclassified chip to the 猫 chip, whose name carries its count of one
    // clip.
    press(Qt::Key_Right);
    QCOMPARE(QApplication::focusWidget(), w.screen->labelBar()->chip(cats));
    QCOMPARE(QAccessible::queryAccessibleInterface(QApplication::focusWidget())->text(QAccessible::Name),
             QStringLiteral("猫(1)"));
    press(Qt::Key_Return);
    QTRY_COMPARE(w.screen->cards().size(), 1);
    // The chips were made anew; the keys stay on the chosen one.
    QTRY_COMPARE(QApplication::focusWidget(), w.screen->labelBar()->chip(cats));
}

void TestKeyboard::downFromTheSearchFieldGoesIntoTheResults()
{
    Opened opened;
    // The callback writes into the local opened, which outlives the kit window that owns the
    // screen.
    auto *screen = new SearchScreen([&](qint64 id, const QString &, int, const QString &) { opened = {QStringLiteral("tap"), id}; });
    KitWindow kit(QSize(420, 700));
    kit.stack->setRootPage(screen);
    QVERIFY(QTest::qWaitForWindowActive(&kit.window));
    screen->field()->setFocus();
    // Typing "a" brings no results, so Down must stay in the field.
    QTest::keyClicks(screen->field(), QStringLiteral("a"));
    press(Qt::Key_Down); // no results yet: the field keeps the key
    QCOMPARE(QApplication::focusWidget(), screen->field());
    screen->field()->clear();
    // The search term is the first two characters of the first new topic's title, so at least that
    // topic is found.
    typeText(screen->field(), _board.topicTitle(_board.newTopicIds().first()).left(2));
    press(Qt::Key_Return);
    QTRY_VERIFY(!screen->tiles().isEmpty());
    // The results appearing must not take the focus from the field; only Down moves it to the
    // first result.
    QCOMPARE(QApplication::focusWidget(), screen->field());
    press(Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), screen->tiles().first());
    press(Qt::Key_Return);
    QCOMPARE(opened.id, screen->tiles().first()->topicId());
}

// Runs every private slot of TestKeyboard as a test function.
QTEST_MAIN(TestKeyboard)
#include "test_keyboard.moc"
