/*
 * Builds a demo board from a seed and serves its data to the API. The constructor lays out 240
 * topics newest first. Each topic's comments are built by comments() only on first request and are
 * then kept. Each comment draws from an Rng seeded by the board seed, the topic id and the comment
 * number, so a comment comes out the same whatever order topics are opened in. grow() and post()
 * record new comments by time so that a later first build includes them, and _link() fills each
 * comment's reverse anchors from the anchors of later comments.
 */
#include "boardcontent.h"

#include "core/json.h"
#include "phrases.h"

#include <QDateTime>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

using phrases::Rng;

namespace {

// Topics, the size of the new list and of the popular list.
constexpr int topicCount = 240;
constexpr int newListSize = 80;
constexpr int popularListSize = 30;
constexpr qint64 day = 24 * 3600;

// Where the big topics sit in the newest-first order: a fresh one that grows,
// a two-day-old one and an old one that needs the "old" query.
constexpr int bigFreshIndex = 3;
constexpr int bigMiddleIndex = 110;
constexpr int bigOldIndex = 170;

// Indexes 0 to 99 are about 12 minutes apart, so index 99 is about 19.8 hours old. Indexes 100 to
// 159 are 11.2 hours apart after one day, so index 159 is about 28.5 days old. From 160 on, topics
// are four days apart after 32 days, so index 239 is about 348 days old.
qint64 ageOfIndex(Rng &rng, int i)
{
    if (i < 100) // the new list: the last ~20 hours
        return qint64(i) * 12 * 60 + rng.range(0, 600);
    if (i < 160) // one to thirty days
        return day + qint64(i - 100) * (28 * day / 60) + rng.range(0, 3600);
    return 32 * day + qint64(i - 160) * (4 * day) + rng.range(0, 3600); // older than 30 days
}

int sizeOfIndex(Rng &rng, int i)
{
    // The three big topics return before any draw, so they consume fewer Rng values than the rest;
    // moving these indexes shifts every later topic's draws.
    switch (i) {
    case bigFreshIndex: return 1000;
    case bigMiddleIndex: return 3000;
    case bigOldIndex: return 12000;
    default: break;
    }
    // Other topics are small 40 % of the time (3 to 30), 35 % are 31 to 200, 20 % are 201 to 800,
    // and the last 5 % are 801 to 2000.
    const double r = rng.real();
    if (r < 0.40) return rng.range(3, 30);
    if (r < 0.75) return rng.range(31, 200);
    if (r < 0.95) return rng.range(201, 800);
    return rng.range(801, 2000);
}

} // namespace

BoardContent::BoardContent(quint64 seed, qint64 fixedNow)
    : _seed(seed), _fixedNow(fixedNow)
{
    // Content is laid out from a clock rounded to ten minutes, so two boards
    // started together with the same seed agree.
    _anchor = now() / 600 * 600;
    // Every topic is drawn from this one Rng in index order, so changing the order or number of
    // draws changes all later topics.
    Rng rng(phrases::mix(seed, 0x70b1c5));
    // The first and newest topic gets the highest id and each next one a lower id; 240 steps of at
    // most 5 stay below the 1440 added here.
    qint64 id = 4800000 + qint64(seed % 1000) * 1000 + topicCount * 6;
    for (int i = 0; i < topicCount; ++i) {
        auto t = std::make_shared<BoardTopic>();
        t->id = id;
        id -= rng.range(1, 5);
        t->title = phrases::topicTitle(rng);
        t->postedAt = _anchor - ageOfIndex(rng, i);
        t->hasThumb = rng.chance(0.6);
        t->initialTotal = sizeOfIndex(rng, i);
        // Ages grow with the index, so _order runs newest first.
        _order << t->id;
        _topics.insert(t->id, t);
    }
    // This runs last because it calls popularIds(), which needs every topic in place.
    _growthCandidates = _pickGrowthCandidates();
}

qint64 BoardContent::now() const
{
    // A fixed time above zero freezes the clock; zero or less uses the wall clock.
    return _fixedNow > 0 ? _fixedNow : QDateTime::currentSecsSinceEpoch();
}

BoardTopic *BoardContent::topic(qint64 id)
{
    const auto it = _topics.constFind(id);
    return it == _topics.constEnd() ? nullptr : it->get();
}

const BoardTopic *BoardContent::topic(qint64 id) const
{
    const auto it = _topics.constFind(id);
    return it == _topics.constEnd() ? nullptr : it->get();
}

QList<qint64> BoardContent::newIds() const { return _order.mid(0, newListSize); }

QList<qint64> BoardContent::popularIds() const
{
    QList<qint64> ids = _order;
    // A stable sort keeps newest-first order among topics with equal totals.
    std::stable_sort(ids.begin(), ids.end(), [this](qint64 a, qint64 b) {
        return topic(a)->total() > topic(b)->total();
    });
    return ids.mid(0, popularListSize);
}

QList<qint64> BoardContent::search(const QString &keyword) const
{
    QList<qint64> out;
    const QString needle = keyword.trimmed();
    // A blank keyword finds nothing rather than every topic; hits are case-insensitive substrings,
    // in newest-first order.
    if (needle.isEmpty())
        return out;
    for (qint64 id : _order) {
        if (topic(id)->title.contains(needle, Qt::CaseInsensitive))
            out << id;
    }
    return out;
}

QList<qint64> BoardContent::_pickGrowthCandidates() const
{
    // The fresh big topic, a few of the newest ones and two from the popular
    // list, so that lists, open topics and the history check all see news.
    QList<qint64> out;
    out << _order.at(bigFreshIndex);
    for (int i = 0; i < 10; ++i) {
        if (i != bigFreshIndex)
            out << _order.at(i);
    }
    // After the ten newest, up to four popular topics are added, skipping the most popular one,
    // until there are 13 candidates at most.
    for (qint64 id : popularIds().mid(1, 4)) {
        if (!out.contains(id) && out.size() < 13)
            out << id;
    }
    return out;
}

// Exactly 30 days old is not yet old.
bool BoardContent::isOld(const BoardTopic &topic) const { return now() - topic.postedAt > 30 * day; }

QString BoardContent::postedText(qint64 secs) const
{
    const qint64 ago = now() - secs;
    // Under an hour the text is in minutes with at least 1, so 30 s gives "1分前"; under a day it is
    // in whole hours, so 7200 s gives "2時間前"; future or older times get a full date.
    if (ago >= 0 && ago < 3600)
        return QStringLiteral("%1分前").arg(std::max<qint64>(1, ago / 60));
    if (ago >= 0 && ago < day)
        return QStringLiteral("%1時間前").arg(ago / 3600);
    return QDateTime::fromSecsSinceEpoch(secs).toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

BoardComment BoardContent::_makeComment(const BoardTopic &topic, int no, qint64 postedAt) const
{
    // Seeding from topic and number alone lets a lazily built or a grown comment match across
    // runs.
    Rng rng(phrases::mix(phrases::mix(_seed, quint64(topic.id)), quint64(no)));
    BoardComment c;
    c.no = no;
    c.postedAt = postedAt;
    c.name = phrases::posterName(rng);
    if (const auto posted = topic.postedBodies.constFind(no); posted != topic.postedBodies.constEnd()) {
        // A posted comment keeps its text; its ">>N" become anchors like any other.
        c.name = QStringLiteral("匿名");
        c.body = *posted;
        static const QRegularExpression anchor(QStringLiteral(">>(\\d{1,6})"));
        for (auto it = anchor.globalMatch(c.body); it.hasNext();) {
            const int target = it.next().captured(1).toInt();
            // Only earlier numbers become anchors, which _link relies on when it indexes the list
            // built so far.
            if (target >= 1 && target < no && !c.anchors.contains(target))
                c.anchors << target;
        }
        std::sort(c.anchors.begin(), c.anchors.end());
        // A posted comment returns before the link, image and vote draws.
        return c;
    }
    if (no == 1) {
        c.body = phrases::openingPost(rng, topic.title);
    } else {
        // Replies lean on the last few comments (conversations), sometimes on
        // the opening post, sometimes on anything earlier.
        const double replyChance = topic.initialTotal < 50 ? 0.45 : 0.32;
        if (rng.chance(replyChance)) {
            // One target 70 % of the time, two 22.5 %, three 7.5 %.
            const int count = rng.chance(0.7) ? 1 : (rng.chance(0.75) ? 2 : 3);
            for (int k = 0; k < count; ++k) {
                int target;
                const double r = rng.real();
                if (r < 0.65)
                    target = std::max(1, no - rng.range(1, 15));
                else if (r < (no < 200 ? 0.8 : 0.7))
                    target = 1;
                else
                    target = rng.range(1, no - 1);
                // Repeated targets are dropped, so a comment can end up with fewer anchors than
                // drawn.
                if (!c.anchors.contains(target))
                    c.anchors << target;
            }
            std::sort(c.anchors.begin(), c.anchors.end());
            QStringList lines;
            for (int a : c.anchors)
                lines << QStringLiteral(">>%1").arg(a);
            lines << phrases::replyText(rng);
            c.body = lines.join(QLatin1Char('\n'));
        } else {
            c.body = phrases::commentText(rng);
        }
    }
    // One comment in twenty carries a link preview, and three in four of those a thumbnail.
    if (rng.chance(0.05)) {
        const auto p = phrases::linkPreview(rng, phrases::mix(quint64(topic.id), quint64(no)));
        c.body += QLatin1Char('\n') + p.url;
        BoardLink link{p.url, p.title, p.description, QString()};
        if (rng.chance(0.75))
            link.thumbPath = QStringLiteral("/img/link/%1_%2.jpg").arg(topic.id).arg(no);
        c.urls << link;
    }
    // The opening post has an image exactly when the topic has a thumbnail.
    c.hasImage = no == 1 ? topic.hasThumb : rng.chance(0.04);
    const double v = rng.real();
    // About 1 % of comments get very high votes, 5 % high, 3 % disputed with more minus than plus,
    // and the rest small counts.
    if (v < 0.01) {
        c.plus = rng.range(1000, 4800);
        c.minus = rng.range(10, 400);
    } else if (v < 0.06) {
        c.plus = rng.range(100, 999);
        c.minus = rng.range(0, 120);
    } else if (v < 0.09) { // controversial
        c.plus = rng.range(5, 60);
        c.minus = rng.range(80, 600);
    } else {
        c.plus = rng.range(0, rng.chance(0.5) ? 8 : 40);
        c.minus = rng.range(0, rng.chance(0.7) ? 3 : 20);
    }
    return c;
}

void BoardContent::_link(QList<BoardComment> &list, int index) const
{
    const BoardComment &c = list.at(index);
    // Each comment is linked once, right after it is appended, so each reverse anchor list grows
    // in ascending order.
    for (int a : c.anchors)
        list[a - 1].reverseAnchors << c.no;
}

QList<BoardComment> &BoardContent::comments(BoardTopic &topic)
{
    // The built list is kept; later calls return it along with any votes and growth.
    if (topic.comments)
        return *topic.comments;
    auto list = std::make_unique<QList<BoardComment>>();
    const int n = topic.initialTotal;
    list->reserve(topic.total());
    // Comments spread from the posting time towards the anchor, denser at the
    // start as on a real board; at most two weeks for old topics.
    const qint64 age = _anchor - topic.postedAt;
    // Two hours of age give a span of 7140 s; very young topics get at least 60 s, old ones at
    // most two weeks.
    const qint64 span = std::max<qint64>(60, std::min<qint64>(age - 60, 14 * day));
    for (int no = 1; no <= n; ++no) {
        const double f = n > 1 ? double(no - 1) / double(n - 1) : 0.0;
        // The power makes early comments bunch near the posting time: the middle comment lands at
        // about a third of the span.
        const qint64 at = topic.postedAt + qint64(double(span) * std::pow(f, 1.6));
        list->append(_makeComment(topic, no, at));
        _link(*list, no - 1);
    }
    // Comments with many replies collect votes.
    for (BoardComment &c : *list)
        c.plus += 3 * int(c.reverseAnchors.size());
    for (int i = 0; i < topic.grownAt.size(); ++i) {
        // Comments grown before the first build are numbered after the initial ones and keep their
        // recorded times.
        list->append(_makeComment(topic, n + i + 1, topic.grownAt.at(i)));
        _link(*list, int(list->size()) - 1);
    }
    topic.comments = std::move(list);
    return *topic.comments;
}

int BoardContent::grow(BoardTopic &topic, int n)
{
    const qint64 at = now();
    for (int i = 0; i < n; ++i) {
        topic.grownAt << at;
        // Once comments are built, new ones are appended at once; otherwise the recorded time is
        // enough for the first build.
        if (topic.comments) {
            // The time is recorded first, so total() already counts the new comment and serves as
            // its number.
            topic.comments->append(_makeComment(topic, topic.total(), at));
            _link(*topic.comments, int(topic.comments->size()) - 1);
        }
    }
    return topic.total();
}

int BoardContent::post(BoardTopic &topic, const QString &text)
{
    // The text is stored under the next number before growing, so _makeComment finds it for that
    // comment.
    topic.postedBodies.insert(topic.total() + 1, text);
    return grow(topic, 1);
}

bool BoardContent::vote(BoardTopic &topic, int no, int value)
{
    // Voting builds the comments if needed; a value of 1 adds a plus vote, any other value adds a
    // minus vote.
    QList<BoardComment> &list = comments(topic);
    if (no < 1 || no > list.size())
        return false;
    if (value == 1)
        ++list[no - 1].plus;
    else
        ++list[no - 1].minus;
    return true;
}

Json BoardContent::topicJson(const BoardTopic &topic) const
{
    Json o = Json::object();
    o["id"] = topic.id;
    o["title"] = json::toStd(topic.title);
    o["comments"] = topic.total();
    o["posted_at"] = json::toStd(postedText(topic.postedAt));
    // Topics without a thumbnail send null.
    o["thumb"] = topic.hasThumb ? Json(json::toStd(url(QStringLiteral("/img/t/%1.jpg").arg(topic.id)))) : Json();
    return o;
}

Json BoardContent::metaJson(const BoardTopic &topic) const
{
    Json o = Json::object();
    o["id"] = topic.id;
    o["total"] = topic.total();
    o["posted_at"] = json::toStd(postedText(topic.postedAt));
    o["thumb"] = topic.hasThumb ? Json(json::toStd(url(QStringLiteral("/img/t/%1.jpg").arg(topic.id)))) : Json();
    o["title"] = json::toStd(topic.title);
    return o;
}

Json BoardContent::commentJson(const BoardTopic &topic, const BoardComment &c) const
{
    Json o = Json::object();
    o["no"] = c.no;
    o["posted_at"] = json::toStd(postedText(c.postedAt));
    o["body"] = json::toStd(c.body);
    o["name"] = json::toStd(c.name);
    o["plus"] = c.plus;
    o["minus"] = c.minus;
    if (c.hasImage) {
        // Odd numbers get PNG originals, even ones JPEG: clients meet both.
        const QString ext = c.no % 2 ? QStringLiteral("png") : QStringLiteral("jpg");
        o["image_url"] = json::toStd(url(QStringLiteral("/img/c/%1/%2_s.jpg").arg(topic.id).arg(c.no)));
        o["original_image_url"] = json::toStd(url(QStringLiteral("/img/c/%1/%2.%3").arg(topic.id).arg(c.no).arg(ext)));
    } else {
        o["image_url"] = nullptr;
        o["original_image_url"] = nullptr;
    }
    // Anchor lists are converted to qint64 for fromIntList.
    o["anchors"] = json::fromIntList(QList<qint64>(c.anchors.cbegin(), c.anchors.cend()));
    o["reverse_anchors"] = json::fromIntList(QList<qint64>(c.reverseAnchors.cbegin(), c.reverseAnchors.cend()));
    // The urls key appears only when there are links, unlike the image keys, which are null when
    // there is no image.
    if (!c.urls.isEmpty()) {
        Json urls = Json::array();
        for (const BoardLink &l : c.urls) {
            Json u = Json::object();
            u["url"] = json::toStd(l.url);
            u["title"] = json::toStd(l.title);
            u["description"] = l.description.isEmpty() ? Json() : Json(json::toStd(l.description));
            u["thumbnail"] = l.thumbPath.isEmpty() ? Json() : Json(json::toStd(url(l.thumbPath)));
            urls.push_back(std::move(u));
        }
        o["urls"] = std::move(urls);
    }
    return o;
}
