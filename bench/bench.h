#pragma once
// Tiny benchmark harness: scenarios register themselves; ours and the
// baseline run alternately in one process and only ratios are judged.
#include <QString>
#include <functional>
#include <vector>

namespace bench {

struct Scenario {
    const char *id;
    std::function<void()> run;
};

std::vector<Scenario> &registry();

struct Register {
    Register(const char *id, std::function<void()> run) { registry().push_back({id, std::move(run)}); }
};

// Runs setup-free callables `rounds` times each, alternating, and prints
// "bench <id>: ours <median> ms, baseline <median> ms, ratio <r>".
// A callable may return early work to exclude by calling pauseTiming/resumeTiming
// through the Timer it is given.
class Timer {
public:
    void pause();
    void resume();
    double elapsedMs() const;
    void start();

private:
    qint64 _startNs = 0;
    qint64 _accNs = 0;
    bool _running = false;
};

void comparePair(const char *id, int rounds, const std::function<void(Timer &)> &ours,
                 const std::function<void(Timer &)> &baseline);

// Prints "bench <id>: <value> <unit>".
void report(const char *id, double value, const char *unit);

} // namespace bench

#define LUMIE_BENCH_CAT2(a, b) a##b
#define LUMIE_BENCH_CAT(a, b) LUMIE_BENCH_CAT2(a, b)
#define LUMIE_BENCH(id, fn) static bench::Register LUMIE_BENCH_CAT(benchReg_, __LINE__)(id, fn)
