// The clip import against a real SQLite store. Every input starts from a copy
// of one small store (two labels, two clips), so inputs do not see each
// other's writes and the clips already stored are exercised too.
#include "targets.h"

#include "core/errors.h"
#include "core/json.h"
#include "storage/appdatabase.h"
#include "storage/databackupservice.h"
#include "storage/storageapi.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace fuzz {

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

QString clipKey(const Json &clip)
{
    return QStringLiteral("%1-%2").arg(clip["topicId"].get<qint64>()).arg(clip["no"].get<int>());
}

// What an import may change and must keep, without times: a clip as stored
// (its clip time left out) and a label by id and name (the id-0 entry is
// created anew at every read).
struct State {
    QHash<QString, std::string> clips;
    QHash<qint64, QString> labels;

    static State read()
    {
        State s;
        for (Json c : api_service::getClippedComments()) {
            const QString key = clipKey(c);
            c.erase("clipDate");
            require(!s.clips.contains(key));
            s.clips.insert(key, c.dump());
        }
        for (const Json &l : api_service::getClipLabels())
            s.labels.insert(l["id"].get<qint64>(), json::toQString(l["name"].get<std::string>()));
        return s;
    }
    bool operator==(const State &o) const { return clips == o.clips && labels == o.labels; }
};

// A store in memory-backed files where there are some: SQLite's syncs at
// every commit would otherwise bound the inputs per second.
QString storeFolder()
{
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    return shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
}

// The store every input starts from, made once per process.
struct Template {
    QTemporaryDir dir;
    QString path;
    State state;

    Template() : dir(storeFolder() + QStringLiteral("/lumie-fuzz-XXXXXX"))
    {
        path = dir.filePath(QStringLiteral("template.sqlite"));
        auto db = std::make_shared<AppDatabase>(path);
        AppDatabase::setShared(db);
        api_service::addClipLabel(QStringLiteral("動物"));
        api_service::addClipLabel(QStringLiteral("あとで読む"));
        qint64 animals = 0;
        for (const Json &l : api_service::getClipLabels())
            if (l["name"] == "動物")
                animals = l["id"].get<qint64>();
        api_service::ClippedCommentInput cat;
        cat.topicId = 10;
        cat.topicTitle = QStringLiteral("猫スレ");
        cat.no = 3;
        cat.body = QStringLiteral("にゃー >>1");
        cat.postedAt = QStringLiteral("2024/05/01 12:00");
        cat.anchors = {1};
        cat.labelId = animals;
        api_service::addClippedComment(cat);
        api_service::updateClippedCommentMemo(10, 3, QStringLiteral("かわいい"));
        api_service::ClippedCommentInput plain;
        plain.topicId = 11;
        plain.no = 1;
        plain.body = QStringLiteral("https://example.com/");
        api_service::addClippedComment(plain);
        state = State::read();
        AppDatabase::setShared(nullptr);
    }
};

// QSqlDatabase finds its driver through the application's plugin paths.
void ensureApplication()
{
    static int argc = 1;
    static char name[] = "fuzz_clipimport";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

} // namespace

int clipImport(const uint8_t *data, size_t size)
{
    ensureApplication();
    static const Template base;
    const QString work = QFileInfo(base.path).dir().filePath(QStringLiteral("work.sqlite"));
    QFile::remove(work);
    QFile::remove(work + QStringLiteral("-journal"));
    require(QFile::copy(base.path, work));
    AppDatabase::setShared(std::make_shared<AppDatabase>(work));

    const DataBackupService backup;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    int added = -1;
    try {
        added = backup.importFromJson(text);
    } catch (const FormatError &e) {
        // A refused document names the cause and leaves the store as it was.
        require(e.message().startsWith(DataBackupService::importErrorPrefix()));
        require(State::read() == base.state);
    }
    if (added >= 0) {
        const State after = State::read();
        // Stored clips and labels are kept as they were.
        for (auto it = base.state.clips.cbegin(); it != base.state.clips.cend(); ++it)
            require(after.clips.value(it.key()) == it.value());
        for (auto it = base.state.labels.cbegin(); it != base.state.labels.cend(); ++it)
            require(after.labels.value(it.key()) == it.value());
        for (auto it = after.labels.cbegin(); it != after.labels.cend(); ++it)
            require(it.key() == 0 || !it.value().trimmed().isEmpty());
        // Every entry whose key the store lacked is added and counted (two
        // entries of one new key both count); every clip of the document is
        // now stored.
        const Json doc = Json::parse(text.toStdString());
        QSet<QString> newKeys;
        int entriesAdded = 0;
        for (const Json &clip : doc["clips"]) {
            const QString key = clipKey(clip);
            require(after.clips.contains(key));
            if (!base.state.clips.contains(key)) {
                ++entriesAdded;
                newKeys.insert(key);
            }
        }
        require(added == entriesAdded);
        require(after.clips.size() == base.state.clips.size() + newKeys.size());
        // The export of the result imports into the same store as nothing new.
        require(backup.importFromJson(backup.createExportJson()) == 0);
        require(State::read() == after);
    }
    AppDatabase::setShared(nullptr);
    return 0;
}

} // namespace fuzz
