#include "core/records.h"

#include "core/errors.h"
#include "core/json.h"

CommentUrl CommentUrl::fromJson(const Json &object)
{
    json::requireObject(object, "link preview");
    CommentUrl u;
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

Comment Comment::fromJson(const Json &object)
{
    json::requireObject(object, "comment");
    Comment c;
    c.no = int(json::optInt(object, "no").value_or(0));
    c.postedAt = json::optString(object, "posted_at").value_or(QString());
    c.body = json::optString(object, "body").value_or(QString());
    if (auto name = json::optString(object, "name"))
        c.name = *name;
    c.plus = int(json::optInt(object, "plus").value_or(0));
    c.minus = int(json::optInt(object, "minus").value_or(0));
    c.imageUrl = json::optString(object, "image_url");
    c.originalImageUrl = json::optString(object, "original_image_url");
    if (!c.originalImageUrl)
        c.originalImageUrl = json::optString(object, "originalImageUrl");
    c.anchors = json::optIntList(object, "anchors").value_or(QList<int>());
    c.reverseAnchors = json::optIntList(object, "reverse_anchors").value_or(QList<int>());
    if (const Json *urls = json::member(object, "urls")) {
        if (!urls->is_array())
            throw TypeError(QStringLiteral("\"urls\" must be an array"));
        c.urls.reserve(qsizetype(urls->size()));
        for (const Json &u : *urls)
            c.urls.append(CommentUrl::fromJson(u));
    }
    c.isLocal = json::optBool(object, "isLocal").value_or(false);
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
    o["original_image_url"] = json::fromOptString(originalImageUrl);
    o["image_url"] = json::fromOptString(imageUrl);
    o["anchors"] = json::fromIntList(anchors);
    o["reverse_anchors"] = json::fromIntList(reverseAnchors);
    Json list = Json::array();
    for (const CommentUrl &u : urls)
        list.push_back(u.toJson());
    o["urls"] = std::move(list);
    o["isLocal"] = isLocal;
    return o;
}

Topic Topic::fromJson(const Json &object)
{
    json::requireObject(object, "topic");
    Topic t;
    t.id = json::optInt(object, "id");
    if (auto title = json::optString(object, "title"))
        t.title = *title;
    t.comments = int(json::optInt(object, "comments").value_or(0));
    t.postedAt = json::optString(object, "posted_at").value_or(QString());
    t.thumb = json::optString(object, "thumb");
    return t;
}
