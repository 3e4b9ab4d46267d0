/*
 * Loads and saves the mute rules as one file through muterule's decode and encode. When the file
 * cannot be read, it is moved aside and reported in the Loaded result instead of raising an error.
 * A failed save raises GeneralError.
 */
#include "storage/mutestore.h"

#include "core/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcMute, "lumie.mute")

MuteStore::MuteStore(QString filePath) : _filePath(std::move(filePath)) {}

QString MuteStore::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/mute_rules.json");
}

MuteStore::Loaded MuteStore::load() const
{
    Loaded loaded;
    // No path, or no file yet, is not an error: the default Loaded comes back with no error text.
    if (_filePath.isEmpty() || !QFileInfo::exists(_filePath))
        return loaded;
    QFile file(_filePath);
    QString why;
    // The size is checked on the path before opening, so an oversized file is never read into
    // memory.
    if (file.size() > muterule::maxFileBytes) {
        why = QStringLiteral("ファイルが大きすぎます");
    } else if (!file.open(QIODevice::ReadOnly)) {
        why = file.errorString();
    } else {
        try {
            loaded.file = muterule::decode(file.readAll());
            return loaded;
        } catch (const LumieError &e) {
            why = e.message();
        }
    }
    file.close();
    const QString aside = _filePath + QStringLiteral(".unreadable");
    // QFile::rename does not replace an existing file, so an older .unreadable copy is removed
    // first.
    QFile::remove(aside);
    QFile::rename(_filePath, aside);
    loaded.error = QStringLiteral("ミュートルールを読み込めませんでした（%1）。元のファイルは %2 に残しています")
                       .arg(why, QFileInfo(aside).fileName());
    qCWarning(lcMute) << "⚠️ [MuteStore]" << loaded.error;
    return loaded;
}

void MuteStore::save(const muterule::File &rules) const
{
    if (_filePath.isEmpty())
        return;
    QDir().mkpath(QFileInfo(_filePath).absolutePath());
    QSaveFile file(_filePath);
    const QByteArray bytes = muterule::encode(rules);
    // QSaveFile replaces the target only on commit, so a failed write leaves the previous rules
    // file untouched.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        qCWarning(lcMute) << "❌ [MuteStore] not saved:" << file.errorString();
        throw GeneralError(QStringLiteral("保存に失敗しました"));
    }
}
