/*
 * Keeps the registry of scenarios and the timing helpers, then runs every registered scenario in
 * order, or only those whose ids are given as arguments. Each Timer reads one process-wide clock
 * and sums only its running spans; comparePair runs both bodies once per round and prints their
 * medians and ratio.
 */
#include "bench.h"

#include <QCoreApplication>
// Widget scenarios need a QApplication; the bench links widgets only when an
// area with widget scenarios is built.
#if __has_include(<QApplication>)
#include <QApplication>
#define LUMIE_BENCH_WIDGETS 1
#endif
#include <QElapsedTimer>
#include <QStringList>
#include <algorithm>
#include <cstdio>

namespace bench {

// A function-local static, built on first call, so the order in which files are initialized does
// not matter.
std::vector<Scenario> &registry()
{
    static std::vector<Scenario> r;
    return r;
}

static qint64 nowNs()
{
    static QElapsedTimer clock = [] { QElapsedTimer t; t.start(); return t; }();
    return clock.nsecsElapsed();
}

// Pause adds the running span only once and resume restarts it only when paused: start, 3 ms,
// pause, 5 ms idle, resume, 2 ms gives 5 ms.
void Timer::start() { _accNs = 0; _startNs = nowNs(); _running = true; }
void Timer::pause() { if (_running) { _accNs += nowNs() - _startNs; _running = false; } }
void Timer::resume() { if (!_running) { _startNs = nowNs(); _running = true; } }
double Timer::elapsedMs() const { return double(_accNs + (_running ? nowNs() - _startNs : 0)) / 1e6; }

static double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    // An even count averages the middle two: {4,1,3,2} gives 2.5.
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void comparePair(const char *id, int rounds, const std::function<void(Timer &)> &ours,
                 const std::function<void(Timer &)> &baseline)
{
    std::vector<double> a, b;
    for (int i = 0; i < rounds; ++i) {
        Timer t1;
        t1.start();
        ours(t1);
        a.push_back(t1.elapsedMs());
        Timer t2;
        t2.start();
        baseline(t2);
        b.push_back(t2.elapsedMs());
    }
    const double ma = median(a), mb = median(b);
    std::printf("bench %s: ours %.2f ms, baseline %.2f ms, ratio %.2f\n", id, ma, mb, mb > 0 ? ma / mb : 0.0);
    std::fflush(stdout);
}

void report(const char *id, double value, const char *unit)
{
    std::printf("bench %s: %.2f %s\n", id, value, unit);
    std::fflush(stdout);
}

} // namespace bench

int main(int argc, char **argv)
{
#ifdef LUMIE_BENCH_WIDGETS
    // Set before QApplication is built, and only when unset, so a platform the caller chose stays.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    QCoreApplication::setApplicationName(QStringLiteral("lumie-bench"));
    const QStringList only = app.arguments().mid(1);
    for (const auto &s : bench::registry()) {
        if (!only.isEmpty() && !only.contains(QString::fromLatin1(s.id)))
            continue;
        s.run();
    }
    return 0;
}
