/*
 * Builds each benchmark profile once per process, through a function-local static temporary
 * directory and a static home string initialised by make. heavyprofile::write therefore runs only
 * on the first call, and later calls return the cached path. make times the write and reports
 * counts or the error to stderr. It yields an empty string for an invalid directory or a failed
 * write, and that empty string then stays cached.
 */
#include "heavyfixture.h"

#include "heavyprofile.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace benchdata {

namespace {

QString make(QTemporaryDir &dir, const heavyprofile::Options &options, const char *what)
{
    if (!dir.isValid())
        return {};
    QElapsedTimer clock;
    clock.start();
    const heavyprofile::Result r = heavyprofile::write(dir.path(), options);
    if (!r.ok) {
        std::fprintf(stderr, "%s profile: %s\n", what, qPrintable(r.error));
        return {};
    }
    std::fprintf(stderr, "%s profile: %d topics read, %lld comments, %lld clips, made in %lld ms\n", what,
                 options.topics, static_cast<long long>(r.comments), static_cast<long long>(r.clips),
                 static_cast<long long>(clock.elapsed()));
    return dir.path();
}

} // namespace

QString heavyHome()
{
    static QTemporaryDir dir;
    static const QString home = make(dir, heavyprofile::Options(), "heavy");
    return home;
}

QString lightHome()
{
    static QTemporaryDir dir;
    static const QString home = [] {
        // The heavy profile's cached lists and their stored topics, and nothing else.
        heavyprofile::Options o;
        // Two full lists of topics, every one of them stored.
        o.topics = 2 * o.listSize;
        o.storedTopics = o.topics;
        o.commentsPerTopic = 100;
        o.clipsPerTopic = 1;
        return make(dir, o, "light");
    }();
    return home;
}

} // namespace benchdata
