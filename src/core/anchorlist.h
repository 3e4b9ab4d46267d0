#pragma once
// Lists of comment numbers as the board sends them (anchors, reverse anchors).
// Include only in .cpp files, after core/json.h.
#include <QList>
#include <nlohmann/json_fwd.hpp>
#include <optional>

using Json = nlohmann::ordered_json;

namespace json {

// Each element must be an integer (anything else raises TypeError for the
// whole list), but one that cannot name a comment (below 0, or past the
// 64-bit numbers the store keeps) is dropped on its own and logged: one odd
// anchor must not fail its comment, its page, and with them every later
// fetch of newer comments.
QList<qint64> anchorList(const Json &value, const char *key);
// The object's member read so; absent or null gives nullopt.
std::optional<QList<qint64>> optAnchorList(const Json &object, const char *key);

} // namespace json
