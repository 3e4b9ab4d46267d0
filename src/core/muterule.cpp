/*
 * Reads, writes, describes and validates mute rules. identity builds a key from kind, target and
 * text (phrase text normalised) that sameAs, problem and decode all use for duplicates. encode
 * writes a versioned, tab-indented JSON document of the rules; decode bounds the file's size,
 * nesting and rule count, checks its format marker and version, then reads each rule through
 * ruleOf and problem. Every failure in decode becomes a FormatError with a Japanese message; a bad
 * rule names its position and rejects the whole file. Rule ids are not stored: decode numbers
 * rules from 1 by position.
 */
#include "core/muterule.h"

#include "core/archivetext.h"
#include "core/errors.h"
#include "core/json.h"

#include <QRegularExpression>
#include <QSet>

#include <limits>

// Enabled state, end, hits, id and creation time play no part: two rules are the same when their
// identity keys match.
bool MuteRule::sameAs(const MuteRule &other) const
{
    return muterule::identity(*this) == muterule::identity(other);
}

namespace muterule {

namespace {

// The returns after these switches cover values outside the enumeration.
const char *kindKey(MuteKind kind)
{
    switch (kind) {
    case MuteKind::phrase: return "phrase";
    case MuteKind::name: return "name";
    case MuteKind::regex: return "regex";
    }
    return "phrase";
}

const char *targetKey(MuteTarget target)
{
    switch (target) {
    case MuteTarget::comments: return "comments";
    case MuteTarget::titles: return "titles";
    case MuteTarget::both: return "both";
    }
    return "comments";
}

// Absent or null gives nullopt, a non-string raises TypeError, text that is not ISO 8601 raises
// FormatError; a valid time is returned in UTC.
std::optional<QDateTime> dateOf(const Json &object, const char *key)
{
    const auto text = json::optString(object, key);
    if (!text)
        return std::nullopt;
    const QDateTime at = QDateTime::fromString(*text, Qt::ISODate);
    if (!at.isValid())
        throw FormatError(QStringLiteral("%1 が日時ではありません").arg(QString::fromLatin1(key)));
    return at.toUTC();
}

Json dateJson(const std::optional<QDateTime> &at)
{
    // An invalid time is written as null, like an absent one, so decode reads it back as absent.
    if (!at || !at->isValid())
        return nullptr;
    return json::toStd(at->toUTC().toString(Qt::ISODate));
}

// Containers deeper than a rule's own fields are refused while parsing, so a
// deeply nested file never builds a tree.
constexpr int maxDepth = 3;
// Thrown from the parse callback to stop parsing; caught apart from the library's own exceptions.
struct TooDeep {};

// Defaults when absent: target comments, enabled, 0 hits, an invalid creation time. Blank text and
// invalid patterns are left for problem to refuse.
MuteRule ruleOf(const Json &object)
{
    json::requireObject(object, "rule");
    MuteRule rule;
    const QString kind = json::reqString(object, "kind");
    if (kind == QLatin1String("phrase"))
        rule.kind = MuteKind::phrase;
    else if (kind == QLatin1String("name"))
        rule.kind = MuteKind::name;
    else if (kind == QLatin1String("regex"))
        rule.kind = MuteKind::regex;
    else
        throw FormatError(QStringLiteral("kind が phrase・name・regex のどれでもありません"));
    rule.text = json::reqString(object, "text");
    if (rule.text.size() > maxTextLength)
        throw FormatError(QStringLiteral("ルールは%1文字までです").arg(maxTextLength));
    const QString target = json::optString(object, "target").value_or(QStringLiteral("comments"));
    if (target == QLatin1String("comments"))
        rule.target = MuteTarget::comments;
    else if (target == QLatin1String("titles"))
        rule.target = MuteTarget::titles;
    else if (target == QLatin1String("both"))
        rule.target = MuteTarget::both;
    else
        throw FormatError(QStringLiteral("target が comments・titles・both のどれでもありません"));
    rule.enabled = json::optBool(object, "enabled").value_or(true);
    rule.endsAt = dateOf(object, "ends_at");
    // Negative hits raise FormatError.
    rule.hits = json::optInt(object, "hits", 0, std::numeric_limits<qint64>::max()).value_or(0);
    rule.createdAt = dateOf(object, "created_at").value_or(QDateTime());
    return rule;
}

QString duplicateMessage() { return QStringLiteral("同じルールがすでにあります"); }

} // namespace

QString kindName(MuteKind kind)
{
    switch (kind) {
    case MuteKind::phrase: return QStringLiteral("語句");
    case MuteKind::name: return QStringLiteral("名前");
    case MuteKind::regex: return QStringLiteral("正規表現");
    }
    return QString();
}

QString targetName(MuteTarget target)
{
    switch (target) {
    case MuteTarget::comments: return QStringLiteral("コメント");
    case MuteTarget::titles: return QStringLiteral("タイトル");
    case MuteTarget::both: return QStringLiteral("両方");
    }
    return QString();
}

QString label(const MuteRule &rule)
{
    if (rule.kind == MuteKind::regex)
        return QStringLiteral("正規表現 /%1/").arg(rule.text);
    return QStringLiteral("%1「%2」").arg(kindName(rule.kind), rule.text);
}

QString identity(const MuteRule &rule)
{
    // 語句 rules meet after normalisation (ＡＢＣ and abc hide the same comments).
    const QString text = rule.kind == MuteKind::phrase ? archivetext::normalise(rule.text) : rule.text;
    return QString::number(int(rule.kind)) + QString::number(int(rule.target)) + text;
}

QString keptText(MuteKind kind, const QString &typed)
{
    // Regular expressions keep their white space, which is part of the pattern; other kinds are
    // trimmed.
    return kind == MuteKind::regex ? typed : typed.trimmed();
}

std::optional<QString> problem(const MuteRule &rule, const QList<MuteRule> &others)
{
    // Checks in order (blank, too long, invalid pattern, duplicate) and returns the first message;
    // the offset is shown counting from 1.
    if (rule.text.trimmed().isEmpty())
        return QStringLiteral("ミュートする語句を入力してください");
    if (rule.text.size() > maxTextLength)
        return QStringLiteral("ルールは%1文字までです").arg(maxTextLength);
    if (rule.kind == MuteKind::regex) {
        const QRegularExpression re(rule.text, QRegularExpression::UseUnicodePropertiesOption);
        if (!re.isValid())
            return QStringLiteral("正規表現に誤りがあります（%1文字目）: %2")
                .arg(re.patternErrorOffset() + 1)
                .arg(re.errorString());
    }
    const QString mine = identity(rule);
    for (const MuteRule &other : others)
        if (other.id != rule.id && identity(other) == mine)
            return duplicateMessage();
    return std::nullopt;
}

// Key order is fixed by the insertion-ordered Json; ids are not written.
QByteArray encode(const File &file)
{
    Json rules = Json::array();
    for (const MuteRule &rule : file.rules) {
        Json object = Json::object();
        object["kind"] = kindKey(rule.kind);
        object["text"] = json::toStd(rule.text);
        object["target"] = targetKey(rule.target);
        object["enabled"] = rule.enabled;
        object["ends_at"] = dateJson(rule.endsAt);
        object["hits"] = rule.hits;
        object["created_at"] = dateJson(rule.createdAt.isValid() ? std::optional(rule.createdAt) : std::nullopt);
        rules.push_back(std::move(object));
    }
    Json root = Json::object();
    root["format"] = "lumie-mute-rules";
    root["version"] = 1;
    root["mute_replies"] = file.muteReplies;
    root["rules"] = std::move(rules);
    // One tab per nesting level.
    return QByteArray::fromStdString(root.dump(1, '\t'));
}

File decode(const QByteArray &bytes)
{
    if (bytes.size() > maxFileBytes)
        throw FormatError(QStringLiteral("ファイルが大きすぎます（%1 MBまで）").arg(maxFileBytes / (1024 * 1024)));
    Json root;
    try {
        root = Json::parse(bytes.constBegin(), bytes.constEnd(),
                           [](int depth, Json::parse_event_t event, Json &) {
                               // Returning true keeps every value; only opening an object or array
                               // at depth maxDepth or deeper stops the parse.
                               if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start)
                                   && depth >= maxDepth)
                                   throw TooDeep();
                               return true;
                           });
    } catch (const TooDeep &) {
        throw FormatError(QStringLiteral("ミュートルールのファイルではありません（入れ子が深すぎます）"));
    } catch (const Json::exception &) {
        throw FormatError(QStringLiteral("ファイルを読めません（JSONの形式ではありません）"));
    }
    // A wrong type in the header (format, version) is reported as not a mute rule file rather than
    // as a TypeError.
    try {
        json::requireObject(root, "file");
        // An absent format gives nullopt, which never equals the marker, so it is refused too.
        if (json::optString(root, "format") != QStringLiteral("lumie-mute-rules"))
            throw FormatError(QStringLiteral("ミュートルールのファイルではありません"));
        if (json::reqInt(root, "version") != 1)
            throw FormatError(QStringLiteral("このバージョンのファイルは読めません"));
    } catch (const TypeError &) {
        throw FormatError(QStringLiteral("ミュートルールのファイルではありません"));
    }
    File file;
    try {
        // A non-boolean mute_replies becomes FormatError with the TypeError's message.
        file.muteReplies = json::optBool(root, "mute_replies").value_or(false);
    } catch (const TypeError &e) {
        throw FormatError(e.message());
    }
    const Json *rules = json::member(root, "rules");
    if (!rules || !rules->is_array())
        throw FormatError(QStringLiteral("ミュートルールのファイルではありません（rules がありません）"));
    // The count is checked before any rule is read.
    if (rules->size() > size_t(maxRules))
        throw FormatError(QStringLiteral("ルールが多すぎます（%1件まで）").arg(maxRules));
    QSet<QString> seen;
    int index = 0;
    for (const Json &object : *rules) {
        ++index;
        MuteRule rule;
        try {
            rule = ruleOf(object);
        } catch (const LumieError &e) {
            throw FormatError(QStringLiteral("%1件目のルールが正しくありません: %2").arg(index).arg(e.message()));
        }
        // Ids follow position from 1; problem gets no others here, so duplicates are found only
        // through `seen`.
        rule.id = index;
        auto why = problem(rule, {});
        // A rule whose identity matches an earlier rule's in the file rejects the whole file.
        if (!why && seen.contains(identity(rule)))
            why = duplicateMessage();
        if (why)
            throw FormatError(QStringLiteral("%1件目のルールが正しくありません: %2").arg(index).arg(*why));
        seen.insert(identity(rule));
        file.rules.append(rule);
    }
    return file;
}

} // namespace muterule
