/*
 * Turns the three row records into one-line log texts. Each toString passes its fields, in
 * declaration order, through a Fields builder, and an overloaded text() picks how each field's
 * type is written.
 */
#include "storage/dbrows.h"

#include "storage/dbconverters.h"

// Readable forms for logs: TopicEntry(id: 1, title: x, ...).
namespace {

QString text(const QString &v) { return v; }
QString text(qint64 v) { return QString::number(v); }
QString text(int v) { return QString::number(v); }
QString text(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
QString text(const QDateTime &v) { return v.toString(Qt::ISODateWithMs); }
// Lists use the stored column form, so anchors show as [12,15] with no spaces.
QString text(const QList<qint64> &v) { return IntListConverter::toSql(v); }
// An optional field shows its value through the matching plain overload, or the word null when it
// is empty.
template <typename T>
QString text(const std::optional<T> &v)
{
    return v ? text(*v) : QStringLiteral("null");
}

// Collects "Name(" and then name: value pairs. add returns the builder so that calls chain, and
// the order of the add calls is the order printed.
class Fields {
public:
    explicit Fields(const char *record) : _out(QLatin1String(record) + QLatin1Char('(')) {}
    template <typename T>
    Fields &add(const char *name, const T &value)
    {
        // The separator goes before every field except the first, so there is never a trailing
        // comma to trim.
        if (!_first)
            _out += QStringLiteral(", ");
        _first = false;
        _out += QLatin1String(name) + QStringLiteral(": ") + text(value);
        return *this;
    }
    QString done() const { return _out + QLatin1Char(')'); }

private:
    QString _out;
    bool _first = true;
};

} // namespace

QString TopicEntry::toString() const
{
    return Fields("TopicEntry")
        .add("id", id)
        .add("title", title)
        .add("commentCount", commentCount)
        .add("postedAt", postedAt)
        .add("thumbnail", thumbnail)
        .add("lastViewedAt", lastViewedAt)
        .add("fetchedAt", fetchedAt)
        .done();
}

QString CommentEntry::toString() const
{
    return Fields("CommentEntry")
        .add("topicId", topicId)
        .add("number", number)
        .add("body", body)
        .add("name", name)
        .add("postedAt", postedAt)
        .add("plus", plus)
        .add("minus", minus)
        .add("imageUrl", imageUrl)
        .add("originalImageUrl", originalImageUrl)
        .add("anchors", anchors)
        .add("reverseAnchors", reverseAnchors)
        .add("isClipped", isClipped)
        .add("clippedAt", clippedAt)
        .add("clipMemo", clipMemo)
        .add("labelId", labelId)
        .done();
}

QString ClipLabel::toString() const
{
    return Fields("ClipLabel").add("id", id).add("name", name).add("createdAt", createdAt).done();
}
