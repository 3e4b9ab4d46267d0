// One controller notification (a delta that adds one comment) in a topic of
// 6,000 stored comments whose every page was visited, against the same
// notification in a topic of which only the first page was shown. Both
// views are open side by side in shown windows; the deltas alternate. The
// time is what the notification's listeners take on the thread that paints
// (the view refreshing and laying out its pages), from the first listener to
// the last; the board's answer and the storing of the comment are not in it.
#include "bench.h"
#include "storedtopicrows.h"

#include "board/apiservice.h"
#include "board/appconfig.h"
#include "board/boardconfig.h"
#include "logic/topicdetailcontroller.h"
#include "storage/appdatabase.h"
#include "storage/cacheservice.h"
#include "storage/preferences.h"
#include "storage/settingsservice.h"
#include "ui/kit/fonts.h"
#include "ui/reading/commentreturn.h"
#include "ui/reading/pagestrip.h"
#include "ui/reading/topicdetailpage.h"
#include "ui/reading/topicdetailview.h"
#include "ui/reading/topicpager.h"
#include "demoboard.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoroTask>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr int commentTotal = 6000;
constexpr int rounds = 15;

bool waitUntil(const std::function<bool()> &done, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

void drain(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A shown view of one stored topic, with the time of each notification of
// its controller: a listener registered before the view's and one after.
struct OpenTopic {
    std::unique_ptr<TopicDetailView> view;
    std::shared_ptr<TopicDetailController> controller;
    Observable::Subscription first, last;
    QElapsedTimer clock;
    double notifiedMs = 0;

    OpenTopic(qint64 id, const QString &title)
    {
        TopicDetailInputs in;
        in.topicId = id;
        in.title = title;
        in.commentCount = commentTotal;
        in.layout = TopicDetailLayout::embeddedPane;
        TopicDetailViewOptions options;
        options.makeController = [this](const TopicDetailInputs &i) {
            TopicDetailOptions o;
            o.deltaThrottleMs = 0;
            controller = TopicDetailController::create(i.topicId, i.title, i.commentCount, i.postedAt,
                                                       i.rememberPosition, o);
            first = controller->listen([this] { clock.start(); });
            return controller;
        };
        view = std::make_unique<TopicDetailView>(in, nullptr, options);
        last = controller->listen([this] { notifiedMs += double(clock.nsecsElapsed()) / 1e6; });
        view->resize(1000, 900);
        view->show();
    }

    bool loaded()
    {
        return waitUntil(
            [&] {
                TopicDetailPage *p = view->pager().pageWidget(view->pager().currentPage());
                return !controller->isLoading() && view->commentReturn().done() && !view->commentReturn().restoring()
                       && p && p->isLaidOut();
            },
            60000);
    }

    bool visit(int page)
    {
        view->pager().strip()->jumpTo(page);
        return waitUntil(
            [&] {
                TopicDetailPage *p = view->pager().pageWidget(page);
                return view->pager().currentPage() == page && p && p->isLaidOut()
                       && p->width() == view->pager().strip()->width();
            },
            10000);
    }

    // The notifications' time of one delta; negative when it added nothing.
    double delta(DemoBoard &board)
    {
        board.growTopic(view->inputs().topicId, 1);
        notifiedMs = 0;
        const qsizetype before = controller->comments().size();
        try {
            QCoro::waitFor(view->pager().fetchMore());
        } catch (const std::exception &e) {
            std::fprintf(stderr, "notify-after-paging: %s\n", e.what());
        }
        QApplication::processEvents();
        return controller->comments().size() == before + 1 ? notifiedMs : -1;
    }
};

void run()
{
    QLoggingCategory::setFilterRules(QStringLiteral("lumie.*.debug=false"));
    QTemporaryDir dir;
    const char *const locations[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"};
    QList<std::optional<QByteArray>> saved;
    for (const char *name : locations) {
        saved.append(qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt);
        qputenv(name, dir.filePath(QString::fromLatin1(name).toLower()).toUtf8());
    }
    const QFont appFont = QApplication::font();
    Fonts::applyToApplication();

    DemoBoard board(11);
    if (board.listen(0) == 0) {
        std::fprintf(stderr, "notify-after-paging: the demo board did not listen\n");
        return;
    }
    board.setGrowthInterval(0);
    BoardConfig config = BoardConfig::defaults();
    config.driveUrl = board.driveUrl();
    config.driveFileId = board.driveFileId();
    config.webOrigin = board.webOrigin();
    BoardConfig::setShared(config);
    AppConfig::setApiBase(board.apiBase());
    api_service::resetApiBase();
    Preferences::setShared(std::make_unique<Preferences>(dir.filePath(QStringLiteral("lumie.ini"))));
    SettingsService::setInstance(std::make_unique<SettingsService>());
    AppDatabase::setShared(std::make_shared<AppDatabase>(dir.filePath(QStringLiteral("app_db.sqlite"))));
    CacheService::reset();
    CacheService::initialize(dir.filePath(QStringLiteral("filecache")));

    // Two of the board's topics, grown to 6,000 comments and stored, so they
    // open from the store and a delta asks the board for what came after.
    QList<qint64> ids;
    for (qint64 id : board.topicIds())
        if (!board.isOldTopic(id) && board.commentTotal(id) <= commentTotal && ids.size() < 2)
            ids.append(id);
    for (qint64 id : ids) {
        board.growTopic(id, commentTotal - board.commentTotal(id));
        AppDatabase::shared().upsertComments(benchdata::storedTopicRows(id, commentTotal, board.origin().toString()));
    }
    {
        OpenTopic paged(ids.value(0), board.topicTitle(ids.value(0)));
        OpenTopic first(ids.value(1), board.topicTitle(ids.value(1)));
        bool ok = ids.size() == 2 && paged.loaded() && first.loaded();
        const int pages = paged.view->pager().pageCount();
        for (int p = 0; ok && p < pages; ++p)
            ok = paged.visit(p);
        // Back where the other view stands: a delta lays out the page that
        // grows when it is the one shown, which is not what is measured here.
        ok = ok && paged.visit(0);
        drain(300);
        std::vector<double> ours, base;
        for (int r = 0; ok && r < rounds; ++r) {
            const double a = paged.delta(board);
            const double b = first.delta(board);
            ok = a >= 0 && b >= 0;
            ours.push_back(a);
            base.push_back(b);
        }
        if (!ok) {
            std::fprintf(stderr, "notify-after-paging: the topics did not load, page or grow\n");
        } else {
            std::sort(ours.begin(), ours.end());
            std::sort(base.begin(), base.end());
            const double a = ours[ours.size() / 2], b = base[base.size() / 2];
            std::printf("bench notify-after-paging: ours %.2f ms, baseline %.2f ms, ratio %.2f\n", a, b, a / b);
            std::fprintf(stderr, "notify-after-paging: %d pages visited, %lld page widgets alive afterwards\n", pages,
                         static_cast<long long>(paged.view->pager().strip()->pages().size()));
            std::fflush(stdout);
        }
    }
    drain(100);
    CacheService::reset();
    AppDatabase::setShared(nullptr);
    QApplication::setFont(appFont);
    for (qsizetype i = 0; i < saved.size(); ++i) {
        if (saved[i])
            qputenv(locations[i], *saved[i]);
        else
            qunsetenv(locations[i]);
    }
}

} // namespace

LUMIE_BENCH("notify-after-paging", [] { run(); });
