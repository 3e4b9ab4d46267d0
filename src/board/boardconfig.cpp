/*
 * Builds the board's addresses from compile-time defaults, each overridden key by key from the
 * [board] group of board.ini in the app's config location. shared() loads that once and keeps it
 * for the run; setShared replaces it.
 */
#include "board/boardconfig.h"

#include <QSettings>
#include <QStandardPaths>
#include <optional>

BoardConfig BoardConfig::defaults()
{
    BoardConfig c;
    c.driveUrl = QStringLiteral(LUMIE_DEFAULT_DRIVE_URL);
    c.driveFileId = QStringLiteral(LUMIE_DEFAULT_DRIVE_FILE_ID);
    c.fallbackApiBase = QStringLiteral(LUMIE_DEFAULT_FALLBACK_API_BASE);
    c.webOrigin = QStringLiteral(LUMIE_DEFAULT_WEB_ORIGIN);
    c.reportFormUrl = QStringLiteral(LUMIE_DEFAULT_REPORT_FORM_URL);
    return c;
}

QString BoardConfig::filePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/board.ini");
}

BoardConfig BoardConfig::load()
{
    BoardConfig c = defaults();
    QSettings ini(filePath(), QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("board"));
    const auto read = [&ini](const char *key, QString &into) {
        const QString k = QString::fromLatin1(key);
        // A key missing from the file keeps its default; a key present with an empty value
        // replaces the default with an empty string.
        if (!ini.contains(k))
            return;
        // INI splits an unquoted value at commas; a URL may hold one.
        const QVariant v = ini.value(k);
        // Example: drive_url = a,b is read back as the list ["a","b"], which is joined again into
        // "a,b".
        into = (v.typeId() == QMetaType::QStringList ? v.toStringList().join(QLatin1Char(',')) : v.toString()).trimmed();
    };
    read("drive_url", c.driveUrl);
    read("drive_file_id", c.driveFileId);
    read("fallback_api_base", c.fallbackApiBase);
    read("web_origin", c.webOrigin);
    read("report_form_url", c.reportFormUrl);
    return c;
}

static std::optional<BoardConfig> &sharedSlot()
{
    static std::optional<BoardConfig> slot;
    return slot;
}

const BoardConfig &BoardConfig::shared()
{
    auto &slot = sharedSlot();
    // Loaded on the first shared() call. Later changes to the file are not seen unless setShared
    // is called.
    if (!slot)
        slot = load();
    return *slot;
}

void BoardConfig::setShared(const BoardConfig &config) { sharedSlot() = config; }
