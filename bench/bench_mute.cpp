// Mute rules, measured where they cost.
//
// mute-topic-10k: opening a stored topic of 10,000 comments in a shown
// 1400×900 window to its first page laid out, with 200 語句, 20 名前 and 20
// 正規表現 rules on (none of which hides anything, so every comment shown is
// matched against all of them), against the same opening with no rules;
// openings alternate.
//
// mute-list: the 新着 list of 1,000 cached topics shown to its last row with
// the same rules against no rules (matching titles that none of them hide).
//
// mute-catastrophic: (a+)+$ against a comment of 10,000 a's and a b, asked
// as the reading view asks when it sets a tile up: how long the thread that
// paints was held, and whether the rule was switched off.
#include "bench.h"
#include "storedtopicrows.h"

#include "board/apiservice.h"
#include "board/appconfig.h"
#include "board/boardconfig.h"
#include "core/json.h"
#include "logic/displayedcomments.h"
#include "logic/muterules.h"
#include "storage/appdatabase.h"
#include "storage/cacheservice.h"
#include "storage/preferences.h"
#include "storage/settingsservice.h"
#include "ui/kit/fonts.h"
#include "ui/kit/navigationstack.h"
#include "ui/lists/topiclistscreen.h"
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

// Every opening reads this one stored topic; openings is odd, so each side's median of nine is its
// fifth value, not an average.
constexpr qint64 topicId = 626262;
constexpr int commentTotal = 10000;
constexpr int openings = 9;
// Upper bound for each wait on a page or a list; the failure messages print it in seconds, 60000 /
// 1000 = 60.
constexpr qint64 giveUpMs = 60000;

// Runs the event loop for ms milliseconds so queued work from one opening finishes before the next
// is timed.
void drain(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Sorts a copy; an odd count takes the middle value, an even one averages the two middle values.
double medianOf(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    const size_t n = times.size();
    return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
}

void printPair(const char *id, const std::vector<double> &ours, const std::vector<double> &base)
{
    const double a = medianOf(ours), b = medianOf(base);
    // The ratio is ours over baseline, and 0 when the baseline median is not positive.
    std::printf("bench %s: ours %.2f ms, baseline %.2f ms, ratio %.2f\n", id, a, b, b > 0 ? a / b : 0.0);
    std::fflush(stdout);
}

// 200 phrases, 20 names and 20 patterns a reader might keep; none meets the
// bench's comments or titles.
void addRules(MuteRules &rules)
{
    for (int i = 0; i < 200; ++i) {
        MuteRule r;
        r.text = QStringLiteral("ミュート語%1号").arg(i);
        // Targets follow i: odd values get both, even multiples of 3 get titles, other even values
        // comments; i = 0, 1, 2, 3 give titles, both, comments, both, so of 200 rules 34 are
        // titles, 66 comments and 100 both.
        r.target = i % 2 ? MuteTarget::both : MuteTarget::comments;
        if (i % 3 == 0)
            r.target = MuteTarget::titles;
        if (i % 3 == 0 && i % 2)
            r.target = MuteTarget::both;
        rules.add(r);
    }
    for (int i = 0; i < 20; ++i) {
        MuteRule r;
        r.kind = MuteKind::name;
        r.text = QStringLiteral("荒らし%1").arg(i);
        rules.add(r);
    }
    // Each pattern rule targets both, so titles and comments alike meet all twenty.
    const char *const patterns[] = {
        "^>>\\d+$", "(?:草){5,}", "https?://\\S+\\.xyz", "[ｦ-ﾟ]{8,}", "(?i)\\bspam\\b", "^.{0,2}$",
        "死ね|殺す", "\\d{3}-\\d{4}-\\d{4}", "[A-Z]{12,}", "(.)\\1{9,}", "^【.*】$", "\\p{Han}{30,}",
        "(?:おま|お前)ら.*w{3,}", "^\\s*$", "[\\x{1F600}-\\x{1F64F}]{5,}", "アフィ(?:リエイト)?",
        "ID:[A-Za-z0-9]{8}", "^(?:あ|い)+$", "bit\\.ly/\\w+", "ステマ",
    };
    for (const char *p : patterns) {
        MuteRule r;
        r.kind = MuteKind::regex;
        r.text = QString::fromUtf8(p);
        r.target = MuteTarget::both;
        rules.add(r);
    }
}

// Moves every per-user location into a temp dir, starts the demo board and points the config, API
// base, database and file cache at it; the destructor gives the locations and the font back.
struct Environment {
    QTemporaryDir dir;
    QList<std::optional<QByteArray>> saved;
    QFont appFont;
    std::unique_ptr<DemoBoard> board;
    static constexpr const char *locations[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"};

    bool start()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("lumie.*.debug=false"));
        for (const char *name : locations) {
            // The prior value, or nullopt when unset, sits at the same index as its name in
            // locations, so the destructor can restore or unset it.
            saved.append(qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt);
            qputenv(name, dir.filePath(QString::fromLatin1(name).toLower()).toUtf8());
        }
        appFont = QApplication::font();
        Fonts::applyToApplication();
        board = std::make_unique<DemoBoard>(3);
        // A zero from listen is taken as the board not listening, and start fails before any board
        // config or store is set.
        if (board->listen(0) == 0)
            return false;
        board->setGrowthInterval(0);
        BoardConfig config = BoardConfig::defaults();
        config.driveUrl = board->driveUrl();
        config.driveFileId = board->driveFileId();
        config.webOrigin = board->webOrigin();
        BoardConfig::setShared(config);
        AppConfig::setApiBase(board->apiBase());
        api_service::resetApiBase();
        AppDatabase::setShared(std::make_shared<AppDatabase>(dir.filePath(QStringLiteral("app_db.sqlite"))));
        CacheService::reset();
        CacheService::initialize(dir.filePath(QStringLiteral("filecache")));
        return true;
    }
    // Clears the shared rules, cache and database, then restores the font and each location,
    // unsetting those that had no value before.
    ~Environment()
    {
        MuteRules::setShared(nullptr);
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
    // Callers pass round * 2 and round * 2 + 1, so every opening gets a preferences file no other
    // opening used, with a new SettingsService made after it.
    void freshPreferences(int round)
    {
        Preferences::setShared(std::make_unique<Preferences>(dir.filePath(QStringLiteral("prefs%1.ini").arg(round))));
        SettingsService::setInstance(std::make_unique<SettingsService>());
    }
};

// A shown 1400×900 window filled by a navigation stack; the processEvents lets it be shown and
// sized before any clock starts.
struct Window {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    NavigationStack *stack = nullptr;
    Window()
    {
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        stack = new NavigationStack(window.get());
        layout->addWidget(stack);
        window->resize(1400, 900);
        window->show();
        QApplication::processEvents();
    }
};

// Counts the first page only once it is laid out, has numbers and has the strip's positive width,
// so a layout at an earlier width does not end the wait.
bool firstPageLaidOut(const TopicDetailView *view)
{
    const TopicDetailPage *page = view->pager().pageWidget(0);
    return page && page->isLaidOut() && !page->numbers().isEmpty() && page->width() == view->pager().strip()->width()
           && page->width() > 0;
}

double openTopic(Environment &env, int round, MuteRules &rules)
{
    env.freshPreferences(round);
    // The rules are shared before the clock starts and before the view is built.
    MuteRules::setShared(&rules);
    Window w;
    QElapsedTimer clock;
    clock.start();
    auto *view = new TopicDetailScreen(topicId, QStringLiteral("駅前のパン屋の話"), commentTotal,
                                       QStringLiteral("2025/01/10 21:00"));
    w.stack->setRootPage(view);
    // Spins the loop in slices of at most 5 ms until the page is ready or giveUpMs passes; a page
    // still not ready yields -1.
    while (!firstPageLaidOut(view) && clock.elapsed() < giveUpMs)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    const double ms = firstPageLaidOut(view) ? double(clock.nsecsElapsed()) / 1e6 : -1.0;
    // The window is destroyed and the loop drained outside the timed span.
    w.window.reset();
    drain(100);
    return ms;
}

void runTopic()
{
    Environment env;
    if (!env.start()) {
        std::fprintf(stderr, "mute-topic-10k: the demo board did not listen\n");
        return;
    }
    // The 10,000 rows go into the shared database once and serve every opening.
    AppDatabase::shared().upsertComments(benchdata::storedTopicRows(topicId, commentTotal, env.board->origin().toString()));
    MuteRules none{MuteStore(QString())};
    MuteRules some{MuteStore(QString())};
    addRules(some);
    std::vector<double> ours, base;
    // Each round opens with rules, then without, so drift over the run falls on both sides alike.
    for (int round = 0; round < openings; ++round) {
        const double a = openTopic(env, round * 2, some);
        const double b = openTopic(env, round * 2 + 1, none);
        // One timed-out opening ends the scenario with no figures printed.
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "mute-topic-10k: the first page was not laid out within %lld s\n", giveUpMs / 1000);
            return;
        }
        ours.push_back(a);
        base.push_back(b);
    }
    printPair("mute-topic-10k", ours, base);
}

double showList(Environment &env, int round, MuteRules &rules, int expected)
{
    env.freshPreferences(round);
    MuteRules::setShared(&rules);
    Window w;
    QElapsedTimer clock;
    clock.start();
    auto *screen = new TopicListScreen(QStringLiteral("new"));
    w.stack->setRootPage(screen);
    while (screen->tiles().size() < expected && clock.elapsed() < giveUpMs)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    // Only exactly the expected number of tiles counts; any other count after the wait gives -1.
    const double ms = screen->tiles().size() == expected ? double(clock.nsecsElapsed()) / 1e6 : -1.0;
    w.window.reset();
    drain(100);
    return ms;
}

void runList()
{
    Environment env;
    if (!env.start()) {
        std::fprintf(stderr, "mute-list: the demo board did not listen\n");
        return;
    }
    // 1,000 topics with comment counts 0 to 899 and no thumbnail, saved under topics_new before
    // any screen opens.
    constexpr int topics = 1000;
    Json list = Json::array();
    for (int i = 0; i < topics; ++i) {
        Json t = Json::object();
        t["id"] = 100000 + i;
        t["title"] = json::toStd(QStringLiteral("【雑談】駅前の新しいパン屋について語るスレ その%1").arg(i));
        t["comments"] = i % 900;
        t["posted_at"] = "2025/01/10 21:00:00";
        t["thumb"] = nullptr;
        list.push_back(std::move(t));
    }
    CacheService::saveList(QStringLiteral("topics_new"), list);
    MuteRules none{MuteStore(QString())};
    MuteRules some{MuteStore(QString())};
    addRules(some);
    std::vector<double> ours, base;
    // Seven rounds, so fourteen openings and a median of seven on each side.
    for (int round = 0; round < 7; ++round) {
        const double a = showList(env, round * 2, some, topics);
        const double b = showList(env, round * 2 + 1, none, topics);
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "mute-list: the list was not shown within %lld s\n", giveUpMs / 1000);
            return;
        }
        ours.push_back(a);
        base.push_back(b);
    }
    printPair("mute-list", ours, base);
}

void runCatastrophic()
{
    MuteRules rules{MuteStore(QString())};
    MuteRule r;
    r.kind = MuteKind::regex;
    // The nested quantifier backtracks heavily on a run of a's ending in b, since $ cannot match
    // anywhere before the b.
    r.text = QStringLiteral("(a+)+$");
    const qint64 id = rules.add(r);
    Comment hostile;
    hostile.no = 1;
    hostile.body = QString(10000, QLatin1Char('a')) + QLatin1Char('b');
    DisplayedComments displayed;
    displayed.setMuteRules(&rules);
    // The hostile comment, numbered 1, is the only comment given; muteOf(1) asks about it.
    displayed.update({hostile}, 1);
    QElapsedTimer held;
    // Only the asking is timed, as the time the painting thread would be held.
    held.start();
    const auto mute = displayed.muteOf(1);
    const double ms = double(held.nsecsElapsed()) / 1e6;
    drain(10); // the switch-off runs after the asking returned
    const bool off = !rules.rule(id)->enabled;
    // The outcome counts as switched off only when the rule is disabled and muteOf gave an empty
    // or false answer.
    bench::report("mute-catastrophic", ms, off && !mute ? "ms held, the rule switched off" : "ms held, the rule NOT switched off");
}

} // namespace

// These ids are the ones main matches against its arguments.
LUMIE_BENCH("mute-topic-10k", [] { runTopic(); });
LUMIE_BENCH("mute-list", [] { runList(); });
LUMIE_BENCH("mute-catastrophic", [] { runCatastrophic(); });
