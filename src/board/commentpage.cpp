// A comment page's shape checks and its rows. Apart from apiservice.cpp,
// whose coroutines clang cannot instrument, so that the fuzzer sees them.
#include "board/apiservice.h"

#include "core/anchorlist.h"
#include "core/errors.h"
#include "core/json.h"

#include <limits>

namespace api_service {

// The three shape checks of a comment page, in this order.
void _validateCommentPage(const Json &page)
{
    const Json *comments = json::member(page, "comments");
    if (!comments || !comments->is_array())
        throw FormatError(QStringLiteral("コメントレスポンスの comments が配列ではありません。"));
    const Json *total = json::member(page, "total");
    const bool negative = total && total->is_number_integer() && !total->is_number_unsigned() && total->get<qint64>() < 0;
    if (!total || !total->is_number_integer() || negative)
        throw FormatError(QStringLiteral("コメントレスポンスの total が0以上の整数ではありません。"));
    // The total becomes a topic's comment count, 64-bit in the store: one
    // past that cannot be kept, a range fault said as one.
    json::intIn(*total, "total", 0, std::numeric_limits<qint64>::max());
    const Json *title = json::member(page, "title");
    if (!title || !title->is_string() || json::toQString(title->get<std::string>()).trimmed().isEmpty())
        throw FormatError(QStringLiteral("コメントレスポンスの title が空または文字列ではありません。"));
}

CommentsCompanion _commentRowFromApi(qint64 topicId, const Json &element)
{
    json::requireObject(element, "comment");
    CommentsCompanion row;
    row.topicId = topicId;
    row.number = json::reqCount(element, "no");
    row.body = json::reqString(element, "body");
    row.name = Value<QString>::fromOptional(json::optString(element, "name"));
    row.postedAt = Value<QString>::fromOptional(json::optString(element, "posted_at"));
    row.plus = json::optVoteCount(element, "plus").value_or(0);
    row.minus = json::optVoteCount(element, "minus").value_or(0);
    row.imageUrl = Value<QString>::fromOptional(json::optString(element, "image_url"));
    row.originalImageUrl = Value<QString>::fromOptional(json::optString(element, "original_image_url"));
    row.anchors = json::optAnchorList(element, "anchors").value_or(QList<qint64>());
    row.reverseAnchors = json::optAnchorList(element, "reverse_anchors").value_or(QList<qint64>());
    return row;
}

} // namespace api_service
