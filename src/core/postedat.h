#pragma once
#include <QDateTime>
#include <QString>
#include <optional>

// Reads the board's posting-time text. Empty gives nothing; a relative text
// (containing "前", e.g. "5分前") gives `now`; "YYYY/M/D ... H:MM" gives that
// local date and time; anything else (including impossible dates) gives `now`.
std::optional<QDateTime> parsePomeloPostedAt(const QString &text, const QDateTime &now = QDateTime::currentDateTime());
