// Peak memory of the app reading eight topics of 3,000 comments: the real
// shell opens eight tabs and every page of each is visited, laid out and
// painted, then the child reports its VmHWM. The child is this program run
// again, so nothing the other scenarios allocated counts; the demo board it
// reads from runs here in the parent, so the board's own memory does not
// count either.
#include "bench.h"

#include "board/boardconfig.h"
#include "board/startup.h"
#include "storage/appdatabase.h"
#include "storage/preferences.h"
#include "storage/settingsservice.h"
#include "logic/topicdetailcontroller.h"
#include "ui/kit/fonts.h"
#include "ui/reading/commenttile.h"
#include "ui/reading/commentreturn.h"
#include "ui/reading/pagestrip.h"
#include "ui/reading/topicdetailpage.h"
#include "ui/reading/topicdetailscreen.h"
#include "ui/reading/topicpager.h"
#include "ui/shell/appsections.h"
#include "ui/shell/desktopwindow.h"
#include "ui/shell/macshell.h"
#include "demoboard.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoroTask>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <functional>

namespace {

constexpr int tabCount = 8;
constexpr int commentsPerTopic = 3000;
constexpr double goalMb = 250.0;
const char *const childFlag = "LUMIE_BENCH_RSS_CHILD";
const char *const childPrefix = "rss-child: ";

void drain(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs events until `done` or `limitMs` passed; whether it is done.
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

// "VmHWM:   123456 kB" from /proc/self/status, in kB; -1 when unreadable.
long long statusKb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// ---- child: the app itself

struct TopicToOpen {
    qint64 id = 0;
    QString title;
};

QList<TopicToOpen> readTopics(const QString &path)
{
    QList<TopicToOpen> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split('\t');
        if (parts.size() == 2)
            out.append({parts[0].toLongLong(), QString::fromUtf8(parts[1])});
    }
    return out;
}

bool fail(const char *what, qint64 topicId)
{
    std::fprintf(stderr, "%s%s (topic %lld)\n", childPrefix, what, static_cast<long long>(topicId));
    return false;
}

// Shows page p of the view, waits for it to lay out and its thumbnails to
// arrive, and paints it once.
bool visitPage(TopicDetailView *view, int p)
{
    view->pager().goToPage(p);
    const bool shown = waitUntil(
        [&] {
            TopicDetailPage *page = view->pager().pageWidget(p);
            return view->pager().currentPage() == p && !view->pager().strip()->isAnimating() && page && page->isLaidOut()
                   && page->width() == view->pager().strip()->width();
        },
        10000);
    if (!shown)
        return false;
    TopicDetailPage *page = view->pager().pageWidget(p);
    waitUntil(
        [&] {
            const QList<CommentTile *> tiles = page->tiles();
            return std::none_of(tiles.begin(), tiles.end(), [](CommentTile *t) { return t->isThumbnailLoading(); });
        },
        5000);
    page->grab();
    return true;
}

// Every page of one open tab, loading the newer comments from the last page
// until the whole topic is held.
bool readWholeTopic(TopicDetailView *view, qint64 topicId, int *pagesVisited)
{
    TopicDetailController &vm = view->controller();
    const CommentReturn &returner = view->commentReturn();
    if (!waitUntil([&] { return !vm.isLoading() && returner.done() && !returner.restoring(); }, 30000))
        return fail("the topic did not load", topicId);
    for (int p = 0;; ++p) {
        if (!visitPage(view, p))
            return fail("a page was not laid out", topicId);
        ++*pagesVisited;
        if (p + 1 < view->pager().pageCount())
            continue;
        if (vm.comments().size() >= commentsPerTopic)
            return true;
        // The last page so far: "さらに読み込む", as the reader would.
        const qsizetype before = vm.comments().size();
        try {
            QCoro::waitFor(view->pager().fetchMore());
            if (vm.comments().size() == before) {
                drain(1100); // the controller's delta throttle
                QCoro::waitFor(view->pager().fetchMore());
            }
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s%s\n", childPrefix, e.what());
        }
        if (vm.comments().size() == before)
            return fail("no newer comments came", topicId);
    }
}

void runChild()
{
    QLoggingCategory::setFilterRules(QStringLiteral("lumie.*.debug=false"));
    // As the app starts: its name (so its files are found), font, services.
    QCoreApplication::setApplicationName(QStringLiteral("lumie"));
    Fonts::applyToApplication();
    Preferences::setShared(std::make_unique<Preferences>(Preferences::defaultFilePath(), Preferences::defaultTopicStatePath()));
    AppDatabase::setShared(std::make_shared<AppDatabase>(AppDatabase::defaultFilePath()));
    SettingsService::setInstance(std::make_unique<SettingsService>());
    BoardConfig::setShared(BoardConfig::load());
    const QList<TopicToOpen> topics = readTopics(qEnvironmentVariable(childFlag));
    {
        DesktopWindow window;
        window.init();
        window.resize(1400, 900);
        QCoro::waitFor(startup::initializeServices());
        auto *shell = new MacShell(buildAppTabs());
        reading::installOpeners(shell);
        window.installRoot(shell);
        drain(500); // the section lists' first loads

        bool ok = topics.size() == tabCount;
        if (!ok)
            std::fprintf(stderr, "%sexpected %d topics, got %lld\n", childPrefix, tabCount,
                         static_cast<long long>(topics.size()));
        int pages = 0;
        qsizetype held = 0;
        for (const TopicToOpen &t : topics) {
            if (!ok)
                break;
            shell->openInNew(t.id, t.title, commentsPerTopic, QString());
            auto *view = qobject_cast<TopicDetailView *>(shell->topicArea()->paneFor(t.id));
            ok = view ? readWholeTopic(view, t.id, &pages) : fail("no pane for the tab", t.id);
            held += view ? view->controller().comments().size() : 0;
        }
        if (ok)
            std::printf("%sVmHWM %lld kB, VmRSS %lld kB, tabs %lld, pages %d, comments %lld\n", childPrefix,
                        statusKb("VmHWM"), statusKb("VmRSS"), static_cast<long long>(shell->tabsController().count()),
                        pages, static_cast<long long>(held));
        std::fflush(stdout);
    }
    AppDatabase::setShared(nullptr);
}

// ---- parent: the board, the child, the figure

// The newest topics that are not old, the largest of at most 3,000 comments,
// grown to exactly 3,000.
QList<TopicToOpen> pickTopics(DemoBoard &board)
{
    QList<qint64> ids;
    for (qint64 id : board.topicIds())
        if (!board.isOldTopic(id) && board.commentTotal(id) <= commentsPerTopic)
            ids.append(id);
    std::stable_sort(ids.begin(), ids.end(),
                     [&](qint64 a, qint64 b) { return board.commentTotal(a) > board.commentTotal(b); });
    QList<TopicToOpen> out;
    for (qint64 id : ids.mid(0, tabCount)) {
        board.growTopic(id, commentsPerTopic - board.commentTotal(id));
        out.append({id, board.topicTitle(id)});
    }
    return out;
}

void runParent()
{
    QTemporaryDir home;
    DemoBoard board(7);
    if (!home.isValid() || board.listen(0) == 0) {
        std::fprintf(stderr, "eight-tabs-rss: no temporary directory or demo board\n");
        return;
    }
    board.setGrowthInterval(0);
    const QString configDir = home.filePath(QStringLiteral("config/lumie"));
    QDir().mkpath(configDir);
    board.writeBoardIni(configDir + QStringLiteral("/board.ini"));
    QFile list(home.filePath(QStringLiteral("topics.tsv")));
    if (!list.open(QIODevice::WriteOnly))
        return;
    for (const TopicToOpen &t : pickTopics(board))
        list.write(QByteArray::number(t.id) + '\t' + t.title.toUtf8() + '\n');
    list.close();

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("TMPDIR"), home.path());
    env.insert(QString::fromLatin1(childFlag), list.fileName());
    child.setProcessEnvironment(env);
    // The board answers from this event loop while the child reads.
    QEventLoop loop;
    QObject::connect(&child, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&child, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("eight-tabs-rss")});
    loop.exec();
    if (child.state() != QProcess::NotRunning) {
        child.kill();
        child.waitForFinished();
    }
    const QByteArray out = child.readAllStandardOutput();
    const int at = out.indexOf(QByteArray(childPrefix) + "VmHWM ");
    if (at < 0) {
        std::fprintf(stderr, "eight-tabs-rss: the child gave no figure\n%s\n", child.readAllStandardError().constData());
        return;
    }
    const QList<QByteArray> words = out.mid(at).split('\n').value(0).split(' ');
    const double peakMb = words.value(2).toLongLong() / 1024.0;
    std::printf("bench eight-tabs-rss: %.0f MB (goal ≤ %.0f MB)\n", peakMb, goalMb);
    // The child's own line: peak and final residency, tabs, pages visited, comments held.
    std::fprintf(stderr, "eight-tabs-rss: %s; board requests: %lld API, %lld images\n",
                 out.mid(at).split('\n').value(0).constData(),
                 static_cast<long long>(board.requests(QStringLiteral("/api/")).size()),
                 static_cast<long long>(board.requests(QStringLiteral("/img/")).size()));
    std::fflush(stdout);
}

} // namespace

LUMIE_BENCH("eight-tabs-rss", [] {
    if (qEnvironmentVariableIsSet(childFlag))
        runChild();
    else
        runParent();
});
