// Importing a 50,000-clip backup through the import job (reading, checking
// and writing on its worker thread) against parsing the same bytes with
// nlohmann without a callback. Also prints the longest time the thread that
// paints went without turning its event loop while the job ran.
#include "bench.h"

#include "core/json.h"
#include "storage/appdatabase.h"
#include "storage/clipimportjob.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int clipCount = 50000;
constexpr int rounds = 5;

// A backup as an export writes it: 50,000 clips over 2,000 topics under 20
// labels, Japanese bodies, a memo on every tenth.
QByteArray makeBackup()
{
    static const char *const phrases[] = {
        "今日は駅前の新しいパン屋に行ってみたけど、クロワッサンがとても美味しかった。",
        "それは分かる。うちの近所も最近お店が増えて楽しい。",
        "週末は雨らしいから、家で映画でも見ようかな。おすすめある？",
        "猫を飼い始めてから生活が一変した。毎朝五時に起こされる。",
    };
    Json clips = Json::array();
    for (int i = 0; i < clipCount; ++i) {
        Json c = Json::object();
        c["topicId"] = 100000 + i % 2000;
        c["topicTitle"] = "話題その" + std::to_string(i % 2000);
        c["no"] = 1 + i / 2000;
        c["body"] = std::string(phrases[i % 4]) + "\n" + phrases[(i + 1) % 4];
        c["posted_at"] = "2025/01/" + std::to_string(10 + i % 20) + " 21:" + std::to_string(10 + i % 50);
        c["name"] = i % 3 ? Json("匿名") : Json();
        c["plus"] = (i * 37) % 211;
        c["minus"] = (i * 13) % 17;
        c["anchors"] = Json::array({1 + i % 7});
        c["reverse_anchors"] = Json::array({30 + i % 5, 40 + i % 9});
        c["image_url"] = i % 4 ? Json() : Json("https://img.example.com/t/" + std::to_string(i) + ".jpg");
        c["original_image_url"] = Json();
        c["clipDate"] = "2025-01-31T21:05:00.000";
        c["labelId"] = i % 21;
        c["memo"] = i % 10 ? Json() : Json("あとで読む");
        clips.push_back(std::move(c));
    }
    Json labels = Json::array();
    for (int id = 0; id <= 20; ++id)
        labels.push_back(Json{{"id", id}, {"name", id ? "ラベル" + std::to_string(id) : ""}, {"createdAt", "2025-01-01T00:00:00.000"}});
    Json doc = Json::object();
    doc["version"] = 1;
    doc["exported_at"] = "2025-01-31T21:05:00.000000";
    doc["app"] = "PomeloViewer";
    doc["clips"] = std::move(clips);
    doc["labels"] = std::move(labels);
    const std::string text = doc.dump(2, ' ', false);
    return QByteArray(text.data(), qsizetype(text.size()));
}

void run()
{
    const QByteArray backup = makeBackup();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("backup.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(backup) != backup.size())
        return;
    file.close();

    int round = 0;
    double longestHold = 0;
    bench::comparePair(
        "import-50k", rounds,
        [&](bench::Timer &t) {
            t.pause();
            // A fresh store each round, opened as the program opens it.
            auto store = std::make_shared<AppDatabase>(dir.filePath(QStringLiteral("store%1.sqlite").arg(++round)));
            store->open();
            AppDatabase::setShared(store);
            ClipImportJob job;
            QEventLoop loop;
            int added = -1;
            QObject::connect(&job, &ClipImportJob::finished, &loop, [&](int n) { added = n; loop.quit(); });
            QObject::connect(&job, &ClipImportJob::failed, &loop, [&](const QString &m) {
                std::fprintf(stderr, "import failed: %s\n", qPrintable(m));
                loop.quit();
            });
            // A 1 ms timer stands in for painting: its gaps are the time the loop was held.
            QElapsedTimer sinceTick;
            double hold = 0;
            QTimer tick;
            tick.setInterval(1);
            QObject::connect(&tick, &QTimer::timeout, [&] {
                hold = std::max(hold, double(sinceTick.nsecsElapsed()) / 1e6);
                sinceTick.restart();
            });
            t.resume();
            sinceTick.start();
            tick.start();
            job.startFile(path);
            loop.exec();
            tick.stop();
            t.pause();
            hold = std::max(hold, double(sinceTick.nsecsElapsed()) / 1e6);
            longestHold = std::max(longestHold, hold);
            if (added != clipCount)
                std::fprintf(stderr, "import added %d of %d clips\n", added, clipCount);
            AppDatabase::setShared(nullptr);
        },
        [&](bench::Timer &) {
            const Json parsed = Json::parse(backup.constBegin(), backup.constEnd());
            if (parsed["clips"].size() != size_t(clipCount))
                std::fprintf(stderr, "baseline parsed a wrong document\n");
        });
    bench::report("import-50k-longest-hold", longestHold, "ms");
}

} // namespace

LUMIE_BENCH("import-50k", run);
