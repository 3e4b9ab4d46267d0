// The JSON API of the demo board and the body faults applied to any answer.
#include "boardcontent.h"
#include "boardroutes.h"
#include "core/json.h"

#include <QStringList>
#include <QUrl>

namespace {

// Search answers twenty hits per page, so page 3 starts at hit 40 counting from zero.
constexpr int searchPageSize = 20;
// Without a limit segment a topic answers 500 comments; any limit is capped at 1000, so
// /topic/ID/0/5000 still returns at most 1000.
constexpr int defaultLimit = 500;
constexpr int maxLimit = 1000;

// A path segment as a non-negative number; -1 when it is not one.
qint64 number(const QString &segment)
{
    // toLongLong accepts a leading '+', which is refused here so "+5" gives -1 like "abc";
    // negatives give -1 too, and callers only test for values below 0 or 1.
    bool ok = false;
    const qint64 v = segment.toLongLong(&ok);
    return ok && v >= 0 && !segment.startsWith(QLatin1Char('+')) ? v : -1;
}

} // namespace

DemoBoard::Answer DemoBoard::_routeApi(const QString &path, const DemoRequest &request)
{
    // Empty segments are dropped, so "/topics//new/" matches like "topics/new"; routes are tried
    // in order and anything unmatched ends in not found.
    const QStringList seg = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const bool get = request.method == "GET";
    BoardContent &content = *_content;

    if (get && seg.size() == 2 && seg[0] == QLatin1String("topics")
        && (seg[1] == QLatin1String("new") || seg[1] == QLatin1String("popular"))) {
        const QList<qint64> ids = seg[1] == QLatin1String("new") ? content.newIds() : content.popularIds();
        Json list = Json::array();
        for (qint64 id : ids)
            list.push_back(content.topicJson(*content.topic(id)));
        return Answer::json(json::dump(list));
    }

    if (get && (seg.size() == 2 || seg.size() == 3) && seg[0] == QLatin1String("search")) {
        // Segments come percent-encoded (UTF-8) from the client.
        const QString keyword = QUrl::fromPercentEncoding(seg[1].toUtf8());
        // A missing page segment means page 1; a non-number or 0 gives not found.
        const qint64 page = seg.size() == 3 ? number(seg[2]) : 1;
        if (page < 1)
            return Answer::notFound();
        constexpr qint64 lastPage = 1000000; // far past any result; keeps the offset sane
        const QList<qint64> hits = content.search(keyword);
        Json topics = Json::array();
        // With the clamp, page 5000000 computes from = 999999 * 20, past every hit list, so it
        // answers an empty page instead of a huge offset.
        const qint64 from = (std::min(page, lastPage) - 1) * searchPageSize;
        for (qint64 i = from; i < hits.size() && i < from + searchPageSize; ++i)
            topics.push_back(content.topicJson(*content.topic(hits.at(i))));
        Json o = Json::object();
        o["topics"] = std::move(topics);
        // The count is of all hits, not of this page.
        o["total_count"] = hits.size();
        return Answer::json(json::dump(o));
    }

    if (get && seg.size() >= 2 && seg.size() <= 4 && seg[0] == QLatin1String("topic")) {
        // A non-numeric id looks up -1, which finds no topic.
        BoardTopic *t = content.topic(number(seg[1]));
        const qint64 offset = seg.size() >= 3 ? number(seg[2]) : 0;
        const qint64 limit = seg.size() >= 4 ? number(seg[3]) : defaultLimit;
        if (!t || offset < 0 || limit < 0)
            return Answer::notFound();
        const QList<BoardComment> &all = content.comments(*t);
        Json comments = Json::array();
        // Past the end the slice is empty but still answered with the total; for example offset
        // 480 and limit 50 on 500 comments gives comments 481 to 500.
        const qint64 end = std::min<qint64>(all.size(), offset + std::min<qint64>(limit, maxLimit));
        for (qint64 i = offset; i < end; ++i)
            comments.push_back(content.commentJson(*t, all.at(i)));
        Json o = Json::object();
        o["comments"] = std::move(comments);
        o["total"] = t->total();
        o["title"] = json::toStd(t->title);
        o["posted_at"] = json::toStd(content.postedText(t->postedAt));
        // The thumbnail comes from topicJson so it has the same form as in the lists.
        o["thumb"] = content.topicJson(*t)["thumb"];
        return Answer::json(json::dump(o));
    }

    if (request.method == "POST" && seg.size() == 2 && seg[0] == QLatin1String("topics")
        && seg[1] == QLatin1String("meta")) {
        Json body;
        try {
            // A body that does not parse is a 400, not a not found.
            body = json::parse(request.body);
        } catch (const std::exception &) {
            return Answer::badRequest("body is not JSON");
        }
        const Json *ids = json::member(body, "ids");
        if (!ids || !ids->is_array())
            return Answer::badRequest("ids must be a list");
        Json topics = Json::array();
        // Unknown ids are skipped, but one non-integer rejects the whole request even after valid
        // ids.
        for (const Json &id : *ids) {
            if (!id.is_number_integer())
                return Answer::badRequest("ids must be integers");
            if (const BoardTopic *t = content.topic(id.get<qint64>()))
                topics.push_back(content.metaJson(*t));
        }
        Json o = Json::object();
        o["topics"] = std::move(topics);
        return Answer::json(json::dump(o));
    }

    if (get && seg.size() == 3 && seg[0] == QLatin1String("comment")) {
        BoardTopic *t = content.topic(number(seg[1]));
        const qint64 no = number(seg[2]);
        // Comment numbers run from 1 to the topic total; anything else is not found.
        if (!t || no < 1 || no > t->total())
            return Answer::notFound();
        const QList<BoardComment> &all = content.comments(*t);
        const BoardComment &c = all.at(no - 1);
        // The comment itself, then what it refers to and what refers to it.
        QList<int> related = c.anchors + c.reverseAnchors;
        std::sort(related.begin(), related.end());
        related.erase(std::unique(related.begin(), related.end()), related.end());
        Json comments = Json::array();
        comments.push_back(content.commentJson(*t, c));
        for (int n : related) {
            // The comment itself is already first, so it is skipped if it shows up among the
            // related numbers.
            if (n != c.no)
                comments.push_back(content.commentJson(*t, all.at(n - 1)));
        }
        Json o = Json::object();
        o["comments"] = std::move(comments);
        return Answer::json(json::dump(o));
    }

    return Answer::notFound();
}

// Only body faults are applied here; the transport faults in the last cases leave the answer as it
// is.
DemoBoard::Answer DemoBoard::_applyBodyFault(const DemoFault &fault, Answer answer) const
{
    const bool isJson = answer.contentType.startsWith("application/json");
    switch (fault.body) {
    case DemoFault::Body::normal:
        // A normal body with a non-200 status is replaced by a fixed error object.
        if (fault.status != 200)
            return Answer::json(QByteArrayLiteral("{\"error\":\"demo fault\"}"), fault.status);
        return answer;
    case DemoFault::Body::malformed: {
        // Cut in the middle: never valid JSON, whatever the endpoint.
        QByteArray cut = isJson && answer.body.size() > 1 ? answer.body.left(answer.body.size() / 2)
                                                         : QByteArrayLiteral("{\"topics\": [");
        return Answer::json(cut, fault.status);
    }
    case DemoFault::Body::wrongType: {
        Json v;
        try {
            v = json::parse(answer.body);
        } catch (const std::exception &) {
            // An unparsable body counts as an empty object, which then falls to the last branch
            // and becomes [{}].
            v = Json::object();
        }
        Json out;
        if (v.is_array()) {
            out = Json::object();
            out["items"] = std::move(v); // an object where a list belongs
        } else if (v.contains("total")) {
            out = std::move(v);
            out["total"] = out["total"].dump(); // "total":"10"
        } else if (v.contains("total_count")) {
            out = std::move(v);
            out["total_count"] = out["total_count"].dump();
        } else if (v.contains("result")) {
            out = std::move(v);
            out["result"] = "true";
        } else {
            out = Json::array(); // a list where an object belongs
            out.push_back(std::move(v));
        }
        return Answer::json(json::dump(out), fault.status);
    }
    case DemoFault::Body::empty:
        // The empty fault sends the status with neither body nor content type.
        return {fault.status, QByteArray(), QByteArray()};
    case DemoFault::Body::custom:
        // The custom fault replaces both body and content type with the fault's own.
        return {fault.status, fault.customContentType, fault.customBody};
    case DemoFault::Body::drop:
    case DemoFault::Body::cut:
    case DemoFault::Body::cutChunked:
    case DemoFault::Body::cutUnframed:
    case DemoFault::Body::oversize:
        break;
    }
    return answer;
}
