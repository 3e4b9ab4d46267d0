/*
 * Keeps each topic's blocked comment numbers in Preferences, as text holding a JSON array of
 * integers under a per-topic key. readList parses and validates that text, throwing TypeError on
 * any malformed value and dropping repeated numbers. Both adders read the list, append the new
 * number and write the whole array back. One throws if the write is refused; the other reports the
 * outcome through a callback.
 */
#include "storage/blockservice.h"

#include "core/errors.h"
#include "core/json.h"

#include <QList>
#include <limits>
#include <memory>

namespace {

// The stored numbers in order; empty when the key is absent.
QList<qint64> readList(qint64 topicId, Preferences &prefs)
{
    const QString key = BlockService::_key(topicId);
    const std::optional<QString> text = prefs.getText(key);
    // An absent key yields an empty list. A key that holds something other than text throws.
    if (!text) {
        if (prefs.contains(key))
            throw TypeError(QStringLiteral("\"%1\" must be a text").arg(key));
        return {};
    }
    const Json value = json::parse(*text);
    if (!value.is_array())
        throw TypeError(QStringLiteral("\"%1\" must be an array of integers, got %2").arg(key, QString::fromLatin1(value.type_name())));
    QList<qint64> out;
    out.reserve(qsizetype(value.size()));
    for (const Json &element : value) {
        if (!element.is_number_integer())
            throw TypeError(QStringLiteral("\"%1\" must be an array of integers, got an element of type %2")
                                .arg(key, QString::fromLatin1(element.type_name())));
        // Comment numbers are 64-bit; one past that was never written here.
        if (element.is_number_unsigned() && element.get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
            throw TypeError(QStringLiteral("\"%1\" holds a number out of range: %2")
                                .arg(key, QString::fromStdString(element.dump())));
        const auto n = element.get<qint64>();
        // Repeated numbers are dropped, keeping the first occurrence.
        if (!out.contains(n))
            out.append(n);
    }
    return out;
}

} // namespace

QSet<qint64> BlockService::loadBlockedComments(qint64 topicId, Preferences &prefs)
{
    const QList<qint64> list = readList(topicId, prefs);
    return QSet<qint64>(list.cbegin(), list.cend());
}

void BlockService::addBlockedComment(qint64 topicId, qint64 no, Preferences &prefs)
{
    QList<qint64> list = readList(topicId, prefs);
    // A number already present causes no write.
    if (list.contains(no))
        return;
    list.append(no);
    // Because readList throws on a malformed stored value, a broken entry stops new numbers from
    // being added until it is replaced.
    if (!prefs.setText(_key(topicId), QString::fromUtf8(json::dump(json::fromIntList(list)))))
        throw GeneralError(QStringLiteral("cannot write ") + _key(topicId));
}

void BlockService::addBlockedComment(qint64 topicId, qint64 no, std::function<void(bool)> stored, Preferences &prefs)
{
    QList<qint64> list = readList(topicId, prefs);
    if (list.contains(no)) {
        // A number that is already blocked counts as stored, without any write.
        stored(true);
        return;
    }
    list.append(no);
    const QString text = QString::fromUtf8(json::dump(json::fromIntList(list)));
    // Called at most once: through the write's answer, or here when it was refused outright.
    auto answer = std::make_shared<std::function<void(bool)>>(std::move(stored));
    if (!prefs.setText(_key(topicId), text, [answer](bool ok) { (*answer)(ok); }))
        (*answer)(false);
}

QString BlockService::_key(qint64 topicId) { return PrefKeys::blockedComments(topicId); }
