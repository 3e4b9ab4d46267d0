// Opening a stored topic of 10,000 comments in a shown 1400×900 window:
// the wall time from constructing the view (which starts the controller's
// init) to its first page built and laid out at the window's width.
// Reported only, as the median of several openings. Opening from the store
// sends no request; the loopback demo board is there only for the API base
// and the thumbnails the tiles load once they are shown.
//
// open-stored-topic-heavy: the same opening with a long-time reader's
// profile (its database and per-topic state) against an empty profile,
// openings alternating.
#include "bench.h"
#include "heavyfixture.h"
#include "storedtopicrows.h"

#include "board/apiservice.h"
#include "board/appconfig.h"
#include "board/boardconfig.h"
#include "storage/appdatabase.h"
#include "storage/cacheservice.h"
#include "storage/preferences.h"
#include "storage/settingsservice.h"
#include "ui/kit/fonts.h"
#include "ui/kit/navigationstack.h"
#include "ui/reading/pagestrip.h"
#include "ui/reading/topicdetailpage.h"
#include "ui/reading/topicdetailscreen.h"
#include "ui/reading/topicpager.h"
#include "demoboard.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr qint64 topicId = 616161;
constexpr int commentTotal = 10000;
constexpr int openings = 11;
constexpr qint64 giveUpMs = 60000;

// Lets queued work (image replies, deferred deletes) finish between openings
// so one opening's leftovers do not land in the next one's time.
void drain(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool firstPageLaidOut(const TopicDetailView *view)
{
    const TopicDetailPage *page = view->pager().pageWidget(0);
    return page && page->isLaidOut() && !page->numbers().isEmpty() && page->width() == view->pager().strip()->width()
           && page->width() > 0;
}

// What an opening reads: the database and the per-topic state file (empty:
// a fresh one per opening).
struct Profile {
    std::shared_ptr<AppDatabase> database;
    QString topicState;
};

// One opening; the time in ms, or a negative value when the page never came.
double openOnce(int round, const QTemporaryDir &dir, const Profile &profile)
{
    AppDatabase::setShared(profile.database);
    // A fresh preferences file and no saved position for the topic, so the view shows page 0.
    Preferences::setShared(std::make_unique<Preferences>(dir.filePath(QStringLiteral("prefs%1.ini").arg(round)),
                                                         profile.topicState));
    SettingsService::setInstance(std::make_unique<SettingsService>());

    auto window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto *stack = new NavigationStack(window.get());
    layout->addWidget(stack);
    window->resize(1400, 900);
    window->show();
    QApplication::processEvents();

    QElapsedTimer clock;
    clock.start();
    // The inputs a list tile gives: the topic's count and posting time.
    auto *view = new TopicDetailScreen(topicId, QStringLiteral("駅前のパン屋の話"), commentTotal,
                                       QStringLiteral("2025/01/10 21:00"));
    stack->setRootPage(view);
    while (!firstPageLaidOut(view) && clock.elapsed() < giveUpMs)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    const double ms = firstPageLaidOut(view) ? double(clock.nsecsElapsed()) / 1e6 : -1.0;

    window.reset();
    drain(150);
    return ms;
}

double medianOf(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    const size_t n = times.size();
    return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
}

void run(bool heavy)
{
    const QString heavyHome = heavy ? benchdata::heavyHome() : QString();
    if (heavy && heavyHome.isEmpty())
        return;
    // The store's diagnostic lines would bury the figures (QT_LOGGING_RULES still wins).
    QLoggingCategory::setFilterRules(QStringLiteral("lumie.*.debug=false"));
    QTemporaryDir dir;
    // Every per-user location (image cache included) stays in the temp dir;
    // the locations and the application font are given back afterwards, so
    // scenarios that run later see the process as it was.
    const char *const locations[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"};
    QList<std::optional<QByteArray>> saved;
    for (const char *name : locations) {
        saved.append(qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt);
        qputenv(name, dir.filePath(QString::fromLatin1(name).toLower()).toUtf8());
    }
    const QFont appFont = QApplication::font();
    Fonts::applyToApplication();

    DemoBoard board(3);
    if (board.listen(0) == 0) {
        std::fprintf(stderr, "open-stored-topic: the demo board did not listen\n");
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

    const auto rows = benchdata::storedTopicRows(topicId, commentTotal, board.origin().toString());
    QList<Profile> profiles{{std::make_shared<AppDatabase>(dir.filePath(QStringLiteral("app_db.sqlite"))), QString()}};
    if (heavy)
        profiles.prepend({std::make_shared<AppDatabase>(heavyHome + QStringLiteral("/data/lumie/app_db.sqlite")),
                          heavyHome + QStringLiteral("/data/lumie/topic_state.sqlite")});
    for (const Profile &p : profiles)
        p.database->upsertComments(rows);
    CacheService::reset();
    CacheService::initialize(dir.filePath(QStringLiteral("filecache")));

    const char *id = heavy ? "open-stored-topic-heavy" : "open-stored-topic";
    std::vector<std::vector<double>> times(profiles.size());
    bool failed = false;
    for (int round = 0; round < openings && !failed; ++round) {
        for (qsizetype i = 0; i < profiles.size() && !failed; ++i) {
            const double ms = openOnce(int(round * profiles.size() + i), dir, profiles[i]);
            failed = ms < 0;
            if (failed)
                std::fprintf(stderr, "%s: the first page was not laid out within %lld s\n", id, giveUpMs / 1000);
            else
                times[i].push_back(ms);
        }
    }
    if (!board.requests(QStringLiteral("/api/")).isEmpty())
        std::fprintf(stderr, "%s: opening from the store sent a request to the board\n", id);
    if (!failed && heavy) {
        const double ours = medianOf(times[0]), base = medianOf(times[1]);
        std::printf("bench %s: ours %.2f ms, baseline %.2f ms, ratio %.2f\n", id, ours, base, ours / base);
        std::fflush(stdout);
    } else if (!failed) {
        bench::report(id, medianOf(times[0]), "ms");
        std::fprintf(stderr, "%s: median of %zu openings, min %.0f ms, max %.0f ms\n", id, times[0].size(),
                     *std::min_element(times[0].begin(), times[0].end()),
                     *std::max_element(times[0].begin(), times[0].end()));
    }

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

LUMIE_BENCH("open-stored-topic", [] { run(false); });
LUMIE_BENCH("open-stored-topic-heavy", [] { run(true); });
