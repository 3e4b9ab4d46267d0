// The clips screen's pure rules: footer and markers, menu entries, label
// names, snippets, reply-check candidates and the notice of one answer.
#include "core/errors.h"
#include "core/json.h"
#include "core/archivetext.h"
#include "logic/clipcollection.h"
#include "logic/clipitem.h"
#include "logic/clipreplycheck.h"

#include <QtTest>

namespace {

// Lets JSON be written with single quotes inside C++ literals. Every apostrophe in the text
// becomes a double quote.
Json parsed(const char *text) { return json::parse(QByteArray(text).replace('\'', '"')); }

// Every clip sits in topic 7, titled 猫の話. The reply banners below fall back to that title.
ClipItem clipWith(int no, int plus, int minus, QList<qint64> anchors, QList<qint64> reverse)
{
    ClipItem c;
    c.topicId = 7;
    c.topicTitle = QStringLiteral("猫の話");
    c.no = no;
    c.plus = plus;
    c.minus = minus;
    c.anchors = std::move(anchors);
    c.reverseAnchors = std::move(reverse);
    return c;
}

} // namespace

class TestClipRules : public QObject {
    Q_OBJECT

private slots:
    void readsStoreMapsWithNullsAsDefaults()
    {
        // Null values decode as defaults: label 0, an empty posted-at text, and absent name, memo,
        // clip date and image.
        const ClipItem c = ClipItem::fromMap(parsed(
            "{'topicId':7,'topicTitle':'t','no':3,'body':'b','posted_at':null,'name':null,'plus':1,'minus':2,"
            "'anchors':[1],'reverse_anchors':[],'image_url':null,'original_image_url':null,'clipDate':null,"
            "'labelId':null,'memo':null}"));
        QCOMPARE(c.labelId, 0);
        QCOMPARE(c.postedAt, QString());
        QVERIFY(!c.name && !c.memo && !c.clipDate && !c.imageUrl);
        QCOMPARE(c.anchors, QList<qint64>{1});
        // A text comment number throws instead of being read as a number.
        QVERIFY_THROWS_EXCEPTION(TypeError, ClipItem::fromMap(parsed("{'topicId':7,'no':'3'}")));
    }

    void footerAndMarker_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<qint64>>("anchors");
        QTest::addColumn<QList<qint64>>("reverse");
        QTest::addColumn<QString>("shownName");
        QTest::addColumn<QString>("marker");
        // A null name is shown as 匿名. The marker is empty when both lists are empty.
        QTest::newRow("null name, no lists") << QString() << QList<qint64>{} << QList<qint64>{} << "匿名" << QString();
        // ↔ followed by the count of anchors, and ⟸ followed by the count of replies. With both
        // present they are separated by a space.
        QTest::newRow("two anchors only") << "名無し" << QList<qint64>{3, 4} << QList<qint64>{} << "名無し" << "↔2";
        QTest::newRow("replies only") << "a" << QList<qint64>{} << QList<qint64>{20, 21, 22} << "a" << "⟸3";
        QTest::newRow("both") << "a" << QList<qint64>{3} << QList<qint64>{20} << "a" << "↔1 ⟸1";
        // The name is shown verbatim; placeholder-like %1 and %3 must not be substituted into the
        // footer.
        QTest::newRow("placeholder-like name") << "%1%3" << QList<qint64>{} << QList<qint64>{} << "%1%3" << QString();
    }
    void footerAndMarker()
    {
        QFETCH(QString, name);
        QFETCH(QList<qint64>, anchors);
        QFETCH(QList<qint64>, reverse);
        QFETCH(QString, shownName);
        QFETCH(QString, marker);
        ClipItem c = clipWith(12, 3, 1, anchors, reverse);
        if (!name.isNull())
            c.name = name;
        c.postedAt = QStringLiteral("2024/1/5(金) 9:07");
        // Layout: No. and the number, name, posted text, then plus and minus, joined by bullets
        // (U+2022). The plus is fullwidth U+FF0B and the minus is U+2212.
        QCOMPARE(clips::footerText(c),
                 QStringLiteral("No.12 \u2022 ") + shownName + QStringLiteral(" \u2022 2024/1/5(金) 9:07 \u2022 \uFF0B3 \u22121"));
        QCOMPARE(clips::anchorMarker(c), marker);
    }

    // A time the board sent relative to its answer is told against now.
    void footerTellsARelativeTimeAsOfNow()
    {
        // The relative text is counted from the clip date: 12:00 minus 16 minutes is 11:44. Eight
        // days later it is shown as a zero-padded date.
        ClipItem c = clipWith(12, 3, 1, {}, {});
        c.name = QStringLiteral("名無し");
        c.postedAt = QStringLiteral("16分前");
        c.clipDate = QDateTime(QDate(2025, 3, 1), QTime(12, 0));
        QCOMPARE(clips::footerText(c, QDateTime(QDate(2025, 3, 9), QTime(8, 0))),
                 QStringLiteral("No.12 \u2022 名無し \u2022 2025/03/01 11:44 \u2022 \uFF0B3 \u22121"));
    }

    void menuOffersMemoEntriesByMemoState()
    {
        using E = clips::ClipMenuEntry;
        ClipItem c = clipWith(1, 0, 0, {}, {});
        // No memo and an empty memo both offer addMemo only.
        QCOMPARE(clips::clipMenuEntries(c), (QList<E>{E::addMemo, E::changeLabel, E::copy, E::removeClip}));
        c.memo = QString();
        QCOMPARE(clips::clipMenuEntries(c), (QList<E>{E::addMemo, E::changeLabel, E::copy, E::removeClip}));
        c.memo = QStringLiteral("あとで読む");
        // A non-empty memo offers edit and delete in place of add.
        QCOMPARE(clips::clipMenuEntries(c), (QList<E>{E::editMemo, E::deleteMemo, E::changeLabel, E::copy, E::removeClip}));
    }

    void labelNames_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("accepted"); // null: refused
        // Names are trimmed, ideographic spaces included, and refused when nothing is left.
        QTest::newRow("plain") << "ニュース" << "ニュース";
        QTest::newRow("trimmed") << "  ニュース \n" << "ニュース";
        QTest::newRow("empty") << "" << QString();
        QTest::newRow("spaces only") << "   " << QString();
        QTest::newRow("ideographic spaces") << "\u3000\u3000" << QString();
        // The reserved my-comment label name is refused even with padding. Without its emoji the
        // same word is an ordinary name.
        QTest::newRow("my-comment label") << "📝マイコメント" << QString();
        QTest::newRow("my-comment label, padded") << " 📝マイコメント " << QString();
        QTest::newRow("my-comment without emoji") << "マイコメント" << "マイコメント";
    }
    void labelNames()
    {
        QFETCH(QString, typed);
        QFETCH(QString, accepted);
        const std::optional<QString> got = clips::acceptedLabelName(typed);
        QCOMPARE(got.has_value(), !accepted.isNull());
        if (got)
            QCOMPARE(*got, accepted);
    }

    void cutsByCharactersAsSeen_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("expected");
        // The limit counts characters as seen. "..." is appended only when something was cut.
        QTest::newRow("short stays") << "こんにちは" << 12 << "こんにちは";
        QTest::newRow("exactly the limit") << "あいうえお" << 5 << "あいうえお";
        // Six characters with a limit of 5 keep the first five.
        QTest::newRow("one over") << "あいうえおか" << 5 << "あいうえお...";
        // An emoji made of a surrogate pair counts as one character and is never split.
        QTest::newRow("surrogate pair kept whole") << "ab😀cd" << 3 << "ab😀...";
        // A family joined by zero-width joiners counts as one character.
        QTest::newRow("family emoji is one") << "a👨‍👩‍👧b" << 2 << "a👨‍👩‍👧...";
        // A flag built from two regional indicators counts as one character.
        QTest::newRow("flag is one") << "🇯🇵🇯🇵🇯🇵" << 2 << "🇯🇵🇯🇵...";
        // The combining voiced mark stays on か rather than being cut off or counted on its own.
        QTest::newRow("combining mark stays") << "か\u3099きく" << 1 << "か\u3099...";
    }
    void cutsByCharactersAsSeen()
    {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(QString, expected);
        QCOMPARE(clips::cutByGraphemes(text, limit), expected);
    }

    void candidates_data()
    {
        QTest::addColumn<QString>("postedAt");
        QTest::addColumn<qint64>("clipLabel");
        QTest::addColumn<int>("askedLabel"); // -1: all labels
        QTest::addColumn<bool>("checked");
        QTest::addColumn<int>("clippedDaysAgo"); // -1: no clip time
        // now: 2025/03/10 12:00
        QTest::newRow("recent") << "2025/03/09 10:00" << qint64(0) << -1 << true << -1;
        // 31 days and 4 hours before now is still checked.
        QTest::newRow("31 days and some hours") << "2025/02/07 08:00" << qint64(0) << -1 << true << -1;
        // 32 days and 1 hour before now is dropped.
        QTest::newRow("32 days") << "2025/02/06 11:00" << qint64(0) << -1 << false << -1;
        // A relative text is resolved against the clip date when there is one.
        QTest::newRow("relative text, clipped just now") << "5分前" << qint64(0) << -1 << true << 0;
        // "16分前" stored forty days ago was posted forty days ago, not now.
        QTest::newRow("relative text, clipped long ago") << "16分前" << qint64(0) << -1 << false << 40;
        // Without a clip date, a relative text is still checked.
        QTest::newRow("relative text, no clip time") << "5分前" << qint64(0) << -1 << true << -1;
        // Times that cannot be read, and missing times, never exclude a clip.
        QTest::newRow("unparsable text") << "昨日" << qint64(0) << -1 << true << -1;
        QTest::newRow("no time") << "" << qint64(0) << -1 << true << -1;
        // Asking for label 0 skips a clip in label 3; asking for label 3 includes it.
        QTest::newRow("other label") << "2025/03/09 10:00" << qint64(3) << 0 << false << -1;
        QTest::newRow("asked label") << "2025/03/09 10:00" << qint64(3) << 3 << true << -1;
    }
    void candidates()
    {
        QFETCH(QString, postedAt);
        QFETCH(qint64, clipLabel);
        QFETCH(int, askedLabel);
        QFETCH(bool, checked);
        QFETCH(int, clippedDaysAgo);
        ClipItem c = clipWith(5, 0, 0, {}, {});
        c.postedAt = postedAt;
        c.labelId = clipLabel;
        const QDateTime now(QDate(2025, 3, 10), QTime(12, 0));
        if (clippedDaysAgo >= 0)
            c.clipDate = now.addDays(-clippedDaysAgo);
        // -1 in the row becomes nullopt, which means every label.
        const std::optional<qint64> label = askedLabel < 0 ? std::nullopt : std::optional<qint64>(askedLabel);
        QCOMPARE(clips::replyCheckCandidates({c}, label, now).size(), checked ? 1 : 0);
    }

    void noticeOfAnAnswer_data()
    {
        QTest::addColumn<QList<qint64>>("oldReverse");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("banner"); // null: no banner
        QTest::addColumn<QList<qint64>>("writtenReverse");
        QTest::addColumn<int>("writtenPlus");
        // The body starts with an anchor, a space and an escaped newline, which JSON turns into a
        // real line break.
        const QByteArray reply9 = "{'no':9,'body':'>>5 \\nそれな\\n本当にそう思う。猫は最高だし犬もいいし鳥もいいし全部いい'}";
        // Reply 9 is new and present in the answer. The anchor is stripped and the inner newline
        // becomes a space. The notice keeps 12 characters before "..." and the banner keeps 30.
        QTest::newRow("[5]→[5,9], reply in the answer")
            << QList<qint64>{5} << "{'comments':[{'no':5,'plus':10,'minus':2,'reverse_anchors':[5,9]}," + reply9 + "]}"
            << "返信 >>9「それな 本当にそう思う。...」" << "「それな 本当にそう思う。猫は最高だし犬もいいし鳥もいいし全部...」"
            << QList<qint64>{5, 9} << 10;
        // The reply's body is missing, so the notice gives only its number and the banner falls
        // back to the topic title.
        QTest::newRow("[5]→[5,9], reply not in the answer")
            << QList<qint64>{5} << QByteArray("{'comments':[{'no':5,'plus':10,'minus':2,'reverse_anchors':[5,9]}]}")
            << "返信 >>9" << "猫の話" << QList<qint64>{5, 9} << 10;
        // 6 replaces 5 but the list did not grow, so no reply is announced. The new list is still
        // written.
        QTest::newRow("[5]→[6]: same length, no reply")
            << QList<qint64>{5} << QByteArray("{'comments':[{'no':5,'plus':10,'minus':2,'reverse_anchors':[6]}]}")
            << "" << QString() << QList<qint64>{6} << 10;
        // The list grew with no unseen number, so the notice gives only that new replies exist.
        QTest::newRow("longer list, nothing new: count only")
            << QList<qint64>{5, 6} << QByteArray("{'comments':[{'no':5,'plus':10,'minus':2,'reverse_anchors':[5,5,6]}]}")
            << "新着返信あり" << "猫の話" << QList<qint64>{5, 5, 6} << 10;
        // plus 10→13 and minus 2→4 give ＋3 and −2.
        QTest::newRow("votes up")
            << QList<qint64>{} << QByteArray("{'comments':[{'no':5,'plus':13,'minus':4,'reverse_anchors':[]}]}")
            << "\uFF0B3, \u22122" << QString() << QList<qint64>{} << 13;
        // Lower counts raise no notice but are still written.
        QTest::newRow("votes down: no notice")
            << QList<qint64>{} << QByteArray("{'comments':[{'no':5,'plus':8,'minus':1,'reverse_anchors':[]}]}")
            << "" << QString() << QList<qint64>{} << 8;
        // A reply and a vote change are joined with a comma in one notice.
        QTest::newRow("reply and a plus vote")
            << QList<qint64>{} << QByteArray("{'comments':[{'no':5,'plus':11,'minus':2,'reverse_anchors':[7]},{'no':7,'body':'>>5 はい'}]}")
            << "返信 >>7「はい」, \uFF0B1" << "「はい」" << QList<qint64>{7} << 11;
        // Fields missing from the answer keep the stored plus (10) and the stored reply list.
        QTest::newRow("missing fields keep the stored values")
            << QList<qint64>{5} << QByteArray("{'comments':[{'no':5}]}")
            << "" << QString() << QList<qint64>{5} << 10;
        // A comment without a number is taken as the clip itself; plus 10→12 gives ＋2.
        QTest::newRow("no number: taken as the clip")
            << QList<qint64>{5} << QByteArray("{'comments':[{'plus':12}]}")
            << "\uFF0B2" << QString() << QList<qint64>{5} << 12;
        // Typed on a Japanese keyboard, the space after the anchor is an ideographic one.
        QTest::newRow("ideographic space after the anchor")
            << QList<qint64>{} << QByteArray("{'comments':[{'no':5,'plus':10,'minus':2,'reverse_anchors':[8]},{'no':8,'body':'>>5\u3000同意'}]}")
            << "返信 >>8「同意」" << "「同意」" << QList<qint64>{8} << 10;
    }
    void noticeOfAnAnswer()
    {
        QFETCH(QList<qint64>, oldReverse);
        QFETCH(QByteArray, answer);
        QFETCH(QString, notice);
        QFETCH(QString, banner);
        QFETCH(QList<qint64>, writtenReverse);
        QFETCH(int, writtenPlus);
        const ClipItem clip = clipWith(5, 10, 2, {1}, oldReverse);
        const auto u = clips::clipThreadUpdate(clip, parsed(answer.constData()));
        // Every row here contains the clip, so an update always exists.
        QVERIFY(u);
        QCOMPARE(u->notice, notice);
        QCOMPARE(u->hasNewReplies, !banner.isNull());
        if (!banner.isNull())
            QCOMPARE(u->bannerText(clip.topicTitle), banner);
        QCOMPARE(u->reverseAnchors, writtenReverse);
        QCOMPARE(u->plus, writtenPlus);
        // The answers never send anchors, so the stored {1} must remain.
        QCOMPARE(u->anchors, QList<qint64>{1}); // never in these answers: kept
    }

    void answersWithoutTheClipAreSkipped_data()
    {
        QTest::addColumn<QByteArray>("answer");
        // Any answer that lacks the clip's own comment gives no update, including a comments value
        // that is not a list.
        QTest::newRow("another number") << QByteArray("{'comments':[{'no':6,'plus':99,'reverse_anchors':[1,2,3]}]}");
        QTest::newRow("empty list") << QByteArray("{'comments':[]}");
        QTest::newRow("no list") << QByteArray("{'comments':{'no':5}}");
        QTest::newRow("no comments at all") << QByteArray("{}");
    }
    void answersWithoutTheClipAreSkipped()
    {
        QFETCH(QByteArray, answer);
        QVERIFY(!clips::clipThreadUpdate(clipWith(5, 1, 1, {}, {}), parsed(answer.constData())));
    }

    // The filter reads titles, bodies and memos the way the archive search
    // reads its texts: width, case and kana forms meet.
    void filterFindsClipsByTitleBodyAndMemo_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<qint64>("label");
        QTest::addColumn<QList<int>>("shown");
        // With nothing typed, the label alone decides, and store order is kept.
        QTest::newRow("nothing typed: the chip's clips") << "" << qint64(2) << QList<int>{3, 2};
        QTest::newRow("すべて") << "" << clips::allLabelsId << QList<int>{3, 2, 1};
        QTest::newRow("half width meets full width") << "abc" << clips::allLabelsId << QList<int>{1};
        QTest::newRow("full width meets ascii") << "ＡＢＣ" << clips::allLabelsId << QList<int>{1};
        QTest::newRow("half-width kana") << "カタカナ" << clips::allLabelsId << QList<int>{2};
        QTest::newRow("memo") << "あとで" << clips::allLabelsId << QList<int>{3};
        QTest::newRow("topic title") << "犬" << clips::allLabelsId << QList<int>{2};
        // Each word may match a different field: 犬 in the title and ｶﾀｶﾅ in the body.
        QTest::newRow("two words in two fields") << "犬 ｶﾀｶﾅ" << clips::allLabelsId << QList<int>{2};
        // The label filter applies before the words, so c, outside label 2, is not found.
        QTest::newRow("only within the chip") << "abc" << qint64(2) << QList<int>{};
        QTest::newRow("no match") << "鳥" << clips::allLabelsId << QList<int>{};
        // Quote and star are searched as plain characters and match a's body.
        QTest::newRow("query syntax is text") << "\"*" << clips::allLabelsId << QList<int>{3};
    }
    void filterFindsClipsByTitleBodyAndMemo()
    {
        QFETCH(QString, typed);
        QFETCH(qint64, label);
        QFETCH(QList<int>, shown);
        QList<ClipItem> all;
        ClipItem a = clipWith(3, 0, 0, {}, {});
        a.body = QStringLiteral("引用 \"*");
        a.memo = QStringLiteral("あとで読む");
        a.labelId = 2;
        ClipItem b = clipWith(2, 0, 0, {}, {});
        b.topicTitle = QStringLiteral("犬の話");
        b.body = QStringLiteral("ｶﾀｶﾅの本文");
        b.labelId = 2;
        ClipItem c = clipWith(1, 0, 0, {}, {});
        c.body = QStringLiteral("abcの話");
        all << a << b << c;
        QHash<QString, QString> haystacks;
        QList<int> got;
        // shownClips takes the clips, a filter of label, words and order, and a cache of read
        // texts that it fills.
        for (const ClipItem &clip : clips::shownClips(all, {label, archivetext::parseQuery(typed).words, clips::ClipOrder::clipped}, haystacks))
            got << clip.no;
        QCOMPARE(got, shown);
        // What was read is kept for the next keystroke, and only when a filter read it.
        QCOMPARE(haystacks.isEmpty(), typed.isEmpty());
    }

    void postedOrderPutsNewestPostsFirstAndUnknownLast()
    {
        const QDateTime clipped(QDate(2025, 3, 10), QTime(12, 0));
        auto clip = [&](int no, const QString &posted) {
            ClipItem c = clipWith(no, 0, 0, {}, {});
            c.postedAt = posted;
            c.clipDate = clipped;
            return c;
        };
        // Store order (newest clip first): 1, 2, 3, 4, 5.
        const QList<ClipItem> all{clip(1, QStringLiteral("2025/03/01 08:00")), clip(2, QString()),
                                  clip(3, QStringLiteral("2025/03/09 23:00")),
                                  // an hour before it was clipped
                                  clip(4, QStringLiteral("1時間前")), clip(5, QStringLiteral("2024/1/5(金) 9:07"))};
        QHash<QString, QString> haystacks;
        QList<int> got;
        for (const ClipItem &c : clips::shownClips(all, {clips::allLabelsId, {}, clips::ClipOrder::posted}, haystacks))
            got << c.no;
        // Newest post first; the clip with no time comes last.
        QCOMPARE(got, (QList<int>{4, 3, 1, 5, 2}));
        got.clear();
        for (const ClipItem &c : clips::shownClips(all, {clips::allLabelsId, {}, clips::ClipOrder::clipped}, haystacks))
            got << c.no;
        // Clipped order keeps store order.
        QCOMPARE(got, (QList<int>{1, 2, 3, 4, 5}));
        QCOMPARE(clips::orderFromKey(clips::orderKey(clips::ClipOrder::posted)), clips::ClipOrder::posted);
        // An unknown key falls back to clipped order.
        QCOMPARE(clips::orderFromKey(QStringLiteral("garbage")), clips::ClipOrder::clipped);
    }

    void opensOnAllWhenTheReaderHasLabels()
    {
        const ClipLabelItem unclassified{0, QString(), {}};
        const ClipLabelItem mine{1, clips::myCommentLabelName(), {}};
        const ClipLabelItem own{2, QStringLiteral("ニュース"), {}};
        // With only the unclassified label, or that plus the my-comment label, the screen opens on
        // label 0. A label of the reader's own makes it open on all labels.
        QCOMPARE(clips::defaultLabelId({unclassified}), qint64(0));
        QCOMPARE(clips::defaultLabelId({unclassified, mine}), qint64(0));
        QCOMPARE(clips::defaultLabelId({unclassified, mine, own}), clips::allLabelsId);
    }

    void clipDateOnTheCard()
    {
        ClipItem c = clipWith(1, 0, 0, {}, {});
        const QDateTime now(QDate(2025, 6, 1), QTime(9, 0));
        // Without a clip date the card shows nothing.
        QCOMPARE(clips::clipDateText(c, now), QString());
        c.clipDate = QDateTime(QDate(2025, 3, 9), QTime(10, 5));
        // 3/9 in the same year as now is shown as month/day and time.
        QCOMPARE(clips::clipDateText(c, now), QStringLiteral("クリップ 3/9 10:05"));
        c.clipDate = QDateTime(QDate(2024, 12, 1), QTime(23, 0));
        // A date from the year before now is shown with its year and without a time.
        QCOMPARE(clips::clipDateText(c, now), QStringLiteral("クリップ 2024/12/1"));
    }

    // Control+click toggles and sets the anchor; Shift+click draws the range
    // from the anchor; what is no longer shown is forgotten.
    void selectionTogglesAndDrawsRanges()
    {
        const QStringList shown{"a", "b", "c", "d", "e"};
        ClipSelection s;
        // With no anchor yet, extending selects only the target.
        s.extendTo(QStringLiteral("c"), shown, false); // no anchor yet: only c
        QCOMPARE(s.selectedIn(shown), QStringList{"c"});
        s.clear();
        s.toggle(QStringLiteral("b"));
        s.toggle(QStringLiteral("d"));
        QCOMPARE(s.selectedIn(shown), (QStringList{"b", "d"}));
        // Each toggle moves the anchor to the toggled item.
        QCOMPARE(s.anchor(), QStringLiteral("d"));
        s.toggle(QStringLiteral("b"));
        QCOMPARE(s.selectedIn(shown), QStringList{"d"});
        // Toggling b off still makes b the current item.
        QCOMPARE(s.current(), QStringLiteral("b"));
        s.toggle(QStringLiteral("b"));
        s.extendTo(QStringLiteral("e"), shown, false);
        // After b is toggled back on and becomes the anchor, extending to e selects b through e.
        QCOMPARE(s.selectedIn(shown), (QStringList{"b", "c", "d", "e"}));
        s.extendTo(QStringLiteral("a"), shown, false); // the anchor stayed at b
        // Non-additive extension replaces the earlier range; the anchor stays at b.
        QCOMPARE(s.selectedIn(shown), (QStringList{"a", "b"}));
        QCOMPARE(s.current(), QStringLiteral("a"));
        s.toggle(QStringLiteral("e"));
        s.extendTo(QStringLiteral("d"), shown, true); // Control+Shift adds
        // Additive extension keeps a and b and adds the range between anchor e and d.
        QCOMPARE(s.selectedIn(shown), (QStringList{"a", "b", "d", "e"}));
        s.retain({"a", "e"});
        QCOMPARE(s.selectedIn(shown), (QStringList{"a", "e"}));
        // retain drops d from the selection and clears the current item, which was d.
        QCOMPARE(s.current(), QString()); // d is gone
        s.selectAll(shown);
        QCOMPARE(s.count(), 5);
    }

    void wrongTypesAreFailuresNotZeros()
    {
        const ClipItem clip = clipWith(5, 10, 2, {}, {4});
        // A text vote count or a text reply number throws instead of counting as zero.
        QVERIFY_THROWS_EXCEPTION(TypeError, clips::clipThreadUpdate(clip, parsed("{'comments':[{'no':5,'plus':'11'}]}")));
        QVERIFY_THROWS_EXCEPTION(TypeError,
                                 clips::clipThreadUpdate(clip, parsed("{'comments':[{'no':5,'reverse_anchors':[4,'9']}]}")));
    }
};

QTEST_GUILESS_MAIN(TestClipRules)
#include "test_cliprules.moc"
