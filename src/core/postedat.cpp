#include "core/postedat.h"

#include <QRegularExpression>

std::optional<QDateTime> parsePomeloPostedAt(const QString &text, const QDateTime &now)
{
    if (text.isEmpty())
        return std::nullopt;
    if (text.contains(QStringLiteral("前")))
        return now;
    static const QRegularExpression pattern(QStringLiteral(R"(^(\d{4})/(\d{1,2})/(\d{1,2}).*?(\d{1,2}):(\d{2}))"));
    const auto m = pattern.match(text);
    if (!m.hasMatch())
        return now;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt());
    // A date the calendar does not have is as unreadable as any other text.
    if (!date.isValid() || !time.isValid())
        return now;
    return QDateTime(date, time, Qt::LocalTime);
}
