// The check of clipped comments for replies and votes against the in-process
// demo board, its banner, what it writes back, that clips survive every path
// that could lose them, and that opening a clip keeps its topic's stored data.
#include "board/apiservice.h"
#include "board/boardconfig.h"
#include "board/http.h"
#include "clipsfixture.h"
#include "core/records.h"
#include "demoboard.h"
#include "demoenv.h"
#include "storage/appdatabase.h"
#include "storage/notifiers.h"
#include "ui/clips/clipcard.h"
#include "ui/clips/clipreplybanner.h"
#include "ui/kit/apptoast.h"
#include "ui/reading/topicdetailscreen.h"
#include "ui/reading/topicdetailview.h"
#include "ui/reading/topicpager.h"
#include "ui/shell/appsections.h"
#include "ui/shell/macshell.h"
#include "ui/shell/sectionbar.h"
#include "logic/topicdetailcontroller.h"
#include "waitfor.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace testing_support;
using namespace std::chrono_literals;

namespace {

// Walks every clip the API returns and gives back the first one whose topicId and no both match.
// With no match it returns an empty Json, so comparing a vanished clip with a stored one fails
// instead of crashing.
Json clipOf(qint64 topicId, int no)
{
    for (const Json &c : api_service::getClippedComments())
        if (c.at("topicId").get<qint64>() == topicId && c.at("no").get<int>() == no)
            return c;
    return Json();
}

// When optIntList yields nothing, for example because the key is absent, the result is an empty
// list. This lets the appends and size checks below run on clips without that list.
QList<qint64> intList(const Json &clip, const char *key) { return json::optIntList(clip, key).value_or(QList<qint64>()); }

} // namespace

// Every case shares one temporary directory and one demo board. init gives each case fresh stores,
// so clips, labels and topics never carry over from one case to the next.
class TestClipWatcher : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before any case. The board must be listening before its config is shared, because
    // the config is built from the listening board.
    void initTestCase()
    {
        QVERIFY(_dir.isValid());
        // User directories are pointed into the temporary directory before any store is created,
        // so nothing is written outside it.
        redirectUserDirs(_dir);
        // The run stops here if listen returns zero.
        QVERIFY(_board.listen(0) != 0);
        // Every api_service call in the cases goes through this shared config and so reaches the
        // demo board.
        BoardConfig::setShared(demoBoardConfig(_board));
        // Toast waits finish at once, so a toast shown during a case never holds it up in real
        // time.
        AppToast::instance().setSleeper([](std::chrono::milliseconds) -> QCoro::Task<> { co_return; });
    }
    // Runs before each case. The rising _round is passed to freshStores so each case gets stores
    // of its own.
    void init()
    {
        freshStores(_dir, ++_round, _board);
        // With sixty seconds on screen, a banner stays up until the case itself removes it, by a
        // tap or by setDisplayTime.
        ClipReplyBannerView::setDisplayTime(60s);
        _pauses.clear();
    }
    // Drops the shared database after the last case.
    void cleanupTestCase() { AppDatabase::setShared(nullptr); }

    void replyCheckNotesRepliesAndVotesAndShowsABanner()
    {
        const qint64 tid = readTopic();
        // The clip is taken before the reply and the vote exist, so the snapshot in before holds
        // the old counts.
        clipComment(tid, 3, 0);
        const Json before = clipOf(tid, 3);
        const int reply = _board.postComment(tid, QStringLiteral(">>3\n返信のテキストです"));
        // The vote goes through the API against the board. It has to finish before the refresh
        // reads the comment's new counts.
        QVERIFY(testing_support::waitFor(api_service::rateComment(tid, QStringLiteral("vbox3"), 1)));

        QList<bool> updating;
        // Records every value the notifier takes during the refresh. A single run should publish
        // true and then false, and nothing else.
        auto sub = clipsUpdatingNotifier().listen([&] { updating << clipsUpdatingNotifier().value(); });
        ClipOpenRequest opened;
        ClipsWindow w({}, [&](const ClipOpenRequest &r) { opened = r; }, options());
        // Clearing here makes the request count below cover only this refresh.
        _board.clearRequests();
        QTest::mouseClick(w.screen->refreshButton(), Qt::LeftButton);
        QTRY_VERIFY(!w.screen->state().isUpdatingThreads());

        ClipCard *card = w.screen->card(clips::clipKey(tid, 3));
        QVERIFY(card);
        // The notice joins the new reply's number and text with the vote change, which here is one
        // reply and a plus of one.
        QCOMPARE(card->noticeText(), QStringLiteral("返信 >>%1「返信のテキストです」, ＋1").arg(reply));
        QVERIFY(!card->showsChecking());
        QVERIFY(!w.screen->statusStrip()->isVisible());
        QCOMPARE(updating, (QList<bool>{true, false}));
        QCOMPARE(_board.requests(QStringLiteral("/api/comment/")).size(), 1);
        // The sleeper from options() records each pause. One clip gives exactly one pause of 2000
        // ms.
        QCOMPARE(_pauses, QList<std::chrono::milliseconds>{2000ms});

        const Json after = clipOf(tid, 3);
        // The reply's number is added after the anchors the clip already had, and the plus count
        // rises by the one vote.
        QCOMPARE(intList(after, "reverse_anchors"), intList(before, "reverse_anchors") + QList<qint64>{reply});
        QCOMPARE(after.at("plus").get<int>(), before.at("plus").get<int>() + 1);
        QVERIFY(card->markerText().contains(QStringLiteral("⟸%1").arg(intList(after, "reverse_anchors").size())));

        const QList<ClipReplyBannerView *> banners = ClipReplyBannerView::shownIn(w.screen);
        QCOMPARE(banners.size(), 1);
        QCOMPARE(banners.first()->text(), QStringLiteral("「返信のテキストです」"));
        // The banner's visible top, its geometry top plus its shadow, sits topMargin below the
        // stack's top inset.
        QCOMPARE(banners.first()->geometry().top() + ClipReplyBannerView::shadow, w.stack->topInset() + ClipReplyBannerView::topMargin);
        // Tapping the banner calls the open callback with the topic, the reply's number and the
        // stored topic total. If meta has no total, the expected value is -1.
        QTest::mouseClick(banners.first(), Qt::LeftButton);
        QCOMPARE(opened.topicId, tid);
        QCOMPARE(opened.commentNo, reply);
        QCOMPARE(opened.commentCount, json::optInt(*api_service::getTopicMetaFromDb(tid), "total").value_or(-1));
        QTRY_VERIFY(ClipReplyBannerView::shownIn(w.screen).isEmpty());
    }

    // A clip removed during a run is skipped without a request, and a failed request does not end
    // the run.
    void replyCheckSkipsRemovedClipsAndGoesOnAfterFailures()
    {
        const qint64 tid = readTopic();
        for (int no : {2, 4, 6})
            clipComment(tid, no, 0);
        ClipsWindow w({}, {}, options());
        QList<int> order;
        // The order is taken from the screen's state, not from the order of clipping, because the
        // hook and the failure below refer to the second and third clips as the run visits them.
        for (const ClipItem &c : w.screen->state().clips())
            order << c.no;
        QCOMPARE(order.size(), 3);
        // During the first pause the second clip goes; the third's request fails.
        _onPause = [&] {
            // The first pause comes after the first clip's request, so the second clip is removed
            // before its own turn.
            if (_pauses.size() == 1)
                w.screen->state().removeClip(tid, order[1]);
        };
        _board.failWithStatus(QStringLiteral("/api/comment/%1/%2").arg(tid).arg(order[2]), 500);
        _board.clearRequests();
        auto first = w.screen->refresh();
        // This call lands while the first run is still going. The request count below shows that
        // it adds nothing.
        auto second = w.screen->refresh(); // ignored: one run at a time
        QTRY_VERIFY(!w.screen->state().isUpdatingThreads());
        // The hook captures w by reference, so it is cleared before w goes out of scope.
        _onPause = {};
        const auto sent = _board.requests(QStringLiteral("/api/comment/"));
        // Two requests were sent: the first clip's and the third one's, which failed. The removed
        // clip was never asked for.
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[0].path, QStringLiteral("/api/comment/%1/%2").arg(tid).arg(order[0]));
        QCOMPARE(sent[1].path, QStringLiteral("/api/comment/%1/%2").arg(tid).arg(order[2]));
        QCOMPARE(_pauses.size(), 2); // none for the removed clip
        // The failed request shows no status strip, and both remaining clips keep their cards.
        QVERIFY(!w.screen->statusStrip()->isVisible());
        QCOMPARE(w.screen->cards().size(), 2);
    }

    // The screen goes while a reply check's request is under way: the run
    // ends when the answer comes, touching nothing of the screen.
    void replyCheckOutlivedByItsScreenEndsQuietly()
    {
        const qint64 tid = readTopic();
        clipComment(tid, 2, 0);
        clipComment(tid, 4, 0);
        // Each comment answer is held back by 150, so the window can be destroyed while the first
        // request is still waiting.
        _board.delayResponses(QStringLiteral("/api/comment/"), 150);
        // Counts finished replies on the shared network manager, so the case can wait until the
        // delayed answer has really arrived.
        QSignalSpy answered(&http::network(), &QNetworkAccessManager::finished);
        auto w = std::make_unique<ClipsWindow>(); // the real pauses, owned by the screen
        _board.clearRequests();
        auto run = w->screen->refresh();
        // Waits until the first clip's request has gone out before the screen is destroyed.
        QTRY_COMPARE(_board.requests(QStringLiteral("/api/comment/")).size(), 1);
        w.reset();
        // Allows up to five seconds for the held answer.
        QTRY_VERIFY_WITH_TIMEOUT(answered.size() >= 1, 5000);
        // Gives the run one more turn of the event loop, so it can go on after the answer with no
        // screen behind it.
        QCoreApplication::processEvents();
        QCOMPARE(_board.requests(QStringLiteral("/api/comment/")).size(), 1); // the second clip is not asked for
        // The ended run leaves the updating flag false.
        QVERIFY(!clipsUpdatingNotifier().value());
    }

    void theWatchsRunReportsRepliesAndStopsAtANetworkFailure()
    {
        const qint64 tid = readTopic();
        for (int no : {2, 4, 6})
            clipComment(tid, no, 0);
        ClipsWindow w({}, {}, options());
        QList<ClipCheckReport> finished;
        // Collects every report the state hands out. Both runs below should report, the failed one
        // included.
        w.screen->state().setCheckFinishedHandler([&](const ClipCheckReport &r) { finished << r; });

        // Every clip's request breaks off: the watch's run stops at the first.
        _board.dropConnection(QStringLiteral("/api/comment/"));
        _board.clearRequests();
        // Waits for the run to complete and takes its report. Only the first clip is asked about
        // before the run stops.
        std::optional<ClipCheckReport> report = testing_support::waitFor(w.screen->state().runReplyCheck(std::nullopt, true));
        QVERIFY(report && report->networkFailed);
        // Clips asked about (the network stack may send a broken-off request twice).
        QStringList asked;
        for (const DemoRequest &r : _board.requests(QStringLiteral("/api/comment/")))
            asked << r.path;
        // Duplicates are removed, so a resent broken-off request still counts as one clip asked
        // about.
        asked.removeDuplicates();
        QCOMPARE(asked.size(), 1);
        QVERIFY(!w.screen->state().isUpdatingThreads());
        QVERIFY(!w.screen->statusStrip()->isVisible());

        // The board back: the run goes through and reports the clip that got a reply.
        _board.clearFaults();
        // The reply anchors comment 4, so only that clip's report holds a reply, with its text in
        // quotes.
        const int reply = _board.postComment(tid, QStringLiteral(">>4 それな"));
        _board.clearRequests();
        report = testing_support::waitFor(w.screen->state().runReplyCheck(std::nullopt, true));
        QVERIFY(report && !report->networkFailed);
        // With the board back, all three clips are asked about in a single run.
        QCOMPARE(_board.requests(QStringLiteral("/api/comment/")).size(), 3);
        QCOMPARE(report->replies.size(), 1);
        QCOMPARE(report->replies[0].text, QStringLiteral("「それな」"));
        QCOMPARE(report->replies[0].open.topicId, tid);
        QCOMPARE(report->replies[0].open.commentNo, reply);
        // Two runs were made, and the handler received a report from each, failure or not.
        QCOMPARE(finished.size(), 2);
    }

    void noCandidateMeansNoRequestAndNoChange()
    {
        // The stored clip's topic id is one the board does not list, and its date is old. The
        // screen finds nothing to check for it.
        storeClip(999001, 1, 0, QStringLiteral("古い"), QStringLiteral("2020/01/01 10:00"));
        ClipsWindow w({}, {}, options());
        int statusShown = 0;
        // Counts the redraws that show the status strip. It must stay at zero.
        connect(w.screen, &ClipsScreen::redrawn, this, [&] { statusShown += w.screen->statusStrip()->isVisible(); });
        _board.clearRequests();
        // No request and no pause means the clip check ended before any network step.
        testing_support::waitFor(w.screen->checkAllLabels());
        QCOMPARE(_board.requests(QStringLiteral("/api/comment/")).size(), 0);
        QCOMPARE(statusShown, 0);
        QVERIFY(_pauses.isEmpty());
    }

    // Each row is an answer that must change nothing: a comment without counts, another comment's
    // counts, no comments at all, and values of the wrong type.
    void replyCheckWritesBackOnlyWhatTheAnswerHolds_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("missing counts and lists") << QByteArray(R"({"comments":[{"no":3}]})");
        QTest::newRow("another comment's answer")
            << QByteArray(R"({"comments":[{"no":4,"plus":0,"minus":0,"anchors":[],"reverse_anchors":[]}]})");
        QTest::newRow("no comments") << QByteArray(R"({"comments":[]})");
        QTest::newRow("wrong types") << QByteArray(R"({"comments":[{"no":3,"plus":"5","reverse_anchors":"none"}]})");
    }
    void replyCheckWritesBackOnlyWhatTheAnswerHolds()
    {
        QFETCH(QByteArray, answer);
        const qint64 tid = readTopic();
        clipComment(tid, 3, 0);
        const Json before = clipOf(tid, 3);
        // Precondition: the clip has something that wrongly written empty lists or zeros would
        // wipe out, either a reverse anchor or a plus above zero.
        QVERIFY(!intList(before, "reverse_anchors").isEmpty() || before.at("plus").get<int>() > 0);
        // Every comment request gets this fixed body, whatever the comment.
        _board.answerCustom(QStringLiteral("/api/comment/"), answer, "application/json");
        ClipsWindow w({}, {}, options());
        testing_support::waitFor(w.screen->refresh());
        // The stored clip must equal its earlier snapshot, and the card and banner must show
        // nothing new.
        QCOMPARE(clipOf(tid, 3), before);
        QCOMPARE(w.screen->card(clips::clipKey(tid, 3))->noticeText(), QString());
        QVERIFY(ClipReplyBannerView::shownIn(w.screen).isEmpty());
        // The pause after the clip is still taken when the answer carries nothing usable.
        QCOMPARE(_pauses.size(), 1);
    }

    void bannerGoesByItselfOrWhenDraggedUp()
    {
        ClipsWindow w;
        int taps = 0;
        // Shows a banner directly. Its tap callback counts taps so the case can check that a drag
        // is not counted as a tap.
        ClipReplyBannerView *dragged = ClipReplyBannerView::show(w.screen, QStringLiteral("「a」"), [&] { ++taps; });
        QVERIFY(dragged);
        const QPoint c = dragged->rect().center();
        QTest::mousePress(dragged, Qt::LeftButton, {}, c);
        // The move is 40 pixels upward with the left button still held, which is a drag and not a
        // tap.
        QMouseEvent move(QEvent::MouseMove, QPointF(c - QPoint(0, 40)), dragged->mapToGlobal(QPointF(c - QPoint(0, 40))),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(dragged, &move);
        QTRY_VERIFY(ClipReplyBannerView::shownIn(w.screen).isEmpty());
        QCOMPARE(taps, 0);

        // Banners shown after this line stay 50 ms. Both of the next two then leave on their own
        // within the QTRY wait.
        ClipReplyBannerView::setDisplayTime(50ms);
        ClipReplyBannerView::show(w.screen, QStringLiteral("「b」"), [&] { ++taps; });
        ClipReplyBannerView::show(w.screen, QStringLiteral("「c」"), [&] { ++taps; });
        QCOMPARE(ClipReplyBannerView::shownIn(w.screen).size(), 2); // the later lies over the earlier
        QTRY_VERIFY(ClipReplyBannerView::shownIn(w.screen).isEmpty());
        QCOMPARE(taps, 0);
    }

    // Six ways in which stored data is refetched, reset or failed, each of which must keep the
    // clip and its label. Deleting the label must move the clip to unclassified instead.
    void clipsSurviveEveryPathThatCouldLoseThem_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("toUnclassified");
        for (const char *p : {"topic refetched", "hard reload", "re-clipped", "removed from history", "failed batch", "restart"})
            QTest::newRow(p) << QString::fromLatin1(p) << false;
        QTest::newRow("label deleted") << QStringLiteral("label deleted") << true;
    }
    void clipsSurviveEveryPathThatCouldLoseThem()
    {
        QFETCH(QString, path);
        QFETCH(bool, toUnclassified);
        const qint64 tid = readTopic();
        // The clip has a label, a memo and a topic that gets 3 more comments. Each path then has
        // something to drop.
        api_service::addClipLabel(QStringLiteral("保存"));
        const qint64 label = labelNamed(QStringLiteral("保存"));
        clipComment(tid, 5, label);
        api_service::updateClippedCommentMemo(tid, 5, QStringLiteral("大事なメモ"));
        _board.growTopic(tid, 3);

        if (path == "topic refetched") {
            testing_support::waitFor(api_service::fetchCommentsWithPagination(tid));
        } else if (path == "hard reload") {
            api_service::deleteTopicComments(tid);
            testing_support::waitFor(api_service::fetchCommentsWithPagination(tid));
        } else if (path == "re-clipped") {
            clipComment(tid, 5, label);
        } else if (path == "removed from history") {
            api_service::addWatchedTopic(tid, QStringLiteral("t"), 10, std::nullopt);
            api_service::removeWatchedTopicId(tid);
            api_service::deleteTopicComments(tid);
        } else if (path == "failed batch") {
            _board.answerWrongType(QStringLiteral("/api/topic/"));
            // failureOf gives back the failure text. A non-empty text shows that the fetch really
            // failed after the wrong-type answer.
            QVERIFY(!failureOf([&] { testing_support::waitFor(api_service::fetchCommentsWithPagination(tid)); }).isEmpty());
        } else if (path == "restart") {
            // Simulates a restart by dropping the shared database and opening a new one on the
            // same file.
            const QString file = AppDatabase::shared().filePath();
            AppDatabase::setShared(nullptr);
            AppDatabase::setShared(std::make_shared<AppDatabase>(file));
        } else if (path == "label deleted") {
            api_service::deleteClipLabel(label);
        }

        // A new state reads the clips from the store alone, so anything a path lost shows up here.
        auto state = ClipsState::create();
        // Passes only when loadClips returns a value that converts to false.
        QVERIFY(!state->loadClips());
        QCOMPARE(state->clips().size(), 1);
        const ClipItem &clip = state->clips().first();
        QCOMPARE(clip.topicId, tid);
        QCOMPARE(clip.no, 5);
        QCOMPARE(clip.memo, std::optional<QString>(QStringLiteral("大事なメモ")));
        // Label 0 is unclassified, where a clip whose label was deleted ends up.
        QCOMPARE(clip.labelId, toUnclassified ? 0 : label);
    }

    void openingAClipKeepsTheTopicsStoredCountAndTime()
    {
        const qint64 tid = readTopic();
        clipComment(tid, 7, 0);
        // Snapshot of the stored meta. Opening the clip must leave it the same, count and time
        // included.
        const Json meta = *api_service::getTopicMetaFromDb(tid);
        // A full shell with the app's tabs and the reading openers installed, so a tap on a card
        // opens a real topic tab.
        MacShell shell(buildAppTabs());
        reading::installOpeners(&shell);
        shell.resize(1200, 800);
        shell.show();
        shell.selectSection(QStringLiteral("tab_clips"));
        auto *screen = qobject_cast<ClipsScreen *>(shell.sectionScreen(QStringLiteral("tab_clips")));
        QVERIFY(screen);
        ClipCard *card = nullptr;
        // The card appears only after the clips section has loaded, so the lookup is retried until
        // it succeeds.
        QTRY_VERIFY((card = screen->card(clips::clipKey(tid, 7))));
        // Taps at the card's horizontal middle, 20 pixels from its top.
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, 20));
        QCOMPARE(shell.tabsController().count(), 1);
        const TopicTab tab = shell.tabsController().tabs().first();
        QCOMPARE(tab.initialCommentNo, std::optional<qint64>(7));
        // The tab's comment count comes from the stored total, or -1 when there is none.
        QCOMPARE(tab.commentCount, int(json::optInt(meta, "total").value_or(-1)));
        auto *pane = qobject_cast<TopicDetailView *>(shell.topicArea()->paneFor(tid));
        QVERIFY(pane);
        QTRY_VERIFY_WITH_TIMEOUT(!pane->controller().isLoading(), 10000);
        // Allows up to ten seconds for loading and for the pager to bring comment 7 into sight.
        QTRY_COMPARE_WITH_TIMEOUT(pane->pager().commentInSight(), std::optional<qint64>(7), 10000);
        QCOMPARE(*api_service::getTopicMetaFromDb(tid), meta);

        // A second clip of the open topic jumps within its tab.
        clipComment(tid, 2, 0);
        // Raising the notifier makes the screen reload and build the card for the new clip.
        clipsUpdateNotifier().raise();
        QTRY_VERIFY((card = screen->card(clips::clipKey(tid, 2))));
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, 20));
        // The topic is already open, so the second clip moves the pager within the same tab and
        // opens no new one.
        QCOMPARE(shell.tabsController().count(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(pane->pager().commentInSight(), std::optional<qint64>(2), 10000);
    }

private:
    // A topic of the new list with its first page stored, as after reading it.
    qint64 readTopic()
    {
        // Takes the first topic on the new list with between 20 and 300 comments and stores its
        // first page. If none fits it returns 0, and clipComment then finds nothing to clip.
        testing_support::waitFor(api_service::fetchNewTopicsWithCache());
        for (qint64 id : _board.newTopicIds()) {
            if (_board.commentTotal(id) >= 20 && _board.commentTotal(id) <= 300) {
                testing_support::waitFor(api_service::fetchCommentsWithPagination(id));
                return id;
            }
        }
        return 0;
    }
    // Only a comment with number no among the stored records is clipped. A number that has not
    // been stored leaves the clips unchanged.
    void clipComment(qint64 tid, int no, qint64 label)
    {
        for (const Comment &c : api_service::getCommentRecordsFromDb(tid))
            if (c.no == no)
                api_service::addClippedComment(tid, _board.topicTitle(tid), c, label);
    }
    // The sleeper records each pause, runs the _onPause hook if one is set, and returns without
    // waiting.
    ClipsStateOptions options()
    {
        ClipsStateOptions o;
        o.sleep = [this](std::chrono::milliseconds ms) -> QCoro::Task<> {
            _pauses << ms;
            if (_onPause)
                _onPause();
            co_return;
        };
        return o;
    }

    QTemporaryDir _dir;
    // Built once for all cases and served over HTTP from initTestCase on.
    DemoBoard _board{11};
    int _round = 0;
    // The pauses taken by the sleeper from options(), in order. Cleared before every case.
    QList<std::chrono::milliseconds> _pauses;
    // Runs inside each recorded pause. A case sets it to change clips in the middle of a run.
    std::function<void()> _onPause;
};

QTEST_MAIN(TestClipWatcher)
#include "test_clipwatcher.moc"
