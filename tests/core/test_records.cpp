/*
 * Checks the board's record types against JSON: the defaults for absent and null fields, which key
 * wins when two spellings are present, a TypeError for any field of the wrong JSON type, and
 * Comment::toJson's key order, null writing and round trip through text. Each slot parses a
 * literal and inspects the decoded Comment or Topic.
 */
#include "core/errors.h"
#include "core/json.h"
#include "core/records.h"

#include <QtTest>

class TestRecords : public QObject {
    Q_OBJECT
private slots:
    void commentDefaultsForAbsentAndNull()
    {
        // A null body and null anchors decode the same as absent ones, giving an empty string and
        // an empty list.
        const Comment c = Comment::fromJson(Json::parse(R"({"no":5,"body":null,"anchors":null})"));
        QCOMPARE(c.no, 5);
        QCOMPARE(c.body, QString());
        QCOMPARE(c.postedAt, QString());
        // A missing name defaults to 匿名, while an explicit empty name stays empty (next slot).
        QCOMPARE(c.name, QStringLiteral("匿名"));
        QCOMPARE(c.plus, 0);
        QCOMPARE(c.minus, 0);
        QVERIFY(!c.imageUrl && !c.originalImageUrl);
        QVERIFY(c.anchors.isEmpty() && c.reverseAnchors.isEmpty() && c.urls.isEmpty());
        QVERIFY(!c.isLocal);
    }

    void emptyNameStaysEmpty()
    {
        QCOMPARE(Comment::fromJson(Json::parse(R"({"no":5,"name":""})")).name, QString());
    }

    void originalImageKeys()
    {
        // The camelCase key alone is read. When both spellings are present the snake_case one
        // wins. A null snake_case value falls through to the camelCase one.
        QCOMPARE(Comment::fromJson(Json::parse(R"({"originalImageUrl":"b"})")).originalImageUrl, QStringLiteral("b"));
        QCOMPARE(Comment::fromJson(Json::parse(R"({"original_image_url":"a","originalImageUrl":"b"})")).originalImageUrl,
                 QStringLiteral("a"));
        QCOMPARE(Comment::fromJson(Json::parse(R"({"original_image_url":null,"originalImageUrl":"b"})")).originalImageUrl,
                 QStringLiteral("b"));
    }

    // Each row has a single field of the wrong JSON type; one bad field must fail the whole
    // record.
    void wrongTypesFailWholeDecoding_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("no as text") << QByteArray(R"({"no":"5"})");
        // 5.0 is a JSON real and is refused where an integer is expected.
        QTest::newRow("no as real") << QByteArray(R"({"no":5.0})");
        QTest::newRow("plus as bool") << QByteArray(R"({"plus":true})");
        QTest::newRow("body as number") << QByteArray(R"({"body":1})");
        // A single text element inside the anchor list is enough to fail.
        QTest::newRow("anchor element text") << QByteArray(R"({"anchors":[1,"2"]})");
        QTest::newRow("anchors as object") << QByteArray(R"({"anchors":{}})");
        QTest::newRow("url title number") << QByteArray(R"({"urls":[{"url":"x","title":3}]})");
        QTest::newRow("isLocal as text") << QByteArray(R"({"isLocal":"true"})");
        // A top-level array is not a record at all.
        QTest::newRow("not an object") << QByteArray(R"([1])");
    }
    void wrongTypesFailWholeDecoding()
    {
        QFETCH(QByteArray, body);
        QVERIFY_THROWS_EXCEPTION(TypeError, Comment::fromJson(json::parse(body)));
    }

    void topicDefaults()
    {
        // Topic defaults: a placeholder title, zero comments, no thumbnail. A missing id gives an
        // empty optional and not zero.
        const Topic t = Topic::fromJson(Json::parse(R"({"id":9})"));
        QCOMPARE(t.id, 9);
        QCOMPARE(t.title, QStringLiteral("(タイトルなし)"));
        QCOMPARE(t.comments, 0);
        QVERIFY(!t.thumb);
        QVERIFY(!Topic::fromJson(Json::parse(R"({"title":"x"})")).id);
        // A text id and a fractional comment count both throw instead of being converted.
        QVERIFY_THROWS_EXCEPTION(TypeError, Topic::fromJson(Json::parse(R"({"id":"9"})")));
        QVERIFY_THROWS_EXCEPTION(TypeError, Topic::fromJson(Json::parse(R"({"comments":1.5})")));
    }

    void toJsonKeyOrderAndRoundTrip()
    {
        // Every field is set, so the round trip below compares all of them.
        Comment c;
        c.no = 12;
        c.postedAt = QStringLiteral("2026/12/01 10:20:30");
        c.body = QStringLiteral(">>3\n本文 https://example.com/a");
        c.name = QStringLiteral("名無し");
        c.plus = 4;
        c.minus = 1;
        c.imageUrl = QStringLiteral("https://i/x.jpg");
        c.anchors = {3, 7};
        c.reverseAnchors = {20};
        c.urls = {CommentUrl{QStringLiteral("https://example.com/a"), QStringLiteral("T"), std::nullopt,
                             QStringLiteral("https://i/t.jpg")}};
        c.isLocal = true;

        // Keys are iterated in the order the Json holds them. The comparison relies on toJson
        // inserting them in this fixed order.
        const Json j = c.toJson();
        QStringList keys;
        for (auto it = j.begin(); it != j.end(); ++it)
            keys << QString::fromStdString(it.key());
        // original_image_url comes before image_url, and isLocal keeps its camelCase spelling.
        QCOMPARE(keys, QStringList({"no", "posted_at", "body", "name", "plus", "minus", "original_image_url", "image_url",
                                    "anchors", "reverse_anchors", "urls", "isLocal"}));
        // An unset optional is written as an explicit null, not left out.
        QVERIFY(j["original_image_url"].is_null());
        QVERIFY(j["urls"][0]["description"].is_null());
        // Inside each url object, the url key comes first.
        QCOMPARE(QString::fromStdString(j["urls"][0].begin().key()), QStringLiteral("url"));

        // through text, as stored in preferences
        QCOMPARE(Comment::fromJson(json::parse(json::dump(j))), c);
    }
};

QTEST_GUILESS_MAIN(TestRecords)
#include "test_records.moc"
