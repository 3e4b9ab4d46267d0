// Opening the clips screen on an archive of 5,000 clips under 20 labels
// (未分類 among them), in a shown window, to its first cards laid out;
// against reading the same 5,000 clips with one raw prepared query.
#include "bench.h"
#include "heavyfixture.h"

#include "storage/appdatabase.h"
#include "storage/preferences.h"
#include "storage/settingsservice.h"
#include "storage/storageapi.h"
#include "logic/clipcollection.h"
#include "ui/clips/clipcard.h"
#include "ui/clips/clipsscreen.h"
#include "ui/kit/fonts.h"
#include "ui/kit/navigationstack.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

// Five thousand clips over 100 topics, 50 clips in each.
constexpr int clipTotal = 5000;
constexpr int labelTotal = 20; // 未分類 and 19 of the user's
constexpr int rounds = 9;

// The 19 user labels go in first, and all the clips are then written inside one store transaction.
// A clip's topic is 1000 + i / 50 and its number is 1 + (i % 50) × 7: for example i = 53 gives
// topic 1001, number 22. Every fifth clip also gets a memo, which makes 1,000 memos.
void storeArchive()
{
    for (int l = 1; l < labelTotal; ++l)
        api_service::addClipLabel(QStringLiteral("ラベル%1").arg(l));
    AppDatabase::shared().transaction([] {
        for (int i = 0; i < clipTotal; ++i) {
            api_service::ClippedCommentInput c;
            c.topicId = 1000 + i / 50;
            c.topicTitle = QStringLiteral("長く続いている話題その%1について語るスレ").arg(i / 50);
            c.no = 1 + i % 50 * 7;
            c.body = QStringLiteral(">>%1\nこれは保存しておきたいコメントの本文です。何度でも読み返したくなる内容で、"
                                    "二行か三行にわたって続きます。番号%2。").arg(c.no > 1 ? c.no - 1 : 1).arg(i);
            c.name = QStringLiteral("名無しさん");
            c.postedAt = QStringLiteral("2025/01/%1 12:%2").arg(1 + i % 28).arg(i % 60, 2, 10, QLatin1Char('0'));
            c.plus = i % 40;
            c.minus = i % 7;
            c.anchors = {c.no > 1 ? c.no - 1 : 1};
            c.reverseAnchors = {c.no + 1, c.no + 2};
            // i % 20 gives 0 to every twentieth clip; ids 1 to 19 are the labels added just above.
            c.labelId = i % labelTotal; // the ids of the labels added above run from 1
            api_service::addClippedComment(c);
            if (i % 5 == 0)
                api_service::updateClippedCommentMemo(c.topicId, c.no, QStringLiteral("あとで読み返す"));
        }
    });
}

// Returns true once the screen has any card and the first one is visible with a nonzero size. The
// wait loops therefore stop at the first cards laid out, not at the whole list.
bool firstCardsLaidOut(const ClipsScreen *screen)
{
    const QList<ClipCard *> cards = screen->cards();
    return !cards.isEmpty() && cards.first()->isVisible() && cards.first()->width() > 0 && cards.first()->height() > 0;
}

// Points the XDG config, data and cache directories at the temporary directory and saves their old
// values. At the end, the ones that were set are put back and the others are unset. The shared
// preferences, settings and store are installed before storeArchive, which writes through
// AppDatabase::shared().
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
    Preferences::setShared(std::make_unique<Preferences>(dir.filePath(QStringLiteral("prefs.ini"))));
    SettingsService::setInstance(std::make_unique<SettingsService>());
    const QString file = dir.filePath(QStringLiteral("app_db.sqlite"));
    AppDatabase::setShared(std::make_shared<AppDatabase>(file));
    storeArchive();

    // A second, plain connection to the same file. The baseline reads through it.
    QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-clips-raw"));
    raw.setDatabaseName(file);
    raw.open();

    int shownCards = 0;
    qsizetype readRows = 0;
    bench::comparePair(
        "clips-screen", rounds,
        [&](bench::Timer &t) {
            // Building and showing the window is left out of the timing. Only creating the screen
            // and waiting for its first cards is measured.
            t.pause();
            auto window = std::make_unique<QWidget>();
            auto *layout = new QVBoxLayout(window.get());
            layout->setContentsMargins(0, 0, 0, 0);
            auto *stack = new NavigationStack(window.get());
            layout->addWidget(stack);
            window->resize(420, 900);
            window->show();
            QApplication::processEvents();
            t.resume();
            auto *screen = new ClipsScreen;
            stack->setRootPage(screen);
            QElapsedTimer giveUp;
            giveUp.start();
            // The wait is capped at 30 s so that a screen that never lays out cannot hang the run;
            // such a round then counts its 30 s.
            while (!firstCardsLaidOut(screen) && giveUp.elapsed() < 30000)
                QApplication::processEvents(QEventLoop::AllEvents, 5);
            // Tearing the window down is also left out.
            t.pause();
            shownCards = int(screen->cards().size());
            window.reset();
            QApplication::processEvents();
        },
        [&](bench::Timer &) {
            QSqlQuery q(raw);
            // Reads all 15 columns of every clipped comment, with its topic's title, newest clip
            // first. Calling value on each column makes every row's values be fetched, not just
            // stepped over.
            q.prepare(QStringLiteral(
                "SELECT c.topic_id, t.title, c.number, c.body, c.posted_at, c.name, c.plus, c.minus, c.anchors, "
                "c.reverse_anchors, c.image_url, c.original_image_url, c.clipped_at, c.label_id, c.clip_memo "
                "FROM comments c JOIN topics t ON t.id = c.topic_id WHERE c.is_clipped = 1 ORDER BY c.clipped_at DESC"));
            q.exec();
            readRows = 0;
            while (q.next()) {
                for (int col = 0; col < 15; ++col)
                    q.value(col);
                ++readRows;
            }
        });
    // Shows how many cards the screen built on opening, next to the row count the raw query read.
    std::fprintf(stderr, "clips-screen: %d cards built on opening; the raw query read %lld rows\n", shownCards,
                 static_cast<long long>(readRows));

    raw.close();
    // The handle is emptied before removeDatabase, so that no copy of the connection is still held
    // when Qt drops it.
    raw = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("bench-clips-raw"));
    AppDatabase::setShared(nullptr);
    QApplication::setFont(appFont);
    for (qsizetype i = 0; i < saved.size(); ++i) {
        if (saved[i])
            qputenv(locations[i], *saved[i]);
        else
            qunsetenv(locations[i]);
    }
}

// The heavy store's clips, their topics and the labels, alone in a new store.
bool copyClips(const QString &heavyFile, const QString &file)
{
    // The temporary AppDatabase is opened only to give the new file its tables. The SELECT *
    // copies below rely on both files having that same column layout.
    AppDatabase(file).open(); // the app's schema
    const QString name = QStringLiteral("bench-clips-copy");
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        db.open();
        QSqlQuery q(db);
        q.prepare(QStringLiteral("ATTACH DATABASE ? AS heavy"));
        q.bindValue(0, heavyFile);
        ok = q.exec();
        for (const char *sql : {"INSERT INTO clip_labels SELECT * FROM heavy.clip_labels",
                                "INSERT INTO topics SELECT * FROM heavy.topics WHERE id IN "
                                "(SELECT topic_id FROM heavy.comments WHERE is_clipped = 1)",
                                "INSERT INTO comments SELECT * FROM heavy.comments WHERE is_clipped = 1",
                                "DETACH DATABASE heavy"}) {
            // After the first failure the remaining statements, DETACH included, are skipped and
            // false is returned.
            if (ok && !q.exec(QString::fromLatin1(sql))) {
                std::fprintf(stderr, "clips-screen-heavy: %s\n", qPrintable(q.lastError().text()));
                ok = false;
            }
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// The window owns the stack and the screen through their parents. The screen pointer does not own
// it and is valid only while the window lives.
struct ShownScreen {
    std::unique_ptr<QWidget> window;
    ClipsScreen *screen = nullptr;
};

// Unlike run, this sets the root page before showing the window, then waits up to 30 s for the
// first cards. runHeavy installs the shared store it wants before each call.
ShownScreen showScreen()
{
    ShownScreen out;
    out.window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(out.window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto *stack = new NavigationStack(out.window.get());
    layout->addWidget(stack);
    out.window->resize(420, 900);
    out.screen = new ClipsScreen;
    stack->setRootPage(out.screen);
    out.window->show();
    QElapsedTimer giveUp;
    giveUp.start();
    while (!firstCardsLaidOut(out.screen) && giveUp.elapsed() < 30000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    return out;
}

// Thrown only to leave the transaction below by an exception.
struct Rollback {};

// Deletes the label and takes the deletion back, so every round deletes the same label.
void deleteLabelOnce(qint64 labelId)
{
    // Only Rollback is caught; any other exception still propagates. The round's time includes the
    // deletion and its rollback.
    try {
        AppDatabase::shared().transaction([labelId] {
            AppDatabase::shared().deleteClipLabel(labelId);
            throw Rollback{};
        });
    } catch (const Rollback &) {
    }
}

void runHeavy()
{
    // Without a heavy profile nothing is measured and no state is changed.
    const QString heavyHome = benchdata::heavyHome();
    if (heavyHome.isEmpty())
        return;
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
    Preferences::setShared(std::make_unique<Preferences>(dir.filePath(QStringLiteral("prefs.ini"))));
    SettingsService::setInstance(std::make_unique<SettingsService>());

    const QString heavyFile = heavyHome + QStringLiteral("/data/lumie/app_db.sqlite");
    const QString clipsOnly = dir.filePath(QStringLiteral("clips_only.sqlite"));
    // When the copy fails, every heavy benchmark is skipped, but the environment and font are
    // still restored below.
    if (copyClips(heavyFile, clipsOnly)) {
        // The heavy store holds the whole profile and the light one only its clips, their topics
        // and the labels. Each ratio therefore shows what the rest of the store costs the clips
        // screen.
        auto heavy = std::make_shared<AppDatabase>(heavyFile);
        auto light = std::make_shared<AppDatabase>(clipsOnly);
        AppDatabase::setShared(heavy);
        // Both screens are built and kept shown before any timing, each opened with its own store
        // installed as the shared one.
        ShownScreen heavyScreen = showScreen();
        AppDatabase::setShared(light);
        ShownScreen lightScreen = showScreen();
        std::fprintf(stderr, "clips-screen-heavy: %lld clips on the heavy store, %lld on the clips-only one\n",
                     static_cast<long long>(heavyScreen.screen->state().clips().size()),
                     static_cast<long long>(lightScreen.screen->state().clips().size()));
        // Makes a round callable that installs db as the shared store, reloads screen and
        // processes pending events once. The heavy store is "ours", the clips-only one the
        // baseline.
        auto reloadOn = [](const std::shared_ptr<AppDatabase> &db, ClipsScreen *screen) {
            return [db, screen](bench::Timer &) {
                AppDatabase::setShared(db);
                screen->reload();
                QApplication::processEvents();
            };
        };
        bench::comparePair("clips-screen-heavy", rounds, reloadOn(heavy, heavyScreen.screen),
                           reloadOn(light, lightScreen.screen));
        // A label with a few hundred clips among the heavy store's comments.
        const qint64 label = 5;
        // Installs the round's store before deleting, since deleteLabelOnce goes through
        // AppDatabase::shared().
        auto deleteOn = [label](const std::shared_ptr<AppDatabase> &db) {
            return [db, label](bench::Timer &) {
                AppDatabase::setShared(db);
                deleteLabelOnce(label);
            };
        };
        bench::comparePair("clips-label-delete-heavy", rounds, deleteOn(heavy), deleteOn(light));
        // The filter over the heavy profile's clips under すべて, as typed: the
        // first word reads (normalises) every clip's texts once, the next
        // keystrokes read what it kept; each redraws the cards.
        AppDatabase::setShared(heavy);
        ClipsScreen *screen = heavyScreen.screen;
        screen->state().selectLabel(clips::allLabelsId);
        // Sets the filter field's text, processes pending events once, and returns the elapsed
        // time in ms.
        auto type = [screen](const QString &text) {
            QElapsedTimer t;
            t.start();
            screen->filterField()->setText(text);
            QApplication::processEvents();
            return double(t.nsecsElapsed()) / 1e6;
        };
        // The first keystroke is reported alone, because it is the one that reads every clip's
        // texts.
        bench::report("clips-filter-heavy-first-keystroke", type(QStringLiteral("猫")), "ms");
        QList<double> next;
        // Alternating between the two texts means every keystroke changes the field. The 18 times
        // are sorted and element 9 (zero-based) is reported, the upper of the two middle values.
        for (int i = 0; i < rounds; ++i) {
            next.append(type(QStringLiteral("猫の")));
            next.append(type(QStringLiteral("猫")));
        }
        std::sort(next.begin(), next.end());
        bench::report("clips-filter-heavy-keystroke", next.at(next.size() / 2), "ms");
        std::fprintf(stderr, "clips-filter-heavy: %lld of %lld clips shown for 猫\n",
                     static_cast<long long>(screen->state().visibleClips().size()),
                     static_cast<long long>(screen->state().clips().size()));
        // The filter is cleared before the windows go, so the screen is left unfiltered.
        type(QString());
        heavyScreen.window.reset();
        lightScreen.window.reset();
        QApplication::processEvents();
    }
    // The shared store is dropped only after both windows are gone.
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

// Each registration sits on its own line, because the macro names its static object after
// __LINE__. Registration happens during static initialisation, before main.
LUMIE_BENCH("clips-screen", [] { run(); });
LUMIE_BENCH("clips-screen-heavy", [] { runHeavy(); });
