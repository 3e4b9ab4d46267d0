// The clips screen and label management, offscreen, on a store in a
// temporary directory; topics come from the in-process demo board.
#include "board/apiservice.h"
#include "board/boardconfig.h"
#include "clipsfixture.h"
#include "core/errors.h"
#include "demoboard.h"
#include "demoenv.h"
#include "storage/appdatabase.h"
#include "storage/notifiers.h"
#include "ui/clips/clipcard.h"
#include "ui/clips/cliplabelbar.h"
#include "ui/clips/labelmanagementscreen.h"
#include "logic/pause.h"
#include "storage/settingsservice.h"
#include "ui/kit/apptoast.h"
#include "ui/kit/colors.h"
#include "ui/kit/navigationbar.h"
#include "ui/kit/segmentedcontrol.h"
#include "ui/kit/toastview.h"
#include "waitfor.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace testing_support;
using namespace std::chrono_literals;

namespace {

// Display texts of the label bar's chips in order, counts included, such as "ニュース(3)" or "空" for
// an empty label.
QStringList chipTexts(ClipsScreen *s)
{
    QStringList out;
    for (ClipLabelChip *c : s->labelBar()->chips())
        out << c->displayText();
    return out;
}

// Comment numbers of the cards in the order shown, used to check both which clips are shown and
// their order.
QList<qint64> cardNumbers(ClipsScreen *s)
{
    QList<qint64> out;
    for (ClipCard *c : s->cards())
        out << c->clip().no;
    return out;
}

// Sends a mouse context-menu event 10 px down the middle of the widget, as a right click would. It
// is sent directly to the widget, so no real pointer is needed.
void rightClick(QWidget *w)
{
    QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(w->width() / 2, 10), w->mapToGlobal(QPoint(w->width() / 2, 10)));
    QApplication::sendEvent(w, &e);
}

// The dialog's field is either a single-line or a multi-line edit. The text is set on whichever it
// is, replacing what was already there.
void typeInto(AlertDialog *alert, const QString &text)
{
    if (auto *line = qobject_cast<QLineEdit *>(alert->textField()))
        line->setText(text);
    else if (auto *multi = qobject_cast<QPlainTextEdit *>(alert->textField()))
        multi->setPlainText(text);
}

// True only when a visible QLabel under page has exactly this text.
bool showsText(QWidget *page, const QString &text)
{
    for (QLabel *l : page->findChildren<QLabel *>())
        if (l->text() == text && l->isVisible())
            return true;
    return false;
}

// Finds the clip in api_service's list by topic id and comment number. It returns a null Json when
// none matches, which tests check with is_null.
Json clipOf(qint64 topicId, int no)
{
    for (const Json &c : api_service::getClippedComments())
        if (c.at("topicId").get<qint64>() == topicId && c.at("no").get<int>() == no)
            return c;
    return Json();
}

} // namespace

// Runs offscreen against the in-process demo board, with fresh stores for every test function.
// Toasts normally finish at once; tests that need a toast held swap the sleeper and restore it
// before they end.
class TestClipsScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(_dir.isValid());
        redirectUserDirs(_dir);
        QVERIFY(_board.listen(0) != 0);
        BoardConfig::setShared(demoBoardConfig(_board));
        // The sleeper returns at once, so toasts finish without a real delay.
        AppToast::instance().setSleeper([](std::chrono::milliseconds) -> QCoro::Task<> { co_return; });
    }
    void init() { freshStores(_dir, ++_round, _board); }
    void cleanupTestCase() { AppDatabase::setShared(nullptr); }

    void showsLabelsWithCountsAndTheSelectedLabelsClips()
    {
        {
            // This first window lives only inside the block, so it closes before the labels and
            // clips are added.
            ClipsWindow w;
            // Without labels of the reader's own it opens on 未分類, where every clip is.
            QCOMPARE(chipTexts(w.screen), (QStringList{"すべて", "未分類"}));
            // chip(0) is 未分類, the chip for clips stored with label 0.
            QVERIFY(w.screen->labelBar()->chip(0)->isSelectedChip());
            QVERIFY(w.screen->emptyLabel()->isVisible());
            QCOMPARE(w.screen->emptyLabel()->text(), QStringLiteral("クリップはありません"));
        }
        api_service::addClipLabel(QStringLiteral("ニュース"));
        api_service::addClipLabel(QStringLiteral("空"));
        const qint64 news = labelNamed(QStringLiteral("ニュース"));
        // Label 0 means no label: one clip goes to 未分類 and three to ニュース. すべて therefore counts 4,
        // and 空 has none, so it shows no count.
        storeClip(1, 1, 0);
        storeClip(1, 2, news);
        storeClip(2, 5, news);
        storeClip(3, 9, news);
        ClipsWindow w;
        QVERIFY(!w.screen->showsLoadingSpinner());
        // getOrCreateMyCommentLabel ran in no start-up here: only the user's labels.
        QCOMPARE(chipTexts(w.screen), (QStringList{"すべて(4)", "未分類(1)", "ニュース(3)", "空"}));
        // With labels it opens on すべて: 未分類 may well be empty.
        QVERIFY(w.screen->labelBar()->chip(clips::allLabelsId)->isSelectedChip());
        // Newest clip first across every label: 9, 5, 2, 1 is the reverse of the order they were
        // stored.
        QCOMPARE(cardNumbers(w.screen), (QList<qint64>{9, 5, 2, 1}));

        QTest::mouseClick(w.screen->labelBar()->chip(0), Qt::LeftButton);
        QVERIFY(w.screen->labelBar()->chip(0)->isSelectedChip());
        QCOMPARE(cardNumbers(w.screen), QList<qint64>{1});

        QTest::mouseClick(w.screen->labelBar()->chip(news), Qt::LeftButton);
        QVERIFY(w.screen->labelBar()->chip(news)->isSelectedChip());
        QVERIFY(!w.screen->labelBar()->chip(0)->isSelectedChip());
        QCOMPARE(cardNumbers(w.screen), (QList<qint64>{9, 5, 2})); // newest clip first
        QVERIFY(!w.screen->emptyLabel()->isVisible());

        QTest::mouseClick(w.screen->labelBar()->chip(labelNamed(QStringLiteral("空"))), Qt::LeftButton);
        QVERIFY(w.screen->cards().isEmpty());
        QVERIFY(w.screen->emptyLabel()->isVisible());
    }

    // The two read paths, the store's rows and api_service's maps, must give equal ClipItems row
    // for row. The cases are a plain clip, one with a memo, and one added with only an image and
    // anchors.
    void readsClipsAsTheStoreMapsThem()
    {
        storeClip(20, 1, 0);
        storeClip(20, 2, 0);
        api_service::updateClippedCommentMemo(20, 2, QStringLiteral("メモ"));
        api_service::ClippedCommentInput bare;
        bare.topicId = 21;
        bare.no = 3;
        bare.imageUrl = QStringLiteral("https://example.com/a.jpg");
        bare.anchors = {1, 2};
        api_service::addClippedComment(bare);
        const QList<Json> maps = api_service::getClippedComments();
        QList<ClippedCommentEntry> rows = AppDatabase::shared().getClippedComments();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(maps.size(), rows.size());
        // Both paths return rows in the same order, so rows are compared index by index.
        for (qsizetype i = 0; i < rows.size(); ++i)
            QCOMPARE(ClipItem::fromEntry(std::move(rows[i])), ClipItem::fromMap(maps[i]));
    }

    void cardShowsTheClip()
    {
        storeClip(4, 12, 0, QStringLiteral("一行目\nhttps://example.com/ は押せない"));
        api_service::updateClippedCommentMemo(4, 12, QStringLiteral("あとで読む"));
        ClipsWindow w;
        QCOMPARE(w.screen->cards().size(), 1);
        ClipCard *card = w.screen->cards().first();
        QCOMPARE(card->titleText(), QStringLiteral("トピック4"));
        QCOMPARE(card->bodyText(), QStringLiteral("一行目\nhttps://example.com/ は押せない"));
        QCOMPARE(card->memoText(), QStringLiteral("あとで読む"));
        // The footer joins number, name, posting time and votes with bullets. Everything after the
        // number comes from storeClip's defaults.
        QCOMPARE(card->footerText(), QStringLiteral("No.12 • 名無し • 2025/03/09 10:00 • ＋3 −1"));
        QCOMPARE(card->markerText(), QString());
        QVERIFY(!card->showsImageBox());
        QVERIFY(!card->showsNotice());
        QVERIFY(!card->showsChecking());
    }

    // A stored body or memo of a million characters is laid out only as far
    // as a card shows it; the clip itself keeps all of it.
    void cardLaysOutAtMostWhatItShows()
    {
        // One million characters, far past what a card shows.
        const QString giant = QStringLiteral("長").repeated(1000000);
        storeClip(4, 12, 0, giant);
        api_service::updateClippedCommentMemo(4, 12, giant);
        ClipsWindow w;
        ClipCard *card = w.screen->cards().value(0);
        QVERIFY(card);
        // Both the body and the memo are cut at clips::cardTextLimit characters and end with
        // "...", while the clip itself keeps the full body.
        QCOMPARE(card->bodyText(), giant.left(clips::cardTextLimit) + QStringLiteral("..."));
        QCOMPARE(card->memoText(), giant.left(clips::cardTextLimit) + QStringLiteral("..."));
        QCOMPARE(card->clip().body.size(), giant.size());
        // A surrogate pair at the cut is not split.
        QCOMPARE(clips::cardText(QString(clips::cardTextLimit - 1, QLatin1Char('a')) + QStringLiteral("😀😀")),
                 QString(clips::cardTextLimit - 1, QLatin1Char('a')) + QStringLiteral("..."));
    }

    void clipMenuFollowsTheMemo()
    {
        storeClip(5, 3, 0, QStringLiteral("コピーされる本文"));
        ClipsWindow w;
        ClipCard *card = w.screen->cards().first();

        rightClick(card);
        ActionSheet *sheet = w.presented<ActionSheet>();
        QVERIFY(sheet);
        // Without a memo the sheet offers メモを追加. Once a memo exists it offers メモを編集 and メモを削除
        // instead, as checked below.
        QCOMPARE(buttonTexts(sheet), (QStringList{"メモを追加", "ラベルを変更…", "コピー", "クリップを削除", "キャンセル"}));
        QTest::mouseClick(buttonNamed(sheet, QStringLiteral("メモを追加")), Qt::LeftButton);
        AlertDialog *alert = nullptr;
        QTRY_VERIFY((alert = w.presented<AlertDialog>()));
        // The memo is edited in a multi-line field.
        QVERIFY(qobject_cast<QPlainTextEdit *>(alert->textField()));
        QCOMPARE(buttonTexts(alert), (QStringList{"キャンセル", "保存"}));
        typeInto(alert, QStringLiteral("  大事\n二行目 "));
        QTest::mouseClick(buttonNamed(alert, QStringLiteral("保存")), Qt::LeftButton);
        // The memo is stored exactly as typed, with the leading and trailing spaces and the line
        // break kept, and the card shows the same text.
        QCOMPARE(json::optString(clipOf(5, 3), "memo").value_or(QString()), QStringLiteral("  大事\n二行目 "));
        QCOMPARE(card->memoText(), QStringLiteral("  大事\n二行目 "));

        // Each sheet or alert must be gone before the next right click, or presented could return
        // the old one.
        QTRY_VERIFY(!w.presented<AlertDialog>());
        rightClick(card);
        QTRY_VERIFY((sheet = w.presented<ActionSheet>()));
        QCOMPARE(buttonTexts(sheet), (QStringList{"メモを編集", "メモを削除", "ラベルを変更…", "コピー", "クリップを削除", "キャンセル"}));
        QTest::mouseClick(buttonNamed(sheet, QStringLiteral("メモを削除")), Qt::LeftButton);
        // Deleting the memo leaves an empty string in the clip's map, not a missing key.
        QCOMPARE(json::optString(clipOf(5, 3), "memo"), std::optional<QString>(QString()));
        QCOMPARE(card->memoText(), QString());

        QTRY_VERIFY(!w.presented<ActionSheet>());
        rightClick(card);
        QTRY_VERIFY((sheet = w.presented<ActionSheet>()));
        QTest::mouseClick(buttonNamed(sheet, QStringLiteral("コピー")), Qt::LeftButton);
        // Copy puts the clip's body on the clipboard.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("コピーされる本文"));

        QTRY_VERIFY(!w.presented<ActionSheet>());
        rightClick(card);
        QTRY_VERIFY((sheet = w.presented<ActionSheet>()));
        QTest::mouseClick(buttonNamed(sheet, QStringLiteral("クリップを削除")), Qt::LeftButton);
        QVERIFY(clipOf(5, 3).is_null());
        QVERIFY(w.screen->cards().isEmpty());
        QVERIFY(w.screen->emptyLabel()->isVisible());
    }

    void crossButtonRemovesAtOnce()
    {
        storeClip(6, 1, 0);
        storeClip(6, 2, 0);
        ClipsWindow w;
        QCOMPARE(w.screen->cards().size(), 2);
        // Cards are looked up by "topic-number". The cross removes the clip with no sheet and no
        // confirmation.
        QTest::mouseClick(w.screen->card(QStringLiteral("6-2"))->removeButton(), Qt::LeftButton);
        QCOMPARE(cardNumbers(w.screen), QList<qint64>{1});
        QVERIFY(clipOf(6, 2).is_null());
        QVERIFY(!w.presented<ActionSheet>() && !w.presented<AlertDialog>());
    }

    // A plain click opens the clip in place ("tap"). Meta+click or a middle click asks for a new
    // tab instead.
    void opensTheTopicWithItsStoredCountAtTheClip_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("how");
        QTest::newRow("click") << int(Qt::LeftButton) << int(Qt::NoModifier) << "tap";
        QTest::newRow("meta click") << int(Qt::LeftButton) << int(Qt::MetaModifier) << "newTab";
        QTest::newRow("middle click") << int(Qt::MiddleButton) << int(Qt::NoModifier) << "newTab";
    }
    void opensTheTopicWithItsStoredCountAtTheClip()
    {
        QFETCH(int, button);
        QFETCH(int, modifiers);
        QFETCH(QString, how);
        // The topic was read: its row holds the board's count and time.
        Json topics = Json::array();
        // The topic's row is given the board's count (240) and posting time, and the request must
        // carry these values.
        topics.push_back(json::parse(QByteArray(R"({"id":8,"title":"犬の話","comments":240,"posted_at":"2025/03/01 08:00","thumb":null})")));
        api_service::updateWatchedTopicsComments(topics);
        // The clip's own time differs from the topic's 2025/03/01 08:00, which shows which source
        // the request used.
        storeClip(8, 77, 0, QStringLiteral("本文"), QStringLiteral("2025/03/09 10:00"));
        QString opened;
        ClipOpenRequest request;
        ClipsWindow w([&](const ClipOpenRequest &r) { opened = "tap"; request = r; },
                      [&](const ClipOpenRequest &r) { opened = "newTab"; request = r; });
        ClipCard *card = w.screen->cards().first();
        QTest::mouseClick(card, Qt::MouseButton(button), Qt::KeyboardModifiers(modifiers), QPoint(card->width() / 2, 20));
        QCOMPARE(opened, how);
        // The request holds topic 8, its title, the stored count 240, the topic's posting time and
        // the clip's comment number 77.
        QCOMPARE(request, (ClipOpenRequest{8, QStringLiteral("犬の話"), 240, QStringLiteral("2025/03/01 08:00"), 77}));
    }

    void failedLoadKeepsTheClipsAndSaysSo()
    {
        storeClip(9, 1, 0);
        ClipsWindow w;
        QCOMPARE(w.screen->cards().size(), 1);
        // The good store's path, kept so it can be put back right after the failing reload.
        const QString good = AppDatabase::shared().filePath();
        QFile broken(_dir.filePath(QStringLiteral("broken%1.sqlite").arg(_round)));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        // 4096 bytes of 'x' are not a SQLite database, so reading clips from this file fails.
        broken.write(QByteArray(4096, 'x'));
        broken.close();
        AppDatabase::setShared(std::make_shared<AppDatabase>(broken.fileName()));
        QSignalSpy toasts(&AppToast::instance(), &AppToast::toastShown);
        // The reload runs against the broken store, and the good store is restored before any
        // check.
        w.screen->reload();
        AppDatabase::setShared(std::make_shared<AppDatabase>(good));
        // The card shown before the failure stays and the empty label stays hidden. The error
        // reaches the reader as one toast carrying the exception's text.
        QCOMPARE(w.screen->cards().size(), 1);
        QVERIFY(!w.screen->emptyLabel()->isVisible());
        QTRY_COMPARE(toasts.size(), 1);
        QVERIFY(toasts.first().first().toString().startsWith(QStringLiteral("クリップの読み込みに失敗しました: Exception: ")));
    }

    void reloadsWhenClipsChangeElsewhere()
    {
        ClipsWindow w;
        QVERIFY(w.screen->cards().isEmpty());
        storeClip(10, 4, 0);
        // Other views report clip changes by raising this notifier. The screen reloads in response
        // before raise returns, since the check that follows does not wait.
        clipsUpdateNotifier().raise();
        QCOMPARE(cardNumbers(w.screen), QList<qint64>{4});
        storeClip(10, 5, 0);
        w.screen->reload(); // the shell's Reload
        QCOMPARE(cardNumbers(w.screen), (QList<qint64>{5, 4}));
    }

    // A large archive holds the window while it is read: a switch back to the
    // section or to the window reads again only what was written meanwhile.
    void readsAgainOnlyWhenTheStoreChanged()
    {
        storeClip(12, 1, 0);
        ClipsWindow w;
        QCOMPARE(cardNumbers(w.screen), QList<qint64>{1});
        // listRevision changes with each read of the list. Getting the same value back after hide
        // and show, and after activation, shows nothing was read again.
        const quint64 shown = w.screen->state().listRevision();
        w.screen->hide();
        w.screen->show();
        // Application activation is the other trigger, besides showing the screen again.
        emit qApp->applicationStateChanged(Qt::ApplicationActive);
        QCOMPARE(w.screen->state().listRevision(), shown);

        // Written while hidden and without a word to the notifier (another view's store write).
        w.screen->hide();
        // Written while hidden, with no word to the notifier; showing the screen must still find
        // the new clip.
        storeClip(12, 2, 0);
        w.screen->show();
        QCOMPARE(cardNumbers(w.screen), (QList<qint64>{2, 1}));
        const quint64 afterShow = w.screen->state().listRevision();
        // A memo change made while the screen is shown is picked up when the application becomes
        // active.
        api_service::updateClippedCommentMemo(12, 1, QStringLiteral("別の画面で"));
        emit qApp->applicationStateChanged(Qt::ApplicationActive);
        QCOMPARE(w.screen->card(QStringLiteral("12-1"))->clip().memo, QStringLiteral("別の画面で"));
        QVERIFY(w.screen->state().listRevision() > afterShow);
    }

    // Removing a clip here tells the open topics (their clip marks), once,
    // and the screen does not read back what it already shows.
    void removingAClipTellsTheOtherViews()
    {
        storeClip(13, 1, 0);
        storeClip(13, 2, 0);
        ClipsWindow w;
        int raised = 0;
        // Counts the raises this screen's own removal causes; the subscription lasts as long as
        // sub is alive.
        const auto sub = clipsUpdateNotifier().listen([&] { ++raised; });
        const quint64 before = w.screen->state().listRevision();
        QTest::mouseClick(w.screen->card(QStringLiteral("13-2"))->removeButton(), Qt::LeftButton);
        QCOMPARE(raised, 1);
        // The revision moves exactly one step, so the single raise the removal sent did not lead
        // to another read.
        QCOMPARE(w.screen->state().listRevision(), before + 1);
        QCOMPARE(cardNumbers(w.screen), QList<qint64>{1});
        // Nothing else was written: showing the section again reads nothing.
        w.screen->hide();
        w.screen->show();
        QCOMPARE(w.screen->state().listRevision(), before + 1);
    }

    void buildsCardsAsTheyComeIntoReach()
    {
        // All 300 clips of topic 11 are written in one transaction, each with label 0.
        AppDatabase::shared().transaction([] {
            for (int i = 1; i <= 300; ++i)
                storeClip(11, i, 0);
        });
        ClipsWindow w;
        QTRY_VERIFY(!w.screen->cards().isEmpty());
        // A short wait lets any eager building run. Having fewer than 100 cards after it shows
        // cards are built only as they come into reach.
        QTest::qWait(50);
        const qsizetype first = w.screen->cards().size();
        QVERIFY2(first < 100, qPrintable(QString::number(first)));
        QScrollBar *bar = w.screen->scrollArea()->verticalScrollBar();
        // Each round scrolls to the bottom and lets events run, building more cards. It stops
        // after 200 rounds or once all 300 exist.
        for (int i = 0; i < 200 && w.screen->cards().size() < 300; ++i) {
            bar->setValue(bar->maximum());
            QCoreApplication::processEvents();
        }
        QCOMPARE(w.screen->cards().size(), 300);
        // Newest first, so the last card is No.1.
        QCOMPARE(w.screen->cards().last()->clip().no, 1);
        // A reload keeps the cards built and the place scrolled to.
        const int at = bar->value();
        // A notifier reload with nothing changed keeps all 300 cards and leaves the scroll value
        // where it was.
        clipsUpdateNotifier().raise();
        QCOMPARE(w.screen->cards().size(), 300);
        QCOMPARE(bar->value(), at);
    }

    void labelManagementAddsRenamesAndDeletes()
    {
        // Creates 📝マイコメント. The management page does not list it, but the clips screen shows it as
        // a chip at the end of this test.
        api_service::getOrCreateMyCommentLabel();
        ClipsWindow w;
        QSignalSpy toasts(&AppToast::instance(), &AppToast::toastShown);
        QTest::mouseClick(w.screen->menuButton(), Qt::LeftButton);
        ActionSheet *sheet = w.presented<ActionSheet>();
        QVERIFY(sheet);
        QCOMPARE(buttonTexts(sheet), (QStringList{"ラベル管理", "全ラベルを更新", "キャンセル"}));
        QTest::mouseClick(buttonNamed(sheet, QStringLiteral("ラベル管理")), Qt::LeftButton);
        LabelManagementScreen *page = nullptr;
        QTRY_VERIFY((page = qobject_cast<LabelManagementScreen *>(w.stack->currentPage())));
        QVERIFY(page->rows().isEmpty()); // neither 未分類 nor 📝マイコメント

        // Opens the add dialog, types the name and presses 追加. It returns the dialog, which may
        // already be dismissed, or nullptr if no dialog opened.
        const auto add = [&](const QString &name) -> AlertDialog * {
            QTest::mouseClick(page->addButton(), Qt::LeftButton);
            AlertDialog *alert = w.presented<AlertDialog>();
            if (!alert)
                return nullptr;
            typeInto(alert, name);
            QTest::mouseClick(buttonNamed(alert, QStringLiteral("追加")), Qt::LeftButton);
            return alert;
        };
        // Refused, and the dialog stays open saying why.
        const QList<QPair<QString, QString>> refusals{
            {QStringLiteral("   "), QStringLiteral("ラベル名を入力してください")},
            {QStringLiteral(" 📝マイコメント "), QStringLiteral("「📝マイコメント」は使えない名前です")}};
        // A blank name and the reserved name, surrounding spaces included, are refused. The dialog
        // stays open with a note saying why.
        for (const auto &[refused, why] : refusals) {
            AlertDialog *alert = add(refused);
            QVERIFY(alert);
            QVERIFY(!alert->isDismissed());
            QCOMPARE(alert->fieldNote(), why);
            QTest::mouseClick(buttonNamed(alert, QStringLiteral("キャンセル")), Qt::LeftButton);
            QTRY_VERIFY(!w.presented<AlertDialog>());
        }
        // The name is saved trimmed, as 仕事, which the first row shows below.
        QVERIFY(add(QStringLiteral(" 仕事 ")));
        QTRY_VERIFY(!w.presented<AlertDialog>());
        // A name another label has asks first: a second press adds it.
        AlertDialog *again = add(QStringLiteral("仕事"));
        QVERIFY(again);
        QVERIFY(!again->isDismissed());
        QCOMPARE(again->fieldNote(),
                 QStringLiteral("「仕事」という名前のラベルはすでにあります。同じ名前でよければもう一度「追加」を押してください"));
        // The first press on a duplicate name only warns; nothing is added yet.
        QCOMPARE(page->rows().size(), 1);
        QTest::mouseClick(buttonNamed(again, QStringLiteral("追加")), Qt::LeftButton);
        QTRY_VERIFY(!w.presented<AlertDialog>());
        QCOMPARE(page->rows().size(), 2); // a duplicate name is allowed
        QCOMPARE(page->rows().first()->nameText(), QStringLiteral("仕事"));
        // Two toasts, one for each label added.
        QTRY_COMPARE(toasts.size(), 2);
        QCOMPARE(toasts.at(0).first().toString(), QStringLiteral("ラベル「仕事」を追加しました"));

        // Rename the second: blank refused, then saved.
        QTest::mouseClick(page->rows().at(1), Qt::LeftButton);
        AlertDialog *rename = nullptr;
        QTRY_VERIFY((rename = w.presented<AlertDialog>()));
        QCOMPARE(buttonTexts(rename), (QStringList{"このラベルを削除", "キャンセル", "保存"}));
        typeInto(rename, QStringLiteral(" "));
        // A blank rename is refused and the dialog stays open.
        QTest::mouseClick(buttonNamed(rename, QStringLiteral("保存")), Qt::LeftButton);
        QVERIFY(!rename->isDismissed());
        typeInto(rename, QStringLiteral("趣味"));
        QTest::mouseClick(buttonNamed(rename, QStringLiteral("保存")), Qt::LeftButton);
        QTRY_VERIFY(!w.presented<AlertDialog>());
        QCOMPARE(page->rows().at(1)->nameText(), QStringLiteral("趣味"));
        QTRY_COMPARE(toasts.size(), 3);
        QCOMPARE(toasts.at(2).first().toString(), QStringLiteral("ラベル名を変更しました"));

        // Delete 趣味, which holds a clip: cancel first, then confirm.
        const qint64 hobby = labelNamed(QStringLiteral("趣味"));
        storeClip(12, 1, hobby);
        rightClick(page->rows().at(1));
        AlertDialog *confirm = nullptr;
        QTRY_VERIFY((confirm = w.presented<AlertDialog>()));
        // The confirmation carries a message label, shown here for a label that holds a clip.
        QVERIFY(confirm->findChild<QLabel *>() != nullptr);
        QCOMPARE(buttonTexts(confirm), (QStringList{"キャンセル", "削除"}));
        QTest::mouseClick(buttonNamed(confirm, QStringLiteral("キャンセル")), Qt::LeftButton);
        QTRY_VERIFY(!w.presented<AlertDialog>());
        QCOMPARE(page->rows().size(), 2);
        rightClick(page->rows().at(1));
        QTRY_VERIFY((confirm = w.presented<AlertDialog>()));
        QTest::mouseClick(buttonNamed(confirm, QStringLiteral("削除")), Qt::LeftButton);
        QTRY_VERIFY(!w.presented<AlertDialog>());
        QCOMPARE(page->rows().size(), 1);
        QTRY_COMPARE(toasts.size(), 4);
        QCOMPARE(toasts.at(3).first().toString(), QStringLiteral("ラベルを削除しました"));

        // Back on the clips screen: the clip moved to 未分類.
        page->navigationBar()->backButton()->click();
        QTRY_COMPARE(w.stack->currentPage(), static_cast<QWidget *>(w.screen));
        // Deleting the label moved clip 12-1 to 未分類. 📝マイコメント and 仕事 hold no clips, so they show no
        // count.
        QTRY_COMPARE(chipTexts(w.screen), (QStringList{"すべて(1)", "未分類(1)", "📝マイコメント", "仕事"}));
        QCOMPARE(cardNumbers(w.screen), QList<qint64>{1});
    }

    // A store that refuses writes (a full disk, say; made here by triggers
    // that fail every write of labels): each label action says so and the
    // list stays as it was; nothing ends the program.
    void labelWritesTheStoreRefusesSayItAndKeepTheList()
    {
        api_service::addClipLabel(QStringLiteral("仕事"));
        ClipsWindow w;
        QTest::mouseClick(w.screen->menuButton(), Qt::LeftButton);
        ActionSheet *sheet = w.presented<ActionSheet>();
        QVERIFY(sheet);
        QTest::mouseClick(buttonNamed(sheet, QStringLiteral("ラベル管理")), Qt::LeftButton);
        LabelManagementScreen *page = nullptr;
        QTRY_VERIFY((page = qobject_cast<LabelManagementScreen *>(w.stack->currentPage())));
        QCOMPARE(page->rows().size(), 1);

        {
            // A second connection, under its own name, opens the same file and adds triggers that
            // abort every insert, update and delete on clip_labels with a disk-full error.
            QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("refuser"));
            raw.setDatabaseName(AppDatabase::shared().filePath());
            QVERIFY(raw.open());
            QSqlQuery q(raw);
            for (const char *event : {"INSERT", "UPDATE", "DELETE"})
                QVERIFY(q.exec(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE %1 ON clip_labels "
                                              "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END")
                                   .arg(QLatin1String(event))));
            // The query and the connection are closed, and both go out of scope at the end of the
            // block, before removeDatabase drops the named connection.
            q.finish();
            raw.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("refuser"));
        QSignalSpy toasts(&AppToast::instance(), &AppToast::toastShown);

        QTest::mouseClick(page->addButton(), Qt::LeftButton);
        AlertDialog *alert = nullptr;
        QTRY_VERIFY((alert = w.presented<AlertDialog>()));
        typeInto(alert, QStringLiteral("趣味"));
        QTest::mouseClick(buttonNamed(alert, QStringLiteral("追加")), Qt::LeftButton);
        // The failed add gives a toast and the dialog still closes.
        QTRY_COMPARE(toasts.size(), 1);
        QTRY_VERIFY(!w.presented<AlertDialog>());

        QTest::mouseClick(page->rows().at(0), Qt::LeftButton);
        QTRY_VERIFY((alert = w.presented<AlertDialog>()));
        typeInto(alert, QStringLiteral("遊び"));
        QTest::mouseClick(buttonNamed(alert, QStringLiteral("保存")), Qt::LeftButton);
        QTRY_COMPARE(toasts.size(), 2);
        QTRY_VERIFY(!w.presented<AlertDialog>());

        rightClick(page->rows().at(0));
        QTRY_VERIFY((alert = w.presented<AlertDialog>()));
        QTest::mouseClick(buttonNamed(alert, QStringLiteral("削除")), Qt::LeftButton);
        QTRY_COMPARE(toasts.size(), 3);
        // All three failures give the same toast text.
        for (const QList<QVariant> &t : std::as_const(toasts))
            QCOMPARE(t.first().toString(), QStringLiteral("保存に失敗しました"));
        // The list keeps its single row, still named 仕事, and the label is still in the store.
        QCOMPARE(page->rows().size(), 1);
        QCOMPARE(page->rows().first()->nameText(), QStringLiteral("仕事"));
        QVERIFY(labelNamed(QStringLiteral("仕事")) > 0);
    }

    void deletedSelectedLabelLeavesNoChipSelected()
    {
        api_service::addClipLabel(QStringLiteral("消える"));
        const qint64 gone = labelNamed(QStringLiteral("消える"));
        storeClip(13, 1, gone);
        ClipsWindow w;
        QTest::mouseClick(w.screen->labelBar()->chip(gone), Qt::LeftButton);
        QCOMPARE(w.screen->cards().size(), 1);
        // The label is deleted through api_service, behind the screen's back, so the reload finds
        // its selected chip gone.
        api_service::deleteClipLabel(gone);
        w.screen->reload();
        for (ClipLabelChip *c : w.screen->labelBar()->chips())
            QVERIFY(!c->isSelectedChip());
        QVERIFY(w.screen->emptyLabel()->isVisible());
        // With the label gone its clip counts as 未分類, and no chip is selected.
        QCOMPARE(chipTexts(w.screen), (QStringList{"すべて(1)", "未分類(1)"}));
    }

    // すべて, the filter and the order, as a reader with labels meets them.
    void filtersAndOrdersTheShownCards()
    {
        api_service::addClipLabel(QStringLiteral("ニュース"));
        const qint64 news = labelNamed(QStringLiteral("ニュース"));
        // The bodies are in full-width Latin letters and half-width katakana. Below, "abc" and
        // "カタカナ" match them, so the filter matches across letter case and full- and half-width
        // forms.
        storeClip(31, 1, news, QStringLiteral("ＡＢＣの話"), QStringLiteral("2025/03/01 08:00"));
        storeClip(32, 2, 0, QStringLiteral("ｶﾀｶﾅの本文"), QStringLiteral("2025/03/09 08:00"));
        storeClip(33, 3, news, QStringLiteral("ふつう"), QStringLiteral("2025/02/01 08:00"));
        api_service::updateClippedCommentMemo(33, 3, QStringLiteral("あとで読む"));
        {
            ClipsWindow w;
            // The default order is by clipping time, newest first; clip 3 was stored last.
            QCOMPARE(cardNumbers(w.screen), (QList<qint64>{3, 2, 1}));
            QVERIFY(w.screen->cards().first()->clipDateText().startsWith(QStringLiteral("クリップ ")));
            QCOMPARE(w.screen->shownCountLabel()->text(), QStringLiteral("3件"));
            QTest::keyClicks(w.screen->filterField(), QStringLiteral("abc"));
            QCOMPARE(cardNumbers(w.screen), QList<qint64>{1});
            QCOMPARE(w.screen->shownCountLabel()->text(), QStringLiteral("1件"));
            w.screen->filterField()->clear();
            // insert puts the text in as one commit instead of key by key.
            w.screen->filterField()->insert(QStringLiteral("カタカナ")); // as an input method commits it
            QCOMPARE(cardNumbers(w.screen), QList<qint64>{2});
            // The filter also matches the memo (clip 3) and, below, the topic title (clip 2).
            w.screen->filterField()->setText(QStringLiteral("あとで"));
            QCOMPARE(cardNumbers(w.screen), QList<qint64>{3});
            w.screen->filterField()->setText(QStringLiteral("トピック32"));
            QCOMPARE(cardNumbers(w.screen), QList<qint64>{2});
            // The filter works within the chosen chip.
            QTest::mouseClick(w.screen->labelBar()->chip(news), Qt::LeftButton);
            // Clip 2 has no label, so under ニュース the filter matches nothing. The empty text then
            // differs from the one shown when there are no clips at all.
            QVERIFY(w.screen->cards().isEmpty());
            QVERIFY(w.screen->emptyLabel()->isVisible());
            QCOMPARE(w.screen->emptyLabel()->text(), QStringLiteral("一致するクリップはありません"));
            w.screen->filterField()->clear();
            QCOMPARE(cardNumbers(w.screen), (QList<qint64>{3, 1}));
            QCOMPARE(w.screen->emptyLabel()->isVisible(), false);

            QTest::mouseClick(w.screen->labelBar()->chip(clips::allLabelsId), Qt::LeftButton);
            QTest::mouseClick(w.screen->orderSwitch(), Qt::LeftButton, {}, w.screen->orderSwitch()->segmentRect(1).center());
            // Segment 1 orders by posting time, newest first: 2 (03/09), 1 (03/01), 3 (02/01).
            QCOMPARE(cardNumbers(w.screen), (QList<qint64>{2, 1, 3})); // newest post first
        }
        // The order is remembered.
        ClipsWindow again;
        // A new window starts in the order chosen before.
        QCOMPARE(again.screen->orderSwitch()->selectedIndex(), 1);
        QCOMPARE(cardNumbers(again.screen), (QList<qint64>{2, 1, 3}));
        QTest::mouseClick(again.screen->orderSwitch(), Qt::LeftButton, {}, again.screen->orderSwitch()->segmentRect(0).center());
        QCOMPARE(cardNumbers(again.screen), (QList<qint64>{3, 2, 1}));
    }

    // Control+click and Shift+click choose cards (they no longer open them);
    // the chosen move to a label together, or go together after one question
    // and come back from the toast's 元に戻す as they were.
    void chosenCardsMoveAndGoTogetherAndComeBack()
    {
        api_service::addClipLabel(QStringLiteral("ニュース"));
        const qint64 news = labelNamed(QStringLiteral("ニュース"));
        for (int no = 1; no <= 5; ++no)
            storeClip(40, no, 0);
        api_service::updateClippedCommentMemo(40, 4, QStringLiteral("メモ4"));
        QString opened;
        ClipsWindow w([&](const ClipOpenRequest &) { opened = "tap"; }, [&](const ClipOpenRequest &) { opened = "newTab"; });
        QTRY_COMPARE(cardNumbers(w.screen), (QList<qint64>{5, 4, 3, 2, 1}));
        // Card for a comment number, or nullptr when none is built.
        auto cardNo = [&](int no) {
            for (ClipCard *c : w.screen->cards())
                if (c->clip().no == no)
                    return c;
            return static_cast<ClipCard *>(nullptr);
        };
        auto click = [&](int no, Qt::KeyboardModifiers mods) {
            QTest::mouseClick(cardNo(no), Qt::LeftButton, mods, QPoint(cardNo(no)->width() / 2, 20));
        };
        auto chosen = [&] {
            QList<qint64> out;
            for (ClipCard *c : w.screen->cards())
                if (c->isSelected())
                    out << c->clip().no;
            return out;
        };
        QVERIFY(!w.screen->selectionBar()->isVisible());
        // Control+click toggles a card's selection and calls neither open callback.
        click(5, Qt::ControlModifier);
        click(3, Qt::ControlModifier);
        QCOMPARE(opened, QString());
        QCOMPARE(chosen(), (QList<qint64>{5, 3}));
        QVERIFY(w.screen->selectionBar()->isVisible());
        QCOMPARE(w.screen->selectionLabel()->text(), QStringLiteral("2件を選択中"));
        // Shift+click selects the range from the last toggled card (3) down to 1 and replaces what
        // was chosen before.
        click(1, Qt::ShiftModifier); // from 3, the last one toggled
        QCOMPARE(chosen(), (QList<qint64>{3, 2, 1}));
        // Control+Shift adds a range to what is already chosen, so 5 and 4 join 3, 2 and 1.
        click(5, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(chosen(), (QList<qint64>{5, 4, 3, 2, 1}));
        // Toggling 5 and 1 off leaves 4, 3, 2.
        click(5, Qt::ControlModifier);
        click(1, Qt::ControlModifier);
        QCOMPARE(chosen(), (QList<qint64>{4, 3, 2}));
        // Typing a filter keeps the chosen cards it still shows.
        w.screen->filterField()->setFocus();
        // 本文 matches every card, so all five stay shown and the choice is kept.
        w.screen->filterField()->insert(QStringLiteral("本文"));
        QCOMPARE(cardNumbers(w.screen), (QList<qint64>{5, 4, 3, 2, 1}));
        QCOMPARE(chosen(), (QList<qint64>{4, 3, 2}));
        w.screen->filterField()->clear();

        // To a label, in one step.
        w.screen->selectionButton(QStringLiteral("ラベルを変更…"))->click();
        ActionSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = w.presented<ActionSheet>()));
        // The current label is marked ✓: all three chosen cards are in 未分類.
        QCOMPARE(buttonTexts(sheet), (QStringList{"未分類 ✓", "ニュース", "キャンセル"}));
        QSignalSpy toasts(&AppToast::instance(), &AppToast::toastShown);
        QTest::mouseClick(buttonNamed(sheet, QStringLiteral("ニュース")), Qt::LeftButton);
        QTRY_COMPARE(toasts.size(), 1);
        QCOMPARE(toasts.at(0).first().toString(), QStringLiteral("3件を「ニュース」に移動しました"));
        for (int no : {2, 3, 4})
            QCOMPARE(clipOf(40, no).at("labelId").get<qint64>(), news);
        // Clip 5 was not chosen and keeps label 0.
        QCOMPARE(clipOf(40, 5).at("labelId").get<qint64>(), 0);
        // After the move the selection is cleared and the bar hides.
        QVERIFY(!w.screen->selectionBar()->isVisible());
        QCOMPARE(chipTexts(w.screen), (QStringList{"すべて(5)", "未分類(2)", "ニュース(3)"}));

        // Removed together, after one question; a held toast offers 元に戻す.
        auto *toastHold = new QObject;
        AppToast::instance().setSleeper([toastHold](std::chrono::milliseconds) { return pauseFor(toastHold, 1h); });
        const Json before4 = clipOf(40, 4);
        const Json before2 = clipOf(40, 2);
        // Control on 4, then Shift to 2, chooses 4, 3 and 2.
        click(4, Qt::ControlModifier);
        click(2, Qt::ShiftModifier);
        w.screen->selectionButton(QStringLiteral("削除"))->click();
        AlertDialog *confirm = nullptr;
        QTRY_VERIFY((confirm = w.presented<AlertDialog>()));
        QVERIFY(showsText(confirm, QStringLiteral("3件のクリップを削除")));
        QTest::mouseClick(buttonNamed(confirm, QStringLiteral("キャンセル")), Qt::LeftButton);
        QTRY_VERIFY(!w.presented<AlertDialog>());
        // Cancel removes nothing.
        QCOMPARE(cardNumbers(w.screen), (QList<qint64>{5, 4, 3, 2, 1}));
        w.screen->selectionButton(QStringLiteral("削除"))->click();
        QTRY_VERIFY((confirm = w.presented<AlertDialog>()));
        QTest::mouseClick(buttonNamed(confirm, QStringLiteral("削除")), Qt::LeftButton);
        QTRY_COMPARE(cardNumbers(w.screen), (QList<qint64>{5, 1}));
        QVERIFY(clipOf(40, 4).is_null());
        ToastView *toast = nullptr;
        QTRY_VERIFY((toast = AppToast::instance().currentToast()));
        QCOMPARE(toast->message(), QStringLiteral("3件のクリップを削除しました"));
        QCOMPARE(toast->actionText(), QStringLiteral("元に戻す"));
        // Only the action undoes: a click on the message does nothing.
        QTest::mouseClick(toast, Qt::LeftButton, {}, QPoint(10, toast->height() / 2));
        QCOMPARE(cardNumbers(w.screen), (QList<qint64>{5, 1}));
        QTest::mouseClick(toast, Qt::LeftButton, {}, toast->actionRect().center());
        QTRY_COMPARE(cardNumbers(w.screen), (QList<qint64>{5, 4, 3, 2, 1}));
        // Label, memo and the time of clipping, as they were.
        QCOMPARE(clipOf(40, 4), before4);
        QCOMPARE(clipOf(40, 2), before2);
        QCOMPARE(clipOf(40, 4).at("memo").get<std::string>(), std::string("メモ4"));
        // Deleting the hold ends the pause; the sleeper is then reset and the toast is left to
        // finish.
        delete toastHold;
        AppToast::instance().setSleeper([](std::chrono::milliseconds) -> QCoro::Task<> { co_return; });
        QTRY_VERIFY(!AppToast::instance().isPresenting());
    }

    // "ラベルを変更…" on one card's menu; a single removal has its undo too.
    void cardMenuChangesTheLabel()
    {
        api_service::addClipLabel(QStringLiteral("ニュース"));
        const qint64 news = labelNamed(QStringLiteral("ニュース"));
        storeClip(50, 1, 0);
        ClipsWindow w;
        rightClick(w.screen->cards().first());
        ActionSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = w.presented<ActionSheet>()));
        QTest::mouseClick(buttonNamed(sheet, QStringLiteral("ラベルを変更…")), Qt::LeftButton);
        QTRY_VERIFY((sheet = w.presented<ActionSheet>()) && showsText(sheet, QStringLiteral("ラベルを変更")));
        QTest::mouseClick(buttonNamed(sheet, QStringLiteral("ニュース")), Qt::LeftButton);
        QTRY_COMPARE(clipOf(50, 1).at("labelId").get<qint64>(), news);
        // The clip's only label is now ニュース, so 未分類 shows no count.
        QCOMPARE(chipTexts(w.screen), (QStringList{"すべて(1)", "未分類", "ニュース(1)"}));
    }

    // 元に戻す after the store dropped the un-clipped row (its topic's comments
    // were removed meanwhile): the clip is written anew, as it was.
    void undoBringsBackAClipWhoseRowWasDropped()
    {
        api_service::addClipLabel(QStringLiteral("ニュース"));
        const qint64 news = labelNamed(QStringLiteral("ニュース"));
        storeClip(55, 3, news, QStringLiteral("消えた行"));
        api_service::updateClippedCommentMemo(55, 3, QStringLiteral("メモ"));
        const Json before = clipOf(55, 3);
        auto *toastHold = new QObject;
        AppToast::instance().setSleeper([toastHold](std::chrono::milliseconds) { return pauseFor(toastHold, 1h); });
        ClipsWindow w;
        QTest::mouseClick(w.screen->cards().first()->removeButton(), Qt::LeftButton);
        QTRY_VERIFY(w.screen->cards().isEmpty());
        // The comment rows of topic 55 are removed after the clip went. Undo has to write the clip
        // from what it kept, not from the store.
        api_service::deleteTopicComments(55);
        QVERIFY(!AppDatabase::shared().getComment(55, 3));
        ToastView *toast = nullptr;
        QTRY_VERIFY((toast = AppToast::instance().currentToast()));
        // A single removal names the comment number in its toast.
        QCOMPARE(toast->message(), QStringLiteral("No.3 のクリップを削除しました"));
        QTest::mouseClick(toast, Qt::LeftButton, {}, toast->actionRect().center());
        QTRY_COMPARE(cardNumbers(w.screen), QList<qint64>{3});
        QCOMPARE(clipOf(55, 3), before);
        delete toastHold;
        AppToast::instance().setSleeper([](std::chrono::milliseconds) -> QCoro::Task<> { co_return; });
        QTRY_VERIFY(!AppToast::instance().isPresenting());
    }

    // Many labels: the bar says more chips lie beyond its edge, and its arrows scroll to them.
    void labelBarShowsWhatLiesBeyondItsEdge()
    {
        // 20 labels make the chips wider than the bar, so it can scroll.
        for (int i = 0; i < 20; ++i)
            api_service::addClipLabel(QStringLiteral("ラベル%1").arg(i));
        storeClip(60, 1, 0);
        ClipsWindow w;
        ClipLabelBar *bar = w.screen->labelBar();
        QTRY_VERIFY(bar->horizontalScrollBar()->maximum() > 0);
        QTRY_VERIFY(bar->scrollRightButton()->isVisible());
        QVERIFY(!bar->scrollLeftButton()->isVisible());
        QTest::mouseClick(bar->scrollRightButton(), Qt::LeftButton);
        QVERIFY(bar->horizontalScrollBar()->value() > 0);
        QVERIFY(bar->scrollLeftButton()->isVisible());
        // Pressing the right arrow until it hides must end at the scroll maximum.
        while (bar->scrollRightButton()->isVisible())
            QTest::mouseClick(bar->scrollRightButton(), Qt::LeftButton);
        QCOMPARE(bar->horizontalScrollBar()->value(), bar->horizontalScrollBar()->maximum());
        QTest::mouseClick(bar->scrollLeftButton(), Qt::LeftButton);
        QVERIFY(bar->scrollRightButton()->isVisible());
    }

    // The cards, chips and filter read on the reader's background, white or
    // black, under a light or a dark desktop.
    void cardsTakeTheReadingColours_data()
    {
        QTest::addColumn<QColor>("background");
        QTest::addColumn<bool>("darkDesktop");
        QTest::newRow("white, light desktop") << QColor(Qt::white) << false;
        QTest::newRow("white, dark desktop") << QColor(Qt::white) << true;
        QTest::newRow("black, light desktop") << QColor::fromRgba(0xFF121212) << false;
        QTest::newRow("black, dark desktop") << QColor::fromRgba(0xFF121212) << true;
    }
    void cardsTakeTheReadingColours()
    {
        QFETCH(QColor, background);
        QFETCH(bool, darkDesktop);
        const QPalette saved = QApplication::palette();
        if (darkDesktop) {
            QPalette dark = saved;
            dark.setColor(QPalette::Window, QColor(30, 30, 30));
            dark.setColor(QPalette::WindowText, Qt::white);
            dark.setColor(QPalette::Base, QColor(20, 20, 20));
            dark.setColor(QPalette::Text, Qt::white);
            QApplication::setPalette(dark);
        }
        SettingsService::instance().setBackgroundColor(background);
        // The text colour the settings give for this background; the body and the filter are
        // checked against it.
        const QColor text = SettingsService::instance().getTextColor();
        storeClip(70, 1, 0, QStringLiteral("読める本文"));
        api_service::updateClippedCommentMemo(70, 1, QStringLiteral("メモ"));
        {
            ClipsWindow w;
            QTRY_VERIFY(!w.screen->cards().isEmpty());
            ClipCard *card = w.screen->cards().first();
            QApplication::processEvents();
            const QImage shot = card->grab().toImage();
            // The card's own fill is the reading background (away from its border).
            QCOMPARE(QColor(shot.pixel(shot.width() / 2, 4 * shot.devicePixelRatio())).rgb(), background.rgb());
            // The body's text is drawn in the reading text colour.
            QLabel *body = nullptr;
            for (QLabel *l : card->findChildren<QLabel *>())
                if (l->text() == QStringLiteral("読める本文"))
                    body = l;
            QVERIFY(body);
            QCOMPARE(body->palette().color(QPalette::WindowText), text);
            // The page behind the cards too.
            QCOMPARE(w.screen->scrollArea()->viewport()->palette().color(QPalette::Window).rgb(), background.rgb());
            // The filter field's style sheet carries the text colour in the form Colors::css
            // writes it.
            QVERIFY(w.screen->filterField()->styleSheet().contains(Colors::css(text)));
        }
        // The settings and the palette outlive the test, so both are put back.
        SettingsService::instance().setBackgroundColor(Qt::white);
        QApplication::setPalette(saved);
    }

private:
    // _dir and _board last the whole run, and _round numbers the fresh stores of each test
    // function.
    QTemporaryDir _dir;
    DemoBoard _board{5};
    int _round = 0;
};

QTEST_MAIN(TestClipsScreen)
#include "test_clipsscreen.moc"
