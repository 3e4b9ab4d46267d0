#pragma once
#include <QDateTime>
#include <QString>
#include <optional>

// Reads the board's posting-time text, trimmed first. Empty gives nothing; a relative text
// (containing "前", e.g. "5分前") gives `now`; "YYYY/M/D ... H:MM" gives that
// local date and time; anything else (including impossible dates) gives `now`.
std::optional<QDateTime> parsePomeloPostedAt(const QString &text, const QDateTime &now = QDateTime::currentDateTime());

// The board writes recent posting times relative to when it answered
// ("16分前", "3時間前", "2日前"). Stored as sent, such a text must be read
// against the moment it was fetched, never against the present.
//
// The posting time of `text`: a relative text counted back from `fetchedAt`
// (a relative text in units it does not know gives `fetchedAt`); any other
// text as parsePomeloPostedAt reads it with `fetchedAt` as its "now".
std::optional<QDateTime> resolvePostedAt(const QString &text, const QDateTime &fetchedAt);

// What to show for `text` fetched at `fetchedAt`: a relative text told again
// against `now` ("N分前" under an hour, "N時間前" under a day, else
// "yyyy/MM/dd HH:mm"); any other text as it is. Without a fetch time the text
// is shown as it is.
QString postedAtForDisplay(const QString &text, const std::optional<QDateTime> &fetchedAt,
                           const QDateTime &now = QDateTime::currentDateTime());
