// The topic view on a bad day, offscreen against the demo board's fault
// knobs: what failed is retried from the same control, what was shown stays,
// and nothing the board refused is counted.
#include "core/json.h"
#include "storage/appdatabase.h"
#include "storage/preferences.h"
#include "storage/storageapi.h"
#include "ui/kit/navigationstack.h"
#include "ui/reading/topicdetailscreen.h"
#include "ui/kit/apptoast.h"
#include "ui/reading/commenttile.h"
#include "ui/reading/topicdetailheader.h"
#include "ui/reading/topicdetailpage.h"
#include "ui/reading/topicdetailview.h"
#include "demoboard.h"
#include "demoenv.h"
#include "storerefusal.h"
#include "transportfaults.h"

#include <QHelpEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "detailviewfixture.h"

using namespace detail_fixture;

namespace {

void press(QWidget *w, QPointF at)
{
    QTest::mousePress(w, Qt::LeftButton, {}, at.toPoint());
    QTest::mouseRelease(w, Qt::LeftButton, {}, at.toPoint());
}

// The board's own refusals, and those in transit (which shrink the client's
// time-out and size limit while `transport` holds them).
void applyFault(DemoBoard &board, const QString &path, const QString &kind,
                std::optional<testing_support::TransportFault> &transport)
{
    if (testing_support::transportFaults().contains(kind))
        transport.emplace(board, path, kind);
    else if (kind == QLatin1String("500"))
        board.failWithStatus(path, 500);
    else if (kind == QLatin1String("404"))
        board.failWithStatus(path, 404);
    else if (kind == QLatin1String("malformed"))
        board.answerMalformed(path);
    else if (kind == QLatin1String("wrong type"))
        board.answerWrongType(path);
    else if (kind == QLatin1String("empty"))
        board.answerEmpty(path);
    else if (kind == QLatin1String("dropped"))
        board.dropConnection(path);
    else
        qFatal("unknown fault %s", qPrintable(kind));
}

void addFaultRows()
{
    QTest::addColumn<QString>("fault");
    for (const char *kind : {"500", "404", "malformed", "wrong type", "empty", "dropped"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
    for (const QString &kind : testing_support::transportFaults())
        QTest::newRow(qPrintable(kind)) << kind;
}

} // namespace

class TestTopicDetailFaults : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(_dir.isValid());
        testing_support::redirectUserDirs(_dir);
        QVERIFY(_board.listen(0) != 0);
        BoardConfig config = testing_support::demoBoardConfig(_board);
        config.reportFormUrl = QString();
        BoardConfig::setShared(config);
        for (qint64 id : _board.topicIds())
            if (_board.commentTotal(id) >= 250 && !_board.isOldTopic(id)) {
                _topic = id;
                break;
            }
        QVERIFY(_topic != 0);
        AppToast::instance().setSleeper([](std::chrono::milliseconds) -> QCoro::Task<> { co_return; });
    }
    void init()
    {
        ++_round;
        testing_support::freshStores(_dir, _round, _board);
    }
    void cleanup()
    {
        _window.reset();
        _transport.reset();
        _board.clearFaults();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void failedFirstPageShowsTheFailureAndReloadRecovers_data() { addFaultRows(); }
    void failedFirstPageShowsTheFailureAndReloadRecovers()
    {
        QFETCH(QString, fault);
        applyFault(_board, QStringLiteral("/api/topic/"), fault, _transport);
        _window = std::make_unique<ViewWindow>(_topic, _board.commentTotal(_topic));
        TopicDetailView *v = _window->view;
        QTRY_VERIFY(!_board.requests(QStringLiteral("/api/topic/")).isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!v->controller().isLoading(), 10000);
        QVERIFY(v->displayed().comments().isEmpty());
        QTRY_VERIFY(v->emptyLabel()->isVisible());
        // A failure, not an empty topic, with a way to try again.
        QCOMPARE(v->emptyLabel()->text(), QStringLiteral("コメントを読み込めませんでした"));
        QVERIFY(v->retryButton()->isVisible());
        QVERIFY(AppDatabase::shared().getCommentsForTopic(_topic).isEmpty()); // nothing half-stored

        // The board is back: the header's reload brings the comments.
        _board.clearFaults();
        QVERIFY(v->header()->reloadButton()->isEnabled());
        v->header()->reloadButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!v->displayed().comments().isEmpty(), 10000);
    }

    void failedLoadMoreKeepsCommentsAndCanBeTriedAgain_data() { addFaultRows(); }
    void failedLoadMoreKeepsCommentsAndCanBeTriedAgain()
    {
        QFETCH(QString, fault);
        storeTopic(_topic, 30);
        _window = std::make_unique<ViewWindow>(_topic, 30);
        TopicDetailView *v = _window->view;
        QTRY_VERIFY(settled(v));
        QPushButton *more = v->pager().currentPageWidget()->loadMoreButton();
        QVERIFY(more->isVisibleTo(v->pager().currentPageWidget()));
        applyFault(_board, QStringLiteral("/api/topic/"), fault, _transport);
        more->click();
        QTRY_VERIFY(!_board.requests(QStringLiteral("/api/topic/")).isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!v->pager().isLoadingMore(), 10000);
        QCOMPARE(v->displayed().comments().size(), 30);
        more = v->pager().currentPageWidget()->loadMoreButton();
        QVERIFY(more->isEnabled());
        QCOMPARE(more->text(), QStringLiteral("さらに読み込む"));
    }

    void failedHardReloadKeepsTheComments_data() { addFaultRows(); }
    void failedHardReloadKeepsTheComments()
    {
        QFETCH(QString, fault);
        storeTopic(_topic, 30);
        _window = std::make_unique<ViewWindow>(_topic, 30);
        TopicDetailView *v = _window->view;
        QTRY_VERIFY(settled(v));
        applyFault(_board, QStringLiteral("/api/topic/"), fault, _transport);
        v->header()->menuButton()->click();
        QPushButton *reload = nullptr;
        QTRY_VERIFY((reload = sheetButton(QStringLiteral("再読み込み"))));
        reload->click();
        QTRY_VERIFY(!_board.requests(QStringLiteral("/api/topic/")).isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!v->controller().isLoading(), 10000);
        QCOMPARE(v->displayed().comments().size(), 30);
        QCOMPARE(AppDatabase::shared().getCommentsForTopic(_topic).size(), 30);
        QTRY_VERIFY(v->pager().currentPageWidget() && v->pager().currentPageWidget()->tileForNo(1));
    }

    void refusedOrBrokenVoteChangesNothing_data()
    {
        // An empty or non-JSON answer counts as accepted, as the board's own
        // page treats it; an error status or a dropped connection never does.
        QTest::addColumn<QString>("fault");
        for (const char *kind : {"500", "404", "dropped"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }
    void refusedOrBrokenVoteChangesNothing()
    {
        QFETCH(QString, fault);
        storeTopic(_topic, 30);
        _window = std::make_unique<ViewWindow>(_topic, 30);
        TopicDetailView *v = _window->view;
        QTRY_VERIFY(settled(v));
        CommentTile *three = v->pager().currentPageWidget()->tileForNo(3);
        QVERIFY(three && three->votesEnabled());
        const QString plusBefore = three->layoutGeometry().plusText();
        const QString minusBefore = three->layoutGeometry().minusText();

        applyFault(_board, QStringLiteral("/topics/post_value"), fault, _transport);
        press(three, three->layoutGeometry().plusRect().center());
        QTRY_VERIFY(!_board.requests(QStringLiteral("/topics/post_value")).isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(_board.requests(QStringLiteral("/topics/post_value")).size() >= (fault == QLatin1String("dropped") ? 2 : 1), 10000);
        // A second, accepted vote answered after the broken one: once it shows,
        // the broken one has been handled too.
        _board.clearFaults();
        press(three, three->layoutGeometry().minusRect().center());
        QTRY_VERIFY_WITH_TIMEOUT(three->layoutGeometry().minusText() != minusBefore, 10000);
        QCOMPARE(three->layoutGeometry().plusText(), plusBefore);
        QCOMPARE(AppDatabase::shared().getCommentsForTopic(_topic).value(2).plus, 3);
    }

    void unreadableHiddenListOpensTheViewHidingNothing_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("not JSON") << QStringLiteral("[1, 2");
        QTest::newRow("an object") << QStringLiteral("{\"no\": 3}");
        QTest::newRow("texts") << QStringLiteral("[\"3\"]");
        QTest::newRow("past 64 bits") << QStringLiteral("[9223372036854775808]");
    }
    void unreadableHiddenListOpensTheViewHidingNothing()
    {
        QFETCH(QString, stored);
        storeTopic(_topic, 30);
        const QString key = PrefKeys::blockedComments(_topic);
        QVERIFY(Preferences::shared().setText(key, stored));
        _window = std::make_unique<ViewWindow>(_topic, 30);
        TopicDetailView *v = _window->view;
        QTRY_VERIFY(settled(v));
        QCOMPARE(v->displayed().comments().size(), 30);

        // Hiding still takes the comment out of this view and says it is not
        // kept; the stored text is left for a later look.
        QSignalSpy toasts(&AppToast::instance(), &AppToast::toastShown);
        QTest::mouseClick(v->pager().currentPageWidget()->tileForNo(3), Qt::RightButton, {}, QPoint(40, 10));
        QPushButton *hide = nullptr;
        QTRY_VERIFY((hide = sheetButton(QStringLiteral("通報して非表示にする"))));
        hide->click();
        QTRY_VERIFY(!v->pager().currentPageWidget()->tileForNo(3));
        QCOMPARE(v->displayed().comments().size(), 29);
        QTRY_VERIFY(!toasts.isEmpty()); // then the report form's (none is configured here)
        QCOMPARE(toasts.first().first().toString(), QStringLiteral("保存に失敗しました"));
        QCOMPARE(Preferences::shared().getText(key), std::optional<QString>(stored));
    }

    // Opening a stored topic while the store refuses writes: the history
    // entry (and the my-comment label) cannot be kept, which is said, and the
    // topic shows all the same instead of loading for ever.
    void openingWhileTheStoreRefusesShowsTheTopic_data()
    {
        QTest::addColumn<testing_support::Refusal>("refusal");
        QTest::newRow("read-only") << testing_support::Refusal::readOnly;
        QTest::newRow("locked") << testing_support::Refusal::locked;
    }
    void openingWhileTheStoreRefusesShowsTheTopic()
    {
        QFETCH(testing_support::Refusal, refusal);
        storeTopic(_topic, 30);
        testing_support::StoreRefusal refused(refusal);
        QVERIFY(refused.holds());
        QSignalSpy toasts(&AppToast::instance(), &AppToast::toastShown);
        _window = std::make_unique<ViewWindow>(_topic, 30);
        TopicDetailView *v = _window->view;
        QTRY_VERIFY(settled(v));
        QCOMPARE(v->displayed().comments().size(), 30);
        QVERIFY(v->pager().currentPageWidget()->tileForNo(1));
        QVERIFY(!v->emptyLabel()->isVisible());
        QTRY_COMPARE(toasts.size(), 1);
        QCOMPARE(toasts.first().first().toString(), QStringLiteral("保存に失敗しました"));
    }

    // Hiding while another program holds the file of per-topic state: the
    // write fails once its wait runs out; that is said, the comment stays
    // shown and the report form is not opened, and nothing of the failed
    // list is kept, on disk or for the run. Once the file is free, hiding
    // goes through.
    void hidingTheTopicStateFileRefusesIsSaidAndChangesNothing()
    {
        storeTopic(_topic, 30);
        const QString key = PrefKeys::blockedComments(_topic);
        _window = std::make_unique<ViewWindow>(_topic, 30);
        TopicDetailView *v = _window->view;
        QTRY_VERIFY(settled(v));
        QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("state-holder"));
        holder.setDatabaseName(Preferences::shared().topicStatePath());
        QVERIFY(holder.open());
        QVERIFY(QSqlQuery(holder).exec(QStringLiteral("BEGIN IMMEDIATE")));
        QSignalSpy toasts(&AppToast::instance(), &AppToast::toastShown);

        QTest::mouseClick(v->pager().currentPageWidget()->tileForNo(3), Qt::RightButton, {}, QPoint(40, 10));
        QPushButton *hide = nullptr;
        QTRY_VERIFY((hide = sheetButton(QStringLiteral("通報して非表示にする"))));
        hide->click();
        // The write waits out its busy time (five seconds) before it gives up.
        QTRY_COMPARE_WITH_TIMEOUT(toasts.size(), 1, 15000);
        QCOMPARE(toasts.first().first().toString(), QStringLiteral("保存に失敗しました"));
        QVERIFY(v->pager().currentPageWidget()->tileForNo(3));
        QCOMPARE(v->displayed().comments().size(), 30);
        QCOMPARE(Preferences::shared().getText(key), std::nullopt);

        QVERIFY(QSqlQuery(holder).exec(QStringLiteral("ROLLBACK")));
        holder.close();
        holder = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("state-holder"));
        toasts.clear();
        QTRY_VERIFY(!sheetButton(QStringLiteral("キャンセル")));
        QTest::mouseClick(v->pager().currentPageWidget()->tileForNo(3), Qt::RightButton, {}, QPoint(40, 10));
        QTRY_VERIFY((hide = sheetButton(QStringLiteral("通報して非表示にする"))));
        hide->click();
        QTRY_VERIFY(!v->pager().currentPageWidget()->tileForNo(3));
        QCOMPARE(Preferences::shared().getText(key), std::optional<QString>(QStringLiteral("[3]")));
        for (const QVariantList &toast : std::as_const(toasts))
            QVERIFY(toast.first().toString() != QStringLiteral("保存に失敗しました"));
    }

    // A title and posting time holding markup are shown as the text they
    // are, in the header and its tooltip: nothing bold, no image loaded from
    // the disk, no request for one to the address named.
    void boardTextInTheHeaderIsTextAndLoadsNothing()
    {
        storeTopic(_topic, 30);
        QImage square(48, 48, QImage::Format_RGB32);
        square.fill(Qt::red);
        const QString local = _dir.filePath(QStringLiteral("title.png"));
        QVERIFY(square.save(local, "PNG"));
        const QString title = QStringLiteral("<b>太字</b><img src=\"%1\">").arg(QUrl::fromLocalFile(local).toString());
        const QString posted = QStringLiteral("<i>2025/01/10</i><img src=\"http://127.0.0.1:%1/probe.png\">").arg(_board.port());
        TopicDetailShortcutController shortcuts;
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *stack = new NavigationStack(&window);
        layout->addWidget(stack);
        auto *view = new TopicDetailPane(_topic, title, 30, posted, &shortcuts);
        stack->setRootPage(view);
        window.resize(900, 720);
        window.show();
        QTRY_VERIFY(settled(view));
        _board.clearRequests();

        QCOMPARE(view->header()->titleLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(view->header()->subtitleLabel()->textFormat(), Qt::PlainText);
        QVERIFY(view->header()->titleLabel()->text().startsWith(QStringLiteral("<b>太字"))); // literal, as far as it fits
        QVERIFY(view->header()->subtitleLabel()->text().contains(QStringLiteral("<i>2025/01/10</i>")));
        // One line high: an image laid out in it would make it 48 pixels tall.
        QVERIFY(view->header()->titleLabel()->sizeHint().height() < 40);
        // The tooltip reads back as the title itself and names no image.
        QTextDocument tip;
        tip.setHtml(view->header()->titleLabel()->toolTip());
        QCOMPARE(tip.toPlainText(), title);
        QVERIFY(!view->header()->titleLabel()->toolTip().contains(QStringLiteral("<img")));
        QHelpEvent hover(QEvent::ToolTip, QPoint(5, 5), view->header()->titleLabel()->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(view->header()->titleLabel(), &hover);
        QApplication::processEvents();
        QCOMPARE(_board.requests(QStringLiteral("/probe.png")).size(), 0);
    }

    // A store that refuses the write, read-only or held by another writer:
    // clipping, un-clipping and clipping under a chosen label each say
    // 保存に失敗しました and leave the comment as it was; nothing ends the
    // program.
    void commentWritesTheStoreRefusesAreSaidAndChangeNothing_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<testing_support::Refusal>("refusal");
        for (const char *action : {"clip", "un-clip", "clip under a label"}) {
            QTest::addRow("%s, read-only", action) << QString::fromLatin1(action) << testing_support::Refusal::readOnly;
            QTest::addRow("%s, locked", action) << QString::fromLatin1(action) << testing_support::Refusal::locked;
        }
    }
    void commentWritesTheStoreRefusesAreSaidAndChangeNothing()
    {
        QFETCH(QString, action);
        QFETCH(testing_support::Refusal, refusal);
        storeTopic(_topic, 30);
        const bool clipped = action == QLatin1String("un-clip");
        if (clipped) {
            Comment three;
            three.no = 3;
            three.body = QStringLiteral("b");
            api_service::addClippedComment(_topic, QStringLiteral("t"), three, 0);
        }
        if (action == QLatin1String("clip under a label"))
            api_service::addClipLabel(QStringLiteral("あとで読む"));
        _window = std::make_unique<ViewWindow>(_topic, 30);
        TopicDetailView *v = _window->view;
        QTRY_VERIFY(settled(v));
        const QList<Json> clipsBefore = api_service::getClippedComments();
        const CommentUserStatus status = v->controller().getUserStatus(3);
        QCOMPARE(status, clipped ? CommentUserStatus::clipped : CommentUserStatus::none);
        std::optional<testing_support::StoreRefusal> refused;
        refused.emplace(refusal);
        QVERIFY(refused->holds());
        QSignalSpy toasts(&AppToast::instance(), &AppToast::toastShown);

        QTest::mouseClick(v->pager().currentPageWidget()->tileForNo(3), Qt::RightButton, {}, QPoint(40, 10));
        const QString entry = clipped ? QStringLiteral("クリップから削除する") : QStringLiteral("クリップに登録する");
        QPushButton *button = nullptr;
        QTRY_VERIFY((button = sheetButton(entry)));
        button->click();
        if (action == QLatin1String("clip under a label")) {
            QPushButton *label = nullptr;
            QTRY_VERIFY((label = sheetButton(QStringLiteral("あとで読む"))));
            label->click();
        }
        QTRY_COMPARE(toasts.size(), 1);
        QCOMPARE(toasts.first().first().toString(), QStringLiteral("保存に失敗しました"));
        refused.reset();
        QCOMPARE(v->controller().getUserStatus(3), status);
        QCOMPARE(api_service::getClippedComments(), clipsBefore);
    }

private:
    QTemporaryDir _dir;
    DemoBoard _board{5};
    qint64 _topic = 0;
    int _round = 0;
    std::unique_ptr<ViewWindow> _window;
    std::optional<testing_support::TransportFault> _transport;
};

QTEST_MAIN(TestTopicDetailFaults)
#include "test_topicdetailfaults.moc"
