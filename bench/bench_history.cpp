// Opening 履歴 with 50 watched topics, every tile reading what the store
// holds of its topic, to the list laid out in a shown window; against 50
// plain labels with the same titles in the same kind of scrolling column.
// And the refresh of a list's tiles (what a return from a topic runs over
// 履歴, and 新着's reload): 50 rows against one, with the real pause.
#include "bench.h"

#include "core/json.h"
#include "logic/topictilecontroller.h"
#include "logic/topictilestate.h"
#include "storage/appdatabase.h"
#include "storage/cacheservice.h"
#include "storage/preferences.h"
#include "storage/settingsservice.h"
#include "storage/storageapi.h"
#include "ui/kit/fonts.h"
#include "ui/lists/favoritesscreen.h"
#include "ui/lists/topictile.h"

#include <QApplication>
#include <QLabel>
#include <QLoggingCategory>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <qcorotask.h>

#include <memory>
#include <vector>

#include <memory>
#include <optional>

namespace {

constexpr int topicCount = 50;
constexpr int rounds = 15;

QString titleOf(int i)
{
    static const char *const titles[] = {
        "駅前に新しくできたパン屋のクロワッサンが美味しすぎる件について語ろう",
        "週末の天気、また雨らしい",
        "昔遊んだゲームを久しぶりに起動したら止まらなくなった人",
        "在宅勤務の椅子、何を使ってる？腰が限界なのでおすすめ教えてください",
        "猫が毎朝五時に起こしに来る",
    };
    return QString::fromUtf8(titles[i % 5]) + QStringLiteral(" その%1").arg(i + 1);
}

// Half of the topics were read here: stored comments and a reading position.
void storeHistory()
{
    for (int i = 0; i < topicCount; ++i) {
        const qint64 id = 9000 + i;
        api_service::addWatchedTopic(id, titleOf(i), 40 + i * 7, QStringLiteral("2026/12/%1 10:%2")
                                                                     .arg(1 + i % 14)
                                                                     .arg(i % 60, 2, 10, QLatin1Char('0')));
        if (i % 2 == 0) {
            CommentsCompanion c;
            c.topicId = id;
            c.number = 1;
            c.body = QStringLiteral("本文");
            c.name = QStringLiteral("匿名");
            c.postedAt = QStringLiteral("2026/12/01 10:00");
            AppDatabase::shared().upsertComments({c});
            Preferences::shared().setInt(PrefKeys::scroll(id), 10 + i);
        }
    }
}

bool laidOut(const QList<QWidget *> &rows)
{
    return !rows.isEmpty() && rows.last()->height() > 0 && rows.last()->y() > rows.first()->y();
}

template <typename Make>
void open(bench::Timer &t, Make make)
{
    auto window = std::make_unique<QWidget>();
    window->setAttribute(Qt::WA_DontShowOnScreen);
    auto *layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    window->resize(350, 900);
    QList<QWidget *> rows = make(window.get(), layout);
    window->show();
    while (!laidOut(rows))
        QApplication::processEvents();
    t.pause();
    window.reset();
    QApplication::processEvents();
}

QList<QWidget *> history(QWidget *, QVBoxLayout *layout)
{
    auto *screen = new FavoritesScreen;
    layout->addWidget(screen);
    QList<QWidget *> rows;
    for (TopicTile *tile : screen->tiles())
        rows.append(tile);
    return rows;
}

QList<QWidget *> labels(QWidget *, QVBoxLayout *layout)
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    QList<QWidget *> rows;
    for (int i = 0; i < topicCount; ++i) {
        auto *label = new QLabel(titleOf(i));
        label->setWordWrap(true);
        column->addWidget(label);
        rows.append(label);
    }
    column->addStretch(1);
    scroll->setWidget(body);
    layout->addWidget(scroll);
    return rows;
}

// Every tile of the list re-reads what is stored of its topic, as the
// screens' refreshAll does after a reload or a return from a topic.
void refreshTiles(bench::Timer &t, int count)
{
    t.pause();
    TopicTileController controller;
    std::vector<std::unique_ptr<TopicTileState>> tiles;
    for (int i = 0; i < count; ++i) {
        auto topic = std::make_shared<Json>(Json::object());
        (*topic)["id"] = 9000 + i;
        (*topic)["title"] = titleOf(i).toStdString();
        tiles.push_back(std::make_unique<TopicTileState>(topic, &controller));
    }
    // Each tile's own first refresh ends before the measured one starts.
    QCoro::waitFor(controller.refreshAll(true));
    t.resume();
    QCoro::waitFor(controller.refreshAll());
    t.pause();
}

void run()
{
    QLoggingCategory::setFilterRules(QStringLiteral("lumie.*.debug=false"));
    QTemporaryDir dir;
    const QFont appFont = QApplication::font();
    Fonts::applyToApplication();
    Preferences::setShared(std::make_unique<Preferences>(dir.filePath(QStringLiteral("lumie.ini"))));
    SettingsService::setInstance(std::make_unique<SettingsService>());
    AppDatabase::setShared(std::make_shared<AppDatabase>(dir.filePath(QStringLiteral("app_db.sqlite"))));
    CacheService::reset();
    CacheService::initialize(dir.filePath(QStringLiteral("filecache")));
    storeHistory();

    bench::comparePair(
        "history-screen", rounds, [](bench::Timer &t) { open(t, history); },
        [](bench::Timer &t) { open(t, labels); });
    bench::comparePair(
        "history-tiles-refresh", 5, [](bench::Timer &t) { refreshTiles(t, topicCount); },
        [](bench::Timer &t) { refreshTiles(t, 1); });

    CacheService::reset();
    AppDatabase::setShared(nullptr);
    QApplication::setFont(appFont);
}

} // namespace

LUMIE_BENCH("history-screen", [] { run(); });
