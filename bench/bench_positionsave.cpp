// One reading-position save (the two writes a save makes: "scroll_" and
// "scroll_frac_" of one topic) with a long-time reader's profile, against the
// same save with an empty profile, alternating, on one core. The time of a save
// runs until it is on its way to disk and committed; the time the thread that
// paints was held (the two writes returning) is printed on its own, for the
// heavy profile.
#include "bench.h"
#include "heavyfixture.h"

#include "heavyprofile.h"
#include "storage/preferences.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#ifdef __linux__
#include <sched.h>
#endif

namespace {

constexpr int saves = 301;

// A save hands its commit to the store's writer thread. Woken on an idle
// second core, that thread starts tens of microseconds later than on the
// core of the thread that waits for it, and which of the two happens falls
// at random on either profile's runs: more than the difference measured.
// Both profiles run on one core, so the handoff is the same for both.
class OneCore {
public:
    OneCore()
    {
#ifdef __linux__
        _pinned = sched_getaffinity(0, sizeof _all, &_all) == 0;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        _pinned = _pinned && sched_setaffinity(0, sizeof one, &one) == 0;
#endif
    }
    ~OneCore()
    {
#ifdef __linux__
        if (_pinned)
            sched_setaffinity(0, sizeof _all, &_all);
#endif
    }
    OneCore(const OneCore &) = delete;
    OneCore &operator=(const OneCore &) = delete;

private:
#ifdef __linux__
    cpu_set_t _all{};
#endif
    bool _pinned = false;
};

void run()
{
    const QString heavy = benchdata::heavyHome();
    QTemporaryDir empty;
    if (heavy.isEmpty() || !empty.isValid())
        return;
    // Before the stores start their writer threads, which take the setting.
    const OneCore oneCore;
    Preferences heavyPrefs(heavy + QStringLiteral("/config/lumie/lumie.ini"),
                           heavy + QStringLiteral("/data/lumie/topic_state.sqlite"));
    Preferences emptyPrefs(empty.filePath(QStringLiteral("lumie.ini")), empty.filePath(QStringLiteral("topic_state.sqlite")));
    // A topic the heavy profile has read; its position moves forward with every save.
    const qint64 topic = heavyprofile::kFirstTopicId + 4321;
    qint64 no = 5000;
    std::vector<double> held;
    auto save = [&](Preferences &prefs, bench::Timer &, std::vector<double> *heldMs) {
        ++no;
        QElapsedTimer ui;
        ui.start();
        const bool ok = prefs.setInt(PrefKeys::scroll(topic), no) && prefs.setReal(PrefKeys::scrollFrac(topic), 0.5);
        const double ms = double(ui.nsecsElapsed()) / 1e6;
        if (heldMs)
            heldMs->push_back(ms);
        prefs.flush();
        if (!ok)
            std::fprintf(stderr, "position-save-heavy: a save failed\n");
    };
    // Each store opens its file at its first use; that is not a save.
    bench::Timer warm;
    save(heavyPrefs, warm, nullptr);
    save(emptyPrefs, warm, nullptr);

    bench::comparePair(
        "position-save-heavy", saves, [&](bench::Timer &t) { save(heavyPrefs, t, &held); },
        [&](bench::Timer &t) { save(emptyPrefs, t, nullptr); });
    std::sort(held.begin(), held.end());
    bench::report("position-save-heavy-ui-blocked-median", held[held.size() / 2], "ms");
    bench::report("position-save-heavy-ui-blocked-max", held.back(), "ms");
}

} // namespace

LUMIE_BENCH("position-save-heavy", [] { run(); });
