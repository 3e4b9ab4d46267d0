/*
 * Converts the board's link-preview, comment and topic records between ordered JSON and the
 * structs declared alongside. CommentUrl and Topic read their fields through the json helpers'
 * lookups. Comment walks its members once and dispatches on the key, using the local textValue,
 * numberValue and countValue to reject a value of the wrong type or outside its range by throwing.
 * toJson writes each field back under its snake-case key.
 */
#include "core/records.h"

#include "core/anchorlist.h"
#include "core/errors.h"
#include "core/json.h"

#include <limits>
#include <string_view>

CommentUrl CommentUrl::fromJson(const Json &object)
{
    json::requireObject(object, "link preview");
    CommentUrl u;
    // A missing url or title becomes an empty string, while description and thumbnail keep their
    // absence as nullopt.
    u.url = json::optString(object, "url").value_or(QString());
    u.title = json::optString(object, "title").value_or(QString());
    u.description = json::optString(object, "description");
    u.thumbnail = json::optString(object, "thumbnail");
    return u;
}

Json CommentUrl::toJson() const
{
    Json o = Json::object();
    o["url"] = url.toStdString();
    o["title"] = title.toStdString();
    o["description"] = json::fromOptString(description);
    o["thumbnail"] = json::fromOptString(thumbnail);
    return o;
}

namespace {

// Strict field readers for one member value; null is handled by the caller.
QString textValue(const Json &v, const char *key)
{
    // The message names the key and the JSON type found, for example "\"body\" must be a string,
    // got number".
    if (!v.is_string())
        throw TypeError(QStringLiteral("\"%1\" must be a string, got %2").arg(QString::fromUtf8(key), QString::fromLatin1(v.type_name())));
    // get_ref reads the stored std::string in place rather than copying it before the conversion.
    return json::toQString(v.get_ref<const std::string &>());
}

// Comment numbers are never negative and go as far as the store keeps them;
// vote counts are never negative either, and stay within an int.
qint64 numberValue(const Json &v, const char *key) { return json::intIn(v, key, 0, std::numeric_limits<qint64>::max()); }
// The cast only narrows a value that intIn has already bounded to int's range, so it cannot
// truncate.
int countValue(const Json &v, const char *key) { return int(json::intIn(v, key, 0, std::numeric_limits<int>::max())); }

} // namespace

Comment Comment::fromJson(const Json &object)
{
    json::requireObject(object, "comment");
    // One pass over the members: opening a stored topic decodes thousands of
    // these, and looking every key up in an insertion-ordered map is linear.
    Comment c;
    // The camel-case spelling is held aside because its member may come before or after
    // original_image_url. Which one wins is only known once the loop is done.
    std::optional<QString> camelOriginal;
    // A key matching none of the branches is ignored.
    for (const auto &[key, v] : object.items()) {
        // A null member leaves the struct's default, so a null name stays 匿名 and a null image_url
        // stays nullopt.
        if (v.is_null())
            continue;
        // Comparing a string_view against each literal avoids building a std::string for every
        // key.
        const std::string_view k(key);
        if (k == "no")
            c.no = numberValue(v, "no");
        else if (k == "posted_at")
            c.postedAt = textValue(v, "posted_at");
        else if (k == "body")
            c.body = textValue(v, "body");
        else if (k == "name")
            c.name = textValue(v, "name");
        else if (k == "plus")
            c.plus = countValue(v, "plus");
        else if (k == "minus")
            c.minus = countValue(v, "minus");
        else if (k == "image_url")
            c.imageUrl = textValue(v, "image_url");
        else if (k == "original_image_url")
            c.originalImageUrl = textValue(v, "original_image_url");
        else if (k == "originalImageUrl")
            camelOriginal = textValue(v, "originalImageUrl");
        else if (k == "anchors")
            c.anchors = json::anchorList(v, "anchors");
        else if (k == "reverse_anchors")
            c.reverseAnchors = json::anchorList(v, "reverse_anchors");
        else if (k == "urls") {
            if (!v.is_array())
                throw TypeError(QStringLiteral("\"urls\" must be an array"));
            // Each entry goes through CommentUrl::fromJson, so a single entry that is not an
            // object fails the whole comment.
            c.urls.reserve(qsizetype(v.size()));
            for (const Json &u : v)
                c.urls.append(CommentUrl::fromJson(u));
        } else if (k == "isLocal") {
            if (!v.is_boolean())
                throw TypeError(QStringLiteral("\"isLocal\" must be a boolean"));
            c.isLocal = v.get<bool>();
        }
    }
    // The camel-case key is read only when the board's own key is absent or null.
    if (!c.originalImageUrl)
        c.originalImageUrl = camelOriginal;
    return c;
}

Json Comment::toJson() const
{
    Json o = Json::object();
    o["no"] = no;
    o["posted_at"] = postedAt.toStdString();
    o["body"] = body.toStdString();
    o["name"] = name.toStdString();
    o["plus"] = plus;
    o["minus"] = minus;
    // Only the snake-case image key is written, so data written here never needs the camelOriginal
    // fallback when read back.
    o["original_image_url"] = json::fromOptString(originalImageUrl);
    o["image_url"] = json::fromOptString(imageUrl);
    o["anchors"] = json::fromIntList(anchors);
    o["reverse_anchors"] = json::fromIntList(reverseAnchors);
    Json list = Json::array();
    for (const CommentUrl &u : urls)
        list.push_back(u.toJson());
    o["urls"] = std::move(list);
    // isLocal is written even when false, so every written comment carries all twelve keys.
    o["isLocal"] = isLocal;
    return o;
}

Topic Topic::fromJson(const Json &object)
{
    json::requireObject(object, "topic");
    Topic t;
    t.id = json::optInt(object, "id");
    // The title is replaced only when optString yields a value, so a topic without one keeps the
    // (タイトルなし) default.
    if (auto title = json::optString(object, "title"))
        t.title = *title;
    // A missing comment count reads as 0, and a missing id stays nullopt.
    t.comments = json::optCount(object, "comments").value_or(0);
    t.postedAt = json::optString(object, "posted_at").value_or(QString());
    t.thumb = json::optString(object, "thumb");
    return t;
}
