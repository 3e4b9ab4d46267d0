/*
 * Builds a large, repeatable app profile under a home directory: the app's SQLite database filled
 * with topics, comments, labels and clips, the two cached topic lists as JSON, and per-topic
 * scroll and blocked-comment state. write() deletes earlier files, then runs writeDatabase,
 * writeListCaches and writeTopicState in that order, because the list caches are read from the
 * database just written. Bulk rows come from recursive CTEs that run inside SQLite and look their
 * texts up in temporary tables, so every row depends only on its index and on Options. Any failure
 * is thrown as std::runtime_error and returned as Result.error, with ok left false.
 */
#include "heavyprofile.h"

#include "storage/appdatabase.h"
#include "storage/preferences.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <stdexcept>

namespace heavyprofile {

namespace {

// Content times are laid out backwards from here (2026-01-01 00:00 UTC), so
// the profile does not depend on when it is made.
constexpr qint64 kAnchor = 1767225600;
// For example, commentsPerTopic 1000 and clipsPerTopic 10 give a step of 100, which clips numbers
// 7, 107, …, 907; with a step of 5 the offset becomes 7 % 5 = 2.
constexpr int kClipOffset = 7; // clipped comments are those with number % step == kClipOffset

const char *const kSubjects[] = {
    "駅前のパン屋の話", "今日の晩ごはん", "猫を飼っている人集合", "週末の過ごし方", "最近読んだ本",
    "職場のちょっとした悩み", "好きな映画を語ろう", "旅行の思い出", "家計簿つけてる人", "朝型と夜型",
    "推しのライブ", "ダイエット記録", "子育ての小さな発見", "雨の日の楽しみ方", "コンビニの新商品", "引っ越しの準備",
};
const char *const kPhrases[] = {
    "今日は駅前の新しいパン屋に行ってみたけど、クロワッサンがとても美味しかった。",
    "それは分かる。うちの近所も最近お店が増えて楽しい。",
    "週末は雨らしいから、家で映画でも見ようかな。おすすめある？",
    "この前の話の続きだけど、結局どうなったの？気になって眠れない。",
    "職場の人がみんな優しくて本当に助かっている。感謝しかない。",
    "猫を飼い始めてから生活が一変した。毎朝五時に起こされる。",
    "分かりすぎて笑った。同じことを考えている人がいて安心した。",
    "ちょっと違う意見だけど、それも一つの考え方だと思う。",
};
// The first 20 labels use these names as they are; later ones get their index appended (label 20
// is 料理20), so no two names are the same.
const char *const kLabels[] = {"料理", "旅行", "名言", "猫", "本", "映画", "仕事", "お金", "健康", "音楽",
                               "子育て", "天気", "買い物", "引っ越し", "趣味", "後で読む", "笑った", "参考になる",
                               "反論したい", "保存用"};

void run(QSqlQuery &q, const QString &sql)
{
    if (!q.exec(sql))
        throw std::runtime_error((sql.left(60) + QStringLiteral("…: ") + q.lastError().text()).toStdString());
}

void fillTable(QSqlQuery &q, const QString &table, const char *const *texts, int count)
{
    // TEMP tables belong to this connection only and are never saved to the file; keys run from 0
    // to count-1, so the bulk SQL fetches a text with k = index % count.
    run(q, QStringLiteral("CREATE TEMP TABLE %1 (k INTEGER PRIMARY KEY, p TEXT NOT NULL)").arg(table));
    if (!q.prepare(QStringLiteral("INSERT INTO %1 (k, p) VALUES (?, ?)").arg(table)))
        throw std::runtime_error(q.lastError().text().toStdString());
    for (int k = 0; k < count; ++k) {
        q.bindValue(0, k);
        q.bindValue(1, QString::fromUtf8(texts[k]));
        if (!q.exec())
            throw std::runtime_error(q.lastError().text().toStdString());
    }
}

// Every side file goes with the main file, so no leftover -wal, -shm or -journal of an earlier
// database sits beside the new one.
void removeDatabaseFiles(const QString &path)
{
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

// The board-like rows, written by SQLite itself: millions of rows bound one
// by one from here would take minutes.
void writeDatabase(const QString &path, const Options &o, Result &result)
{
    { AppDatabase(path).open(); } // the app's own schema, version and all
    // The connection must be unused by the time removeDatabase runs after the scope below.
    const QString name = QStringLiteral("lumie-heavy-profile");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open())
            throw std::runtime_error(db.lastError().text().toStdString());
        QSqlQuery q(db);
        // A fresh file: nothing to protect while it is being written.
        run(q, QStringLiteral("PRAGMA journal_mode = OFF"));
        run(q, QStringLiteral("PRAGMA synchronous = OFF"));
        run(q, QStringLiteral("PRAGMA cache_size = -65536"));
        fillTable(q, QStringLiteral("heavy_subjects"), kSubjects, int(std::size(kSubjects)));
        fillTable(q, QStringLiteral("heavy_phrases"), kPhrases, int(std::size(kPhrases)));
        run(q, QStringLiteral("CREATE TEMP TABLE heavy_origin (o TEXT NOT NULL)"));
        q.prepare(QStringLiteral("INSERT INTO heavy_origin (o) VALUES (?)"));
        q.bindValue(0, o.imageOrigin);
        if (!q.exec())
            throw std::runtime_error(q.lastError().text().toStdString());

        // One transaction covers labels, topics and comments. If it fails midway, the partial file
        // stays on disk until the next run deletes it.
        run(q, QStringLiteral("BEGIN"));
        for (int l = 0; l < o.labels; ++l) {
            q.prepare(QStringLiteral("INSERT INTO clip_labels (name, created_at) VALUES (?, ?)"));
            q.bindValue(0, QString::fromUtf8(kLabels[l % std::size(kLabels)]) + (l < int(std::size(kLabels)) ? QString() : QString::number(l)));
            q.bindValue(1, kAnchor - 86400 * (o.labels - l));
            if (!q.exec())
                throw std::runtime_error(q.lastError().text().toStdString());
        }
        const int nSubjects = int(std::size(kSubjects));
        // The statement below makes topic i for each i from 0 to topics-1: its id is kFirstTopicId
        // + i, its title is subject i % 16 plus an ordinal, and it is posted half an hour earlier
        // per i. Only the first historyRows get last_viewed_at. Unstored topics claim 10 + (i *
        // 7919) % 1990 comments, so i = 100 gives 1880. Each SQL % is followed by a space and
        // strftime's markers hold no digit, so QString::arg leaves both alone.
        run(q, QStringLiteral(
                   "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                   "INSERT INTO topics (id, title, comment_count, posted_at, thumbnail, last_viewed_at, fetched_at) "
                   "SELECT %2 + i, (SELECT p FROM heavy_subjects WHERE k = i % %3) || '（その' || (i + 1) || '）', "
                   "CASE WHEN i < %4 THEN %5 ELSE 10 + (i * 7919) % 1990 END, "
                   "strftime('%Y/%m/%d %H:%M:%S', %6 - i * 1800, 'unixepoch'), NULL, "
                   "CASE WHEN i < %7 THEN %6 - i * 3600 ELSE NULL END, %6 - i * 60 FROM n")
                   .arg(o.topics - 1)
                   .arg(kFirstTopicId)
                   .arg(nSubjects)
                   .arg(o.storedTopics)
                   .arg(o.commentsPerTopic)
                   .arg(kAnchor)
                   .arg(o.historyRows));
        // std::max makes the step at least 1, so when clipsPerTopic exceeds commentsPerTopic every
        // comment is clipped; with no clips the condition becomes the constant 0.
        const int step = o.clipsPerTopic > 0 ? std::max(1, o.commentsPerTopic / o.clipsPerTopic) : 0;
        const QString clipped = step > 0 ? QStringLiteral("no % %1 = %2").arg(step).arg(kClipOffset % step) : QStringLiteral("0");
        // In the statement below, comment no > 1 quotes k = (no * 7) % (no - 1) + 1, which always
        // lies between 1 and no-1 (no = 5 gives 4). That k appears both in the '>>k' line and in
        // the anchors array. Phrases are chosen by (no + i) % 8, with a second one added unless no
        // is a multiple of 3, and every 4th comment gets image URLs built on imageOrigin.
        const int nPhrases = int(std::size(kPhrases));
        // Outer topics, inner numbers: rows arrive in key order.
        run(q, QStringLiteral(
                   "WITH RECURSIVE t(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM t WHERE i < %1), "
                   "n(no) AS (SELECT 1 UNION ALL SELECT no + 1 FROM n WHERE no < %2) "
                   "INSERT INTO comments (topic_id, number, body, name, posted_at, plus, minus, image_url, "
                   "original_image_url, anchors, reverse_anchors, is_clipped, clipped_at, clip_memo, label_id) "
                   "SELECT %3 + i, no, "
                   "CASE WHEN no > 1 THEN '>>' || ((no * 7) % (no - 1) + 1) || char(10) ELSE '' END "
                   "|| (SELECT p FROM heavy_phrases WHERE k = (no + i) % %4) "
                   "|| CASE WHEN no % 3 > 0 THEN char(10) || (SELECT p FROM heavy_phrases WHERE k = (no + i + 3) % %4) ELSE '' END, "
                   "CASE WHEN no % 11 = 0 THEN '名無しさん' ELSE '匿名' END, "
                   "strftime('%Y/%m/%d %H:%M:%S', %5 - i * 1800 + no * 20, 'unixepoch'), "
                   "(no * 37 + i) % 211, (no * 13 + i) % 17, "
                   "CASE WHEN no % 4 = 0 THEN (SELECT o FROM heavy_origin) || '/img/c/' || (%3 + i) || '/' || no || '_s.jpg' END, "
                   "CASE WHEN no % 4 = 0 THEN (SELECT o FROM heavy_origin) || '/img/c/' || (%3 + i) || '/' || no || '.jpg' END, "
                   "CASE WHEN no > 1 THEN '[' || ((no * 7) % (no - 1) + 1) || ']' ELSE '[]' END, "
                   "CASE WHEN no % 5 = 0 AND no + 3 <= %2 THEN '[' || (no + 1) || ',' || (no + 3) || ']' ELSE '[]' END, "
                   "CASE WHEN %6 THEN 1 ELSE 0 END, "
                   "CASE WHEN %6 THEN %5 - i * 600 - no END, "
                   "CASE WHEN %6 THEN 'メモ: ' || (SELECT p FROM heavy_phrases WHERE k = (no + i) % %4) END, "
                   "CASE WHEN %6 THEN 1 + (i + no) % %7 ELSE 0 END "
                   "FROM t CROSS JOIN n")
                   .arg(o.storedTopics - 1)
                   .arg(o.commentsPerTopic)
                   .arg(kFirstTopicId)
                   .arg(nPhrases)
                   .arg(kAnchor)
                   .arg(clipped)
                   .arg(std::max(1, o.labels)));
        run(q, QStringLiteral("COMMIT"));
        run(q, QStringLiteral("SELECT (SELECT count(*) FROM comments), (SELECT count(*) FROM comments WHERE is_clipped = 1)"));
        if (q.next()) {
            result.comments = q.value(0).toLongLong();
            result.clips = q.value(1).toLongLong();
        }
        run(q, QStringLiteral("PRAGMA journal_mode = DELETE"));
        // Releasing the query and closing the database inside this scope leaves the connection
        // unused for removeDatabase.
        q = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// The two list caches, as the list screens saved them: the newest stored topics.
void writeListCaches(const QString &dataDir, const QString &dbPath, const Options &o)
{
    const QString name = QStringLiteral("lumie-heavy-profile-lists");
    QJsonArray lists[2];
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(dbPath);
        db.open();
        QSqlQuery q(db);
        // The lowest ids are the newest topics, because posted_at goes back as the id grows. With
        // listSize 50, rows 0-49 fill the new list and rows 50-99 the popular list.
        run(q, QStringLiteral("SELECT id, title, comment_count, posted_at FROM topics ORDER BY id LIMIT %1").arg(2 * o.listSize));
        for (int row = 0; q.next(); ++row) {
            QJsonObject t;
            t[QStringLiteral("id")] = q.value(0).toLongLong();
            t[QStringLiteral("title")] = q.value(1).toString();
            t[QStringLiteral("comments")] = q.value(2).toInt();
            t[QStringLiteral("posted_at")] = q.value(3).toString();
            lists[row < o.listSize ? 0 : 1].append(t);
        }
        q = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    const QString names[2] = {QStringLiteral("topics_new.json"), QStringLiteral("topics_popular.json")};
    for (int i = 0; i < 2; ++i) {
        QFile f(QDir(dataDir).filePath(names[i]));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error(("cannot write " + f.fileName()).toStdString());
        f.write(QJsonDocument(lists[i]).toJson(QJsonDocument::Compact));
    }
}

struct TopicState {
    qint64 scroll;
    double fraction;
    QString blocked;
};

TopicState stateOf(int i, const Options &o)
{
    // This is the same comment-count formula as the topic SQL, so the two must change together.
    const int count = i < o.storedTopics ? o.commentsPerTopic : 10 + (i * 7919) % 1990;
    // For example, topic 3 with 1000 comments gets scroll 1 + 393 = 394, fraction 0.11 and blocked
    // [4,102]; scroll always stays between 1 and count.
    return {1 + (qint64(i) * 131) % count, double((i * 37) % 100) / 100.0,
            QStringLiteral("[%1,%2]").arg(1 + i % 50).arg(51 + (i * 17) % 400)};
}

void writeTopicState(const QString &ini, const QString &statePath, const Options &o)
{
    if (o.legacyIni) {
        // The INI layout of the preferences store: one section per type.
        QSettings settings(ini, QSettings::IniFormat);
        for (int i = 0; i < o.topics; ++i) {
            const TopicState s = stateOf(i, o);
            const QString id = QString::number(kFirstTopicId + i);
            settings.setValue(QStringLiteral("int/scroll_") + id, QString::number(s.scroll));
            settings.setValue(QStringLiteral("real/scroll_frac_") + id,
                              QLocale::c().toString(s.fraction, 'g', QLocale::FloatingPointShortest));
            settings.setValue(QStringLiteral("text/blocked_comments_") + id, s.blocked);
        }
        settings.sync();
        if (settings.status() != QSettings::NoError)
            throw std::runtime_error(("cannot write " + ini).toStdString());
        return;
    }
    // A single failed set aborts the whole profile.
    Preferences prefs(ini, statePath);
    for (int i = 0; i < o.topics; ++i) {
        const TopicState s = stateOf(i, o);
        const qint64 id = kFirstTopicId + i;
        if (!prefs.setInt(PrefKeys::scroll(id), s.scroll) || !prefs.setReal(PrefKeys::scrollFrac(id), s.fraction)
            || !prefs.setText(PrefKeys::blockedComments(id), s.blocked))
            throw std::runtime_error(("cannot write " + statePath).toStdString());
    }
    prefs.flush();
}

} // namespace

Result write(const QString &home, const Options &options)
{
    Result result;
    result.firstTopicId = kFirstTopicId;
    const QString configDir = QDir(home).filePath(QStringLiteral("config/lumie"));
    const QString dataDir = QDir(home).filePath(QStringLiteral("data/lumie"));
    const QString dbPath = QDir(dataDir).filePath(QStringLiteral("app_db.sqlite"));
    const QString statePath = QDir(dataDir).filePath(QStringLiteral("topic_state.sqlite"));
    const QString ini = QDir(configDir).filePath(QStringLiteral("lumie.ini"));
    try {
        if (!QDir().mkpath(configDir) || !QDir().mkpath(dataDir))
            throw std::runtime_error(("cannot create the directories under " + home).toStdString());
        // Each run starts with no database, state file or ini, so nothing from an earlier profile
        // mixes in and AppDatabase creates its schema in an empty file.
        removeDatabaseFiles(dbPath);
        removeDatabaseFiles(statePath);
        QFile::remove(ini);
        writeDatabase(dbPath, options, result);
        writeListCaches(dataDir, dbPath, options);
        writeTopicState(ini, statePath, options);
        // ok becomes true only when all three steps have returned without throwing.
        result.ok = true;
    } catch (const std::exception &e) {
        result.error = QString::fromUtf8(e.what());
    }
    return result;
}

} // namespace heavyprofile
