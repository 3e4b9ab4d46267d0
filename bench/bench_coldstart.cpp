// Start-up: from starting the app's process to the 新着 list painted from its
// cache (the board answers its API only after the run is over, so the cache
// is what shows), as child processes, median of seven starts each.
//  - cold-start: a new reader's profile (the cached lists and their stored
//    topics) against a minimal Qt Widgets program showing 100 labels;
//  - cold-start-heavy: a long-time reader's profile against the new reader's.
// The demo board runs here in the parent and answers the Drive file at once.
#include "bench.h"
#include "heavyfixture.h"

#include "demoboard.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int starts = 7;
constexpr int giveUpMs = 60000;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? -1 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One start: ms until the child printed its first-paint line, or -1.
double startOnce(const QString &program, const QProcessEnvironment &env)
{
    QProcess child;
    child.setProcessEnvironment(env);
    QEventLoop loop;
    QElapsedTimer clock;
    QByteArray out;
    double ms = -1;
    QObject::connect(&child, &QProcess::readyReadStandardOutput, &loop, [&] {
        out += child.readAllStandardOutput();
        if (ms < 0 && out.contains("first paint")) {
            ms = double(clock.nsecsElapsed()) / 1e6;
            loop.quit();
        }
    });
    QObject::connect(&child, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&child, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(giveUpMs, &loop, &QEventLoop::quit);
    clock.start();
    child.start(program, {});
    loop.exec();
    // The child quits by itself; the next start waits for it (the board keeps answering meanwhile).
    QElapsedTimer wait;
    wait.start();
    while (child.state() != QProcess::NotRunning && wait.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (child.state() != QProcess::NotRunning) {
        child.kill();
        child.waitForFinished();
    }
    if (ms < 0)
        std::fprintf(stderr, "cold-start: %s gave no first paint\n%s\n", qPrintable(program),
                     child.readAllStandardError().right(2000).constData());
    return ms;
}

QProcessEnvironment appEnvironment(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    env.insert(QStringLiteral("LUMIE_REPORT_FIRST_PAINT"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("lumie.*.debug=false"));
    return env;
}

struct Starts {
    std::vector<double> ms;
    bool failed = false;
};

void add(Starts &s, double ms)
{
    if (ms < 0)
        s.failed = true;
    else
        s.ms.push_back(ms);
}

// Runs the programs in turn, `starts` times; false when a start failed.
bool measure(const QList<std::pair<QString, QProcessEnvironment>> &programs, std::vector<Starts> &out)
{
    out.assign(programs.size(), Starts());
    for (int round = 0; round < starts; ++round) {
        for (qsizetype i = 0; i < programs.size(); ++i) {
            add(out[i], startOnce(programs[i].first, programs[i].second));
            if (out[i].failed)
                return false;
        }
    }
    return true;
}

// The board the apps resolve their API base from; its API never answers in time.
bool prepareBoard(DemoBoard &board, const QStringList &homes)
{
    if (board.listen(0) == 0)
        return false;
    board.setGrowthInterval(0);
    board.delayResponses(QStringLiteral("/api/"), giveUpMs);
    for (const QString &home : homes)
        if (home.isEmpty() || !board.writeBoardIni(home + QStringLiteral("/config/lumie/board.ini")))
            return false;
    return true;
}

void coldStart()
{
    const QString light = benchdata::lightHome();
    DemoBoard board(5);
    if (!prepareBoard(board, {light})) {
        std::fprintf(stderr, "cold-start: no profile or demo board\n");
        return;
    }
    QProcessEnvironment plain = QProcessEnvironment::systemEnvironment();
    std::vector<Starts> s;
    if (!measure({{QStringLiteral(LUMIE_APP_PATH), appEnvironment(light)},
                  {QStringLiteral(LUMIE_MINIMAL_WINDOW_PATH), plain}},
                 s))
        return;
    const double ours = median(s[0].ms), base = median(s[1].ms);
    std::printf("bench cold-start: ours %.2f ms, baseline %.2f ms, ratio %.2f\n", ours, base, ours / base);
    std::fflush(stdout);
}

void coldStartHeavy()
{
    const QString heavy = benchdata::heavyHome();
    const QString light = benchdata::lightHome();
    DemoBoard board(5);
    if (!prepareBoard(board, {heavy, light})) {
        std::fprintf(stderr, "cold-start-heavy: no profile or demo board\n");
        return;
    }
    std::vector<Starts> s;
    if (!measure({{QStringLiteral(LUMIE_APP_PATH), appEnvironment(heavy)},
                  {QStringLiteral(LUMIE_APP_PATH), appEnvironment(light)}},
                 s))
        return;
    const double ours = median(s[0].ms), base = median(s[1].ms);
    std::printf("bench cold-start-heavy: ours %.2f ms, baseline %.2f ms, ratio %.2f\n", ours, base, ours / base);
    std::fflush(stdout);
}

} // namespace

LUMIE_BENCH("cold-start", [] { coldStart(); });
LUMIE_BENCH("cold-start-heavy", [] { coldStartHeavy(); });
