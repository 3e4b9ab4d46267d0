// Clip backup against real SQLite files: the export document, the round
// trip, and hostile import documents that must leave the store untouched.
#include "core/errors.h"
#include "core/json.h"
#include "storage/appdatabase.h"
#include "storage/clipimportjob.h"
#include "storage/databackupservice.h"
#include "storage/notifiers.h"
#include "storage/importedclip.h"
#include "storage/storageapi.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QThread>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace api_service;

namespace {

// v must hold a JSON string.
QString str(const Json &v) { return json::toQString(v.get<std::string>()); }

// The clips as a backup compares them: without the clip time (an import
// takes its own) and with the label by name (ids differ between stores).
QList<Json> comparableClips()
{
    // Label ids differ between two stores, so ids are mapped to names before clips are compared.
    QHash<qint64, QString> labelNames;
    for (const Json &l : getClipLabels())
        labelNames.insert(l["id"].get<qint64>(), str(l["name"]));
    QList<Json> out;
    for (Json c : getClippedComments()) {
        c.erase("clipDate");
        // An id with no label entry maps to an empty name, which is the same as the nameless first
        // label.
        c["labelId"] = json::toStd(labelNames.value(c["labelId"].get<qint64>()));
        out.append(c);
    }
    // Sorting by topic id, then by comment number, removes any dependence on the order the store
    // returns clips in.
    std::sort(out.begin(), out.end(), [](const Json &a, const Json &b) {
        return std::pair(a["topicId"].get<qint64>(), a["no"].get<int>())
               < std::pair(b["topicId"].get<qint64>(), b["no"].get<int>());
    });
    return out;
}

// Names come in the order getClipLabels returns them, and the tests compare that order; the first
// entry is the nameless one.
QStringList labelNames()
{
    QStringList out;
    for (const Json &l : getClipLabels())
        out << str(l["name"]);
    return out;
}

// A small valid document: one label, two clips.
QByteArray validDocument()
{
    // The second clip carries only topicId, no and body, so every other field takes the importer's
    // default; the label list includes the id-0 entry with an empty name, as an export writes it.
    return QByteArray(R"({"version": 1, "app": "PomeloViewer",
        "clips": [
          {"topicId": 10, "topicTitle": "猫スレ", "no": 3, "body": "にゃー", "posted_at": "2024/05/01 12:00",
           "name": null, "plus": 4, "minus": 1, "anchors": [1], "reverse_anchors": [], "image_url": null,
           "original_image_url": null, "clipDate": null, "labelId": 7, "memo": "かわいい"},
          {"topicId": 10, "no": 4, "body": "わん"}],
        "labels": [{"id": 0, "name": "", "createdAt": "2024-05-01T00:00:00.000"},
                   {"id": 7, "name": "動物", "createdAt": "2024-05-01T00:00:00.000"}]})");
}

} // namespace

class TestDataBackup : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> _dir;
    // useStore swaps this pointer and the shared store together, so the free storage functions
    // such as getClipLabels and addClippedComment act on whichever file was opened last.
    std::shared_ptr<AppDatabase> _db;
    // One service object serves every store in a test; it works on whichever store is shared at
    // the time of the call.
    DataBackupService _backup;

    void useStore(const QString &name)
    {
        _db = std::make_shared<AppDatabase>(_dir->filePath(name));
        AppDatabase::setShared(_db);
    }

    // An empty path comes back when the file cannot be fully written, so a later import fails
    // instead of reading a partial document.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile f(_dir->filePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return QString();
        return f.fileName();
    }

private slots:
    void init()
    {
        _dir = std::make_unique<QTemporaryDir>();
        QVERIFY(_dir->isValid());
        useStore(QStringLiteral("a.sqlite"));
    }
    void cleanup()
    {
        // Both references to the store are dropped, so it can close before the next init replaces
        // the temporary directory that holds its file.
        AppDatabase::setShared(nullptr);
        _db.reset();
    }

    void exportDocumentHasItsKeysIndentAndText()
    {
        const QString doc = _backup.createExportJson();
        // Empty store: no clips, and the unstored id-0 label entry.
        QVERIFY(doc.startsWith(QStringLiteral("{\n  \"version\": 1,\n  \"exported_at\": \"")));
        QVERIFY(doc.contains(QStringLiteral("\n  \"app\": \"PomeloViewer\",\n  \"clips\": [],\n  \"labels\": [\n    {\n      \"id\": 0,")));
        const Json parsed = json::parse(doc);
        QCOMPARE(parsed["labels"].size(), size_t(1));
        // exported_at has six fractional digits and no zone suffix.
        const QRegularExpression iso(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}$)"));
        QVERIFY2(iso.match(str(parsed["exported_at"])).hasMatch(), qPrintable(str(parsed["exported_at"])));

        Comment c;
        c.no = 2;
        c.body = QStringLiteral("絵文字😀と\"引用\"");
        // A clip filed under the my-comment label, whose name must also be written without
        // escapes.
        addClippedComment(5, QStringLiteral("題"), c, getOrCreateMyCommentLabel());
        const QString withClip = _backup.createExportJson();
        QVERIFY(withClip.contains(QStringLiteral("\"body\": \"絵文字😀と\\\"引用\\\"\""))); // not \u-escaped
        QVERIFY(withClip.contains(QStringLiteral("\"name\": \"📝マイコメント\"")));
        const Json clip = json::parse(withClip)["clips"][0];
        QStringList keys;
        // Keys are read in document order, so this checks the order of all 15 clip fields, not
        // merely that each is present.
        for (auto it = clip.begin(); it != clip.end(); ++it)
            keys << QString::fromStdString(it.key());
        QCOMPARE(keys, (QStringList{"topicId", "topicTitle", "no", "body", "posted_at", "name", "plus", "minus",
                                    "anchors", "reverse_anchors", "image_url", "original_image_url", "clipDate",
                                    "labelId", "memo"}));
    }

    void roundTripIntoAnEmptyStoreGivesTheSameClips()
    {
        // Every kind of field: null name and posting time, images, a memo, no
        // label, a label of the user's, the my-comment label, emoji.
        addClipLabel(QStringLiteral("あとで読む"));
        addClipLabel(QStringLiteral("🐱猫"));
        const auto labels = getClipLabels();
        // labels[0] is the nameless entry, so the two labels just added sit at positions 1 and 2.
        const qint64 later = labels[1]["id"].get<qint64>(), cats = labels[2]["id"].get<qint64>();
        const qint64 mine = getOrCreateMyCommentLabel();

        Comment bare;
        bare.no = 1;
        bare.body = QStringLiteral("名前も日時もない");
        // The comment row is written with only topic, number and body before it is clipped.
        _db->upsertComments({CommentsCompanion{.topicId = 1, .number = 1, .body = bare.body}});
        // Label id 0 means the clip has no label.
        addClippedComment(1, QStringLiteral("話題一"), bare, 0);
        Comment full;
        full.no = 250;
        full.body = QStringLiteral("画像つき😺\n二行目");
        full.name = QStringLiteral("猫好き");
        full.postedAt = QStringLiteral("2024/05/01 13:45");
        full.plus = 12;
        full.minus = 3;
        full.imageUrl = QStringLiteral("https://img.example/a.jpg");
        full.originalImageUrl = QStringLiteral("https://img.example/a_full.jpg");
        full.anchors = {1, 7};
        full.reverseAnchors = {300};
        addClippedComment(2, QStringLiteral("話題二"), full, cats);
        updateClippedCommentMemo(2, 250, QStringLiteral("メモ✏️"));
        // The same comment is reused under No. 251 with another label, and it gets an empty but
        // non-null memo.
        full.no = 251;
        addClippedComment(2, QStringLiteral("話題二"), full, later);
        updateClippedCommentMemo(2, 251, QString(""));
        full.no = 9;
        addClippedComment(3, QStringLiteral("自分の"), full, mine);

        const QList<Json> before = comparableClips();
        QCOMPARE(before.size(), 4);
        // After sorting, the first clip is topic 1, No. 1, the bare one, so its name must be null.
        QVERIFY(before[0]["name"].is_null()); // the fixture holds what it claims
        const QString doc = _backup.createExportJson();

        // A second store in a new file, which the import fills from the document.
        useStore(QStringLiteral("b.sqlite"));
        getOrCreateMyCommentLabel(); // start-up makes sure of it
        QCOMPARE(_backup.importFromJson(doc), 4);
        const QList<Json> after = comparableClips();
        QCOMPARE(after.size(), before.size());
        for (qsizetype i = 0; i < after.size(); ++i)
            QVERIFY2(after[i] == before[i], (after[i].dump() + "\n" + before[i].dump()).c_str());
        // The nameless entry and the my-comment label already exist in the new store; the user's
        // labels follow in document order.
        QCOMPARE(labelNames(), (QStringList{"", "📝マイコメント", "あとで読む", "🐱猫"}));
    }

    void importingTwiceAddsNothingTheSecondTime()
    {
        // The notifier's value counts how often it has been raised, so differences from this
        // reading show how many times the clips screen was told to reload.
        const int raisedBefore = clipsUpdateNotifier().value();
        QCOMPARE(_backup.importFromJson(QString::fromUtf8(validDocument())), 2);
        QCOMPARE(clipsUpdateNotifier().value(), raisedBefore + 1); // the clips screen reloads at once
        const QStringList labels = labelNames();
        // A second import of the same document adds no clip and no label, and it raises no
        // notification.
        QCOMPARE(_backup.importFromJson(QString::fromUtf8(validDocument())), 0);
        QCOMPARE(labelNames(), labels);
        QCOMPARE(clipsUpdateNotifier().value(), raisedBefore + 1);
        // The same holds for a document exported from this store.
        QCOMPARE(_backup.importFromJson(_backup.createExportJson()), 0);
        QCOMPARE(labelNames(), labels);
    }

    void labelsAreMatchedByNameAndUnknownIdsGoUnclassified()
    {
        addClipLabel(QStringLiteral("x"));
        addClipLabel(QStringLiteral("犬")); // the store's own id for 犬 is 2
        const QByteArray doc = QByteArray(R"json({"clips": [
            {"topicId": 1, "no": 1, "labelId": 5},
            {"topicId": 1, "no": 2, "labelId": 9},
            {"topicId": 1, "no": 3, "labelId": 42},
            {"topicId": 1, "no": 4},
            {"topicId": 1, "no": 5, "labelId": 5},
            {"topicId": 1, "no": 5, "labelId": 5},
            {"topicId": 1, "no": 6, "image_url": "javascript:alert(1)"}],
          "labels": [{"id": 5, "name": "犬"}, {"id": 9, "name": "猫"}]})json");
        // The document has seven clip entries; No. 5 appears twice, and both entries are counted.
        QCOMPARE(_backup.importFromJson(QString::fromUtf8(doc)), 7); // both entries of 1-5 count
        QHash<int, QString> labelOf;
        for (const Json &c : comparableClips())
            labelOf.insert(c["no"].get<int>(), str(c["labelId"]));
        // The document's id 5 is named 犬, so the clip is filed under the store's existing label of
        // that name.
        QCOMPARE(labelOf.value(1), QStringLiteral("犬"));
        // 猫 has no label in the store yet, so the import creates it.
        QCOMPARE(labelOf.value(2), QStringLiteral("猫"));
        QCOMPARE(labelOf.value(3), QString()); // no label of the document has id 42
        QCOMPARE(labelOf.value(4), QString());
        // Only the new name 猫 is appended; 犬 is not duplicated.
        QCOMPARE(labelNames(), (QStringList{"", "x", "犬", "猫"}));
        QCOMPARE(_db->getComment(1, 5)->labelId, 2);
        // Kept as the text it is: whatever shows a clip loads web addresses only.
        QCOMPARE(_db->getComment(1, 6)->imageUrl, QStringLiteral("javascript:alert(1)"));
    }

    void hostileDocumentsWriteNothing_data()
    {
        QTest::addColumn<QByteArray>("document");
        // Every doc() document puts a valid clip and a new label ahead of the bad entry, so any
        // partial write would show up in the checks.
        const QByteArray good = R"({"topicId": 1, "no": 1, "labelId": 7})";
        const QByteArray label = R"({"id": 7, "name": "新しい"})";
        auto doc = [&](const QByteArray &clip, const QByteArray &extraLabel = QByteArray()) {
            return "{\"clips\": [" + good + ", " + clip + "], \"labels\": [" + label
                   + (extraLabel.isEmpty() ? QByteArray() : ", " + extraLabel) + "]}";
        };
        QTest::newRow("not JSON") << QByteArray("{\"clips\": [");
        QTest::newRow("top level is an array") << QByteArray("[]");
        QTest::newRow("clips missing") << QByteArray("{\"labels\": [" + label + "]}");
        QTest::newRow("labels not an array") << QByteArray("{\"clips\": [" + good + "], \"labels\": {}}");
        QTest::newRow("clip not an object") << doc("5");
        QTest::newRow("no as text") << doc(R"({"topicId": 1, "no": "2"})");
        QTest::newRow("no as real") << doc(R"({"topicId": 1, "no": 2.0})");
        QTest::newRow("negative no") << doc(R"({"topicId": 1, "no": -2})");
        // The store refuses negative votes: the check must refuse them before anything is written.
        QTest::newRow("negative plus") << doc(R"({"topicId": 1, "no": 2, "plus": -1})");
        QTest::newRow("negative minus") << doc(R"({"topicId": 1, "no": 2, "minus": -5})");
        // 18446744073709551615 does not fit a signed 64-bit integer.
        QTest::newRow("no beyond 64 bits") << doc(R"({"topicId": 1, "no": 18446744073709551615})");
        QTest::newRow("topic id beyond 64 bits") << doc(R"({"topicId": 18446744073709551615, "no": 2})");
        QTest::newRow("topic id missing") << doc(R"({"no": 2})");
        QTest::newRow("body as number") << doc(R"({"topicId": 1, "no": 2, "body": 5})");
        QTest::newRow("memo as object") << doc(R"({"topicId": 1, "no": 2, "memo": {}})");
        QTest::newRow("anchors with text") << doc(R"({"topicId": 1, "no": 2, "anchors": [1, "2"]})");
        QTest::newRow("plus as real") << doc(R"({"topicId": 1, "no": 2, "plus": 1.5})");
        QTest::newRow("label id as text") << doc(R"({"topicId": 1, "no": 2, "labelId": "7"})");
        // A name made only of spaces counts as blank.
        QTest::newRow("blank label name") << doc(R"({"topicId": 1, "no": 2})", R"({"id": 8, "name": "  "})");
        QTest::newRow("label without id") << doc(R"({"topicId": 1, "no": 2})", R"({"name": "名"})");
        // Texts longer than the board or the reader could produce.
        const QByteArray longText(int(api_service::maxClipLongText) + 1, 'x');
        const QByteArray shortText(int(api_service::maxClipShortText) + 1, 'x');
        QTest::newRow("body too long") << doc("{\"topicId\": 1, \"no\": 2, \"body\": \"" + longText + "\"}");
        QTest::newRow("memo too long") << doc("{\"topicId\": 1, \"no\": 2, \"memo\": \"" + longText + "\"}");
        QTest::newRow("title too long") << doc("{\"topicId\": 1, \"no\": 2, \"topicTitle\": \"" + shortText + "\"}");
        QTest::newRow("name too long") << doc("{\"topicId\": 1, \"no\": 2, \"name\": \"" + shortText + "\"}");
        QTest::newRow("label name too long") << doc(R"({"topicId": 1, "no": 2})", "{\"id\": 8, \"name\": \"" + shortText + "\"}");
        QTest::newRow("a body of 21 million characters")
            << doc("{\"topicId\": 1, \"no\": 2, \"body\": \"" + QByteArray(21000000, 'x') + "\"}");
        // Clips and labels are empty here, yet the document must still be refused, for the size of
        // a string under a key the import never uses.
        QTest::newRow("a giant text where nothing is read")
            << QByteArray("{\"clips\": [], \"labels\": [], \"note\": \"") + QByteArray(1000000, 'x') + "\"}";
        // Sizes refused while reading, before they cost memory.
        QByteArray manyKeys = R"({"topicId": 1, "no": 2)";
        // Two real keys plus 70 extra ones give a clip of 72 keys.
        for (int i = 0; i < 70; ++i)
            manyKeys += ", \"k" + QByteArray::number(i) + "\": 0";
        QTest::newRow("a clip of 70 keys") << doc(manyKeys + "}");
        QByteArray manyLabels;
        // Labels with ids 101 to 1101 and names l1 to l1001 sit beside the document's label 7.
        for (int i = 1; i <= 1001; ++i)
            manyLabels += (i > 1 ? ", " : "") + QByteArray(R"({"id": )") + QByteArray::number(100 + i) + ", \"name\": \"l"
                          + QByteArray::number(i) + "\"}";
        QTest::newRow("1,001 new labels") << doc(R"({"topicId": 1, "no": 2})", manyLabels);
        QByteArray emptyObjects = "{\"clips\": [";
        for (int i = 0; i < 200000; ++i)
            emptyObjects += i ? ",{}" : "{}";
        QTest::newRow("200,000 empty objects") << emptyObjects + "], \"labels\": []}";
        QByteArray zeros = "[";
        // zeros is left without its closing bracket so it can serve both as a top-level array and
        // as the anchors of a clip.
        for (int i = 0; i < 1000000; ++i)
            zeros += i ? ",0" : "0";
        QTest::newRow("a million zeros") << zeros + "]";
        QTest::newRow("a million zeros in one clip")
            << doc(R"({"topicId": 1, "no": 2, "anchors": )" + zeros + "]}");
        const int depth = 10000;
        QTest::newRow("nested 10,000 deep")
            << doc("{\"topicId\": 1, \"no\": 2, \"extra\": " + QByteArray(depth, '[') + QByteArray(depth, ']') + "}");
        QTest::newRow("nested a million deep") << QByteArray(1000000, '[');
    }

    void hostileDocumentsWriteNothing()
    {
        QFETCH(QByteArray, document);
        // An existing label makes a rollback visible: the label list must stay exactly the
        // nameless entry plus this one.
        addClipLabel(QStringLiteral("既存"));
        const int raised = clipsUpdateNotifier().value();
        try {
            _backup.importFromJson(QString::fromUtf8(document));
            QFAIL("the import was accepted");
        } catch (const FormatError &e) {
            // Every refusal carries the service's import prefix.
            QVERIFY2(e.message().startsWith(DataBackupService::importErrorPrefix()), qPrintable(e.message()));
        }
        QVERIFY(getClippedComments().isEmpty());
        QCOMPARE(labelNames(), (QStringList{"", "既存"}));
        QCOMPARE(clipsUpdateNotifier().value(), raised);
        // The same document from a file fails the same way.
        QVERIFY_THROWS_EXCEPTION(LumieError, _backup.importFromFile(writeFile(QStringLiteral("bad.json"), document)));
    }

    void exportOfAnyStoredClipImports_data()
    {
        // What the board's decoders accept the store keeps; its export must import.
        QTest::addColumn<qint64>("topicId");
        QTest::addColumn<qint64>("no");
        QTest::newRow("topic id 0") << qint64(0) << qint64(5);
        QTest::newRow("negative topic id") << qint64(-3) << qint64(5);
        QTest::newRow("comment No. 0") << qint64(12) << qint64(0);
        // 4294967298 is 2 to the 32nd plus 2.
        QTest::newRow("comment No. past 32 bits") << qint64(12) << qint64(4294967298LL);
        QTest::newRow("longest texts") << qint64(12) << qint64(7);
    }

    void exportOfAnyStoredClipImports()
    {
        QFETCH(qint64, topicId);
        QFETCH(qint64, no);
        Comment c;
        c.no = no;
        c.body = QStringLiteral("本文");
        // The No. 7 row stores texts of exactly the limits: the body here and the memo below at
        // the long limit, the name at the short one.
        if (no == 7) {
            c.body = QString(api_service::maxClipLongText, QLatin1Char('b'));
            c.name = QString(api_service::maxClipShortText, QLatin1Char('n'));
        }
        addClippedComment(topicId, QStringLiteral("題"), c, 0);
        updateClippedCommentMemo(topicId, no, QString(no == 7 ? api_service::maxClipLongText : 3, QLatin1Char('m')));
        const QList<Json> before = comparableClips();
        const QString doc = _backup.createExportJson();
        useStore(QStringLiteral("b.sqlite"));
        QCOMPARE(_backup.importFromJson(doc), 1);
        QCOMPARE(comparableClips(), before);
    }

    void aStoreErrorMidWriteRollsEverythingBack()
    {
        addClipLabel(QStringLiteral("既存"));
        Comment kept;
        kept.no = 1;
        kept.body = QStringLiteral("前からある");
        addClippedComment(1, QStringLiteral("題"), kept, 0);
        updateClippedCommentMemo(1, 1, QStringLiteral("メモ"));
        const QList<Json> before = comparableClips();
        {
            // The store fails at the third clip of the document.
            QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
            // A second connection opens the same file to add a trigger the store does not know
            // about.
            raw.setDatabaseName(_db->filePath());
            QVERIFY(raw.open());
            QSqlQuery q(raw);
            QVERIFY2(q.exec(QStringLiteral("CREATE TRIGGER fail_at_99 BEFORE INSERT ON comments WHEN NEW.number = 99 "
                                           "BEGIN SELECT RAISE(ABORT, 'disk full'); END")),
                     qPrintable(q.lastError().text()));
            raw.close();
        }
        // The connection is removed only after the QSqlDatabase in the block above has gone out of
        // scope, so its name is no longer in use.
        QSqlDatabase::removeDatabase(QStringLiteral("raw"));
        // The first clip brings a new label and a new topic, the second adds to topic 1, and the
        // third, No. 99, fires the trigger.
        const QByteArray doc = R"({"clips": [{"topicId": 2, "no": 1, "labelId": 5}, {"topicId": 1, "no": 2},
                                             {"topicId": 3, "no": 99}, {"topicId": 4, "no": 1}],
                                  "labels": [{"id": 5, "name": "新しい"}]})";
        const int raised = clipsUpdateNotifier().value();
        try {
            _backup.importFromJson(QString::fromUtf8(doc));
            QFAIL("the import was accepted");
        } catch (const FormatError &e) {
            // The store's own error text reaches the message.
            QVERIFY2(e.message().contains(QStringLiteral("disk full")), qPrintable(e.message()));
        }
        QCOMPARE(comparableClips(), before);
        QCOMPARE(labelNames(), (QStringList{"", "既存"}));
        QVERIFY(!_db->getTopic(2)); // no topic row of a rolled-back clip either
        QCOMPARE(clipsUpdateNotifier().value(), raised);
    }

    void jobImportsOffTheCallingThreadAndReportsProgress()
    {
        // 2,500 clips: progress while reading and while writing.
        QByteArray doc = R"({"clips": [)";
        // All 2,500 clips are in topic 7, numbered 1 to 2500.
        for (int i = 1; i <= 2500; ++i)
            doc += (i > 1 ? "," : "") + QByteArray(R"({"topicId": 7, "no": )") + QByteArray::number(i) + R"(, "body": "b"})";
        doc += R"(], "labels": []})";
        const QString path = writeFile(QStringLiteral("many.json"), doc);
        const int raised = clipsUpdateNotifier().value();
        StoreChanges noted; // what the archive index would be told
        _db->setChangeListener([&](const StoreChanges &c) { noted.append(c); });
        ClipImportJob job;
        QSignalSpy finished(&job, &ClipImportJob::finished);
        QSignalSpy failed(&job, &ClipImportJob::failed);
        QList<std::tuple<int, int, int>> progress;
        // The progress handler below is connected with this object as receiver, so it must run on
        // this thread even though the import does not.
        const Qt::HANDLE thread = QThread::currentThreadId();
        bool elsewhere = true;
        connect(&job, &ClipImportJob::progress, this, [&](auto phase, int done, int total) {
            elsewhere = elsewhere && QThread::currentThreadId() == thread; // delivered here
            progress.append({int(phase), done, total});
        });
        QVERIFY(job.startFile(path));
        QVERIFY(job.isRunning());
        QVERIFY(!job.startText(QStringLiteral("{}"))); // one at a time
        // Waits up to 20 seconds while processing events, which is how the queued signals get
        // delivered.
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
        QCOMPARE(finished[0][0].toInt(), 2500);
        QVERIFY(failed.isEmpty());
        QVERIFY(!job.isRunning());
        QVERIFY(elsewhere);
        // While reading, the total is unknown and is reported as 0; while writing, it is the clip
        // count.
        QVERIFY(progress.contains(std::tuple(int(DataBackupService::ImportProgress::Reading), 2000, 0)));
        QVERIFY(progress.contains(std::tuple(int(DataBackupService::ImportProgress::Writing), 2000, 2500)));
        QCOMPARE(clipsUpdateNotifier().value(), raised + 1); // raised on this thread
        QCOMPARE(getClippedComments().size(), 2500); // this thread's connection sees them
        // Duplicates are removed first, so a size of 2,500 means each imported clip was reported
        // to the listener.
        const QSet<std::pair<qint64, int>> notedClips(noted.comments.cbegin(), noted.comments.cend());
        QCOMPARE(notedClips.size(), 2500);
        // The listener captures the local noted, so it is removed before that variable goes out of
        // scope.
        _db->setChangeListener(nullptr);

        // A refused text reports the import's message; nothing is written.
        QVERIFY(job.startText(QStringLiteral(R"({"clips": [{"topicId": 1, "no": "x"}], "labels": []})")));
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 20000);
        QVERIFY(failed[0][0].toString().startsWith(DataBackupService::importErrorPrefix()));
        // The refused text leaves the 2,500 clips as they were.
        QCOMPARE(getClippedComments().size(), 2500);
    }

    void jobDestroyedMidRunOrLockedOutWritesNothing()
    {
        QByteArray doc = R"({"clips": [)";
        // 20,000 clips give the destruction below a run still in progress.
        for (int i = 1; i <= 20000; ++i)
            doc += (i > 1 ? "," : "") + QByteArray(R"({"topicId": 7, "no": )") + QByteArray::number(i) + "}";
        doc += R"(], "labels": [{"id": 3, "name": "途中"}]})";
        const QString path = writeFile(QStringLiteral("many.json"), doc);
        addClipLabel(QStringLiteral("既存"));
        {
            auto job = std::make_unique<ClipImportJob>();
            QVERIFY(job->startFile(path));
            job.reset(); // quitting mid-run: stopped and joined, rolled back
        }
        QVERIFY(getClippedComments().isEmpty());
        QCOMPARE(labelNames(), (QStringList{"", "既存"}));

        // A store held by another writer: the job fails with a message, the store is as it was.
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
        raw.setDatabaseName(_db->filePath());
        // A zero busy timeout makes this connection fail at once instead of waiting on locks.
        raw.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        QVERIFY(raw.open());
        QSqlQuery hold(raw);
        // The exclusive transaction holds the file's lock until the rollback below, so the job's
        // writes meet a locked store.
        QVERIFY(hold.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        ClipImportJob job;
        QSignalSpy failed(&job, &ClipImportJob::failed);
        QVERIFY(job.startFile(path));
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 20000);
        QVERIFY2(failed[0][0].toString().contains(QStringLiteral("locked")), qPrintable(failed[0][0].toString()));
        QVERIFY(hold.exec(QStringLiteral("ROLLBACK")));
        // The query is finished, the connection closed and the handle released before
        // removeDatabase, so the connection is no longer in use when it is removed.
        hold.finish();
        raw.close();
        raw = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("holder"));
        QVERIFY(getClippedComments().isEmpty());
        QCOMPARE(labelNames(), (QStringList{"", "既存"}));
    }

    void filesAreReadWithinTheirLimit()
    {
        // A UTF-8 file with a byte-order mark imports.
        const QString withBom = writeFile(QStringLiteral("backup.txt"), "\xEF\xBB\xBF" + validDocument());
        // The byte-order mark is skipped and the document's two clips import.
        QCOMPARE(_backup.importFromFile(withBom), 2);

        // 100 MB is refused before it is read (a sparse file: no disk is used).
        QFile huge(_dir->filePath(QStringLiteral("huge.json")));
        QVERIFY(huge.open(QIODevice::WriteOnly));
        // Resizing without writing yields a 100 MiB file.
        QVERIFY(huge.resize(100LL * 1024 * 1024));
        huge.close();
        QVERIFY_THROWS_EXCEPTION(GeneralError, _backup.importFromFile(huge.fileName()));
        QVERIFY_THROWS_EXCEPTION(GeneralError, _backup.importFromFile(_dir->filePath(QStringLiteral("missing.json"))));
        QVERIFY_THROWS_EXCEPTION(LumieError, _backup.importFromFile(_dir->path())); // a folder
        // A lone byte 0xE9 is not valid UTF-8, so the file is refused and its clip No. 9 is not
        // added.
        QVERIFY_THROWS_EXCEPTION(LumieError, _backup.importFromFile(writeFile(QStringLiteral("latin1.json"), "{\"clips\": [{\"topicId\": 1, \"no\": 9, \"body\": \"\xE9\"}], \"labels\": []}")));
        QCOMPARE(getClippedComments().size(), 2);

        // The picker: a cancel reads as 0 clips.
        QCOMPARE(_backup.pickAndImportFile([] { return std::optional<QString>(); }), 0);
        // The same file again adds nothing, because its clips are already stored.
        QCOMPARE(_backup.pickAndImportFile([&] { return std::optional<QString>(withBom); }), 0); // already there
    }

    void exportFileIsOfferedNamedAndWritten()
    {
        // The name takes the date and the hour and minute; seconds are dropped, so 13:45:59 gives
        // _1345.
        QCOMPARE(DataBackupService::exportFileName(QDateTime(QDate(2024, 5, 1), QTime(13, 45, 59))),
                 QStringLiteral("pomelo_clips_20240501_1345.json"));
        addClipLabel(QStringLiteral("猫"));

        QString offered;
        const QString target = _dir->filePath(QStringLiteral("chosen.json"));
        // The callback receives the suggested path and returns the one chosen; the call returns
        // the path it actually wrote.
        const auto written = _backup.shareExportFile([&](const QString &suggested) {
            offered = suggested;
            return std::optional<QString>(target);
        });
        QCOMPARE(written, std::optional<QString>(target));
        QVERIFY(QFileInfo(offered).isAbsolute());
        // Without a documents folder the dialog would fall back to wherever the app was started from.
        QVERIFY2(QFileInfo(offered).dir().exists(), qPrintable(offered));
        QVERIFY2(QRegularExpression(QStringLiteral(R"(/pomelo_clips_\d{8}_\d{4}\.json$)")).match(offered).hasMatch(),
                 qPrintable(offered));
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const Json doc = json::parse(file.readAll());
        // labels[0] is the nameless entry, so the added label comes second.
        QCOMPARE(str(doc["labels"][1]["name"]), QStringLiteral("猫"));

        // Cancelled: nothing written. Unwritable: an error, not a silent success.
        QCOMPARE(_backup.shareExportFile([](const QString &) { return std::optional<QString>(); }), std::nullopt);
        const QString nowhere = _dir->filePath(QStringLiteral("no/such/folder/x.json"));
        // The chosen folder does not exist, so writing there throws and leaves no file behind.
        QVERIFY_THROWS_EXCEPTION(GeneralError, _backup.shareExportFile([&](const QString &) { return std::optional<QString>(nowhere); }));
        QVERIFY(!QFile::exists(nowhere));
    }

    void copyPutsTheDocumentOnTheClipboard()
    {
        addClipLabel(QStringLiteral("猫"));
        // The clipboard is cleared first, so the text parsed below can only come from this copy.
        QGuiApplication::clipboard()->clear();
        _backup.copyToClipboard();
        const Json doc = json::parse(QGuiApplication::clipboard()->text());
        QCOMPARE(str(doc["app"]), QStringLiteral("PomeloViewer"));
        QCOMPARE(str(doc["labels"][1]["name"]), QStringLiteral("猫"));
    }
};

// QTEST_MAIN creates a GUI application object when the Gui module is linked, which the clipboard
// test needs.
QTEST_MAIN(TestDataBackup)
#include "test_databackup.moc"
