#include "storage/databackupservice.h"

#include "core/errors.h"
#include "core/json.h"
#include "storage/appdatabase.h"
#include "storage/notifiers.h"
#include "storage/storageapi.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>

#include <chrono>
#include <limits>

namespace {

Q_LOGGING_CATEGORY(lcBackup, "lumie.db")

// The export document's fixed values.
constexpr int kVersion = 1;
constexpr const char *kApp = "PomeloViewer";
constexpr qint64 kReadChunk = 1 << 20;

// Local time with microseconds, as the document has always carried it.
QString exportedAtNow()
{
    using namespace std::chrono;
    const qint64 us = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(us / 1000);
    return local.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"))
           + QStringLiteral("%1").arg(us % 1000, 3, 10, QLatin1Char('0'));
}

FormatError importError(const QString &cause)
{
    return FormatError(DataBackupService::importErrorPrefix() + cause);
}

QString where(const char *list, size_t index)
{
    return QStringLiteral("%1[%2]: ").arg(QString::fromLatin1(list)).arg(index);
}

// An integer member within [min, max]; absent or null gives nullopt, or
// raises when required. Also refuses integers beyond 64 bits' signed range,
// which nlohmann keeps as unsigned and a plain get would wrap.
std::optional<qint64> intIn(const Json &object, const char *key, qint64 min, qint64 max, bool required)
{
    const Json *v = json::member(object, key);
    if (!v) {
        if (required)
            throw TypeError(QStringLiteral("\"%1\" is required").arg(QString::fromLatin1(key)));
        return std::nullopt;
    }
    if (!v->is_number_integer())
        throw TypeError(QStringLiteral("\"%1\" must be an integer, got %2")
                            .arg(QString::fromLatin1(key), QString::fromLatin1(v->type_name())));
    const bool tooLarge = v->is_number_unsigned()
                          && v->get<quint64>() > quint64(std::numeric_limits<qint64>::max());
    const qint64 n = tooLarge ? 0 : v->get<qint64>();
    if (tooLarge || n < min || n > max)
        throw TypeError(QStringLiteral("\"%1\" is out of range").arg(QString::fromLatin1(key)));
    return n;
}

void intList(const Json &object, const char *key)
{
    const Json *v = json::member(object, key);
    if (!v)
        return;
    if (!v->is_array())
        throw TypeError(QStringLiteral("\"%1\" must be an array of integers, got %2")
                            .arg(QString::fromLatin1(key), QString::fromLatin1(v->type_name())));
    for (const Json &e : *v) {
        if (!e.is_number_integer())
            throw TypeError(QStringLiteral("\"%1\" must be an array of integers").arg(QString::fromLatin1(key)));
        if (e.is_number_unsigned() ? e.get<quint64>() > quint64(std::numeric_limits<int>::max())
                                   : (e.get<qint64>() < std::numeric_limits<int>::min()
                                      || e.get<qint64>() > std::numeric_limits<int>::max()))
            throw TypeError(QStringLiteral("\"%1\" holds a number out of range").arg(QString::fromLatin1(key)));
    }
}

constexpr qint64 kIntMin = std::numeric_limits<int>::min();
constexpr qint64 kIntMax = std::numeric_limits<int>::max();
constexpr qint64 kLongMin = std::numeric_limits<qint64>::min();
constexpr qint64 kLongMax = std::numeric_limits<qint64>::max();

struct CheckedClip {
    qint64 topicId = 0;
    int no = 0;
    qint64 labelId = 0;
};

// Every field a clip record names, with the type it names; the store would
// otherwise find a wrong type halfway through the import.
CheckedClip checkClip(const Json &clip)
{
    json::requireObject(clip, "a clip");
    CheckedClip out;
    out.topicId = *intIn(clip, "topicId", 1, kLongMax, true);
    out.no = int(*intIn(clip, "no", 1, kIntMax, true));
    for (const char *key : {"topicTitle", "body", "posted_at", "name", "image_url", "original_image_url", "clipDate",
                            "memo"})
        json::optString(clip, key);
    intIn(clip, "plus", kIntMin, kIntMax, false);
    intIn(clip, "minus", kIntMin, kIntMax, false);
    intList(clip, "anchors");
    intList(clip, "reverse_anchors");
    out.labelId = intIn(clip, "labelId", kLongMin, kLongMax, false).value_or(0);
    return out;
}

struct CheckedLabel {
    qint64 id = 0;
    QString name;
};

CheckedLabel checkLabel(const Json &label)
{
    json::requireObject(label, "a label");
    CheckedLabel out;
    out.id = *intIn(label, "id", kLongMin, kLongMax, true);
    out.name = json::reqString(label, "name");
    json::optString(label, "createdAt");
    // The id-0 entry stands for "no label" and has the empty name.
    if (out.id != 0 && out.name.trimmed().isEmpty())
        throw TypeError(QStringLiteral("\"name\" must not be blank"));
    return out;
}

Json parseBounded(const QByteArray &utf8)
{
    struct TooDeep {};
    try {
        return Json::parse(utf8.constBegin(), utf8.constEnd(), [](int depth, Json::parse_event_t, Json &) {
            if (depth > DataBackupService::maxJsonDepth)
                throw TooDeep{};
            return true;
        });
    } catch (const TooDeep &) {
        throw importError(QStringLiteral("nested deeper than %1 levels").arg(DataBackupService::maxJsonDepth));
    } catch (const nlohmann::json::exception &e) {
        throw importError(QString::fromUtf8(e.what()));
    }
}

QString str(const Json &v) { return json::toQString(v.get<std::string>()); }

} // namespace

QString DataBackupService::createExportJson() const
{
    Json doc = Json::object();
    doc["version"] = kVersion;
    doc["exported_at"] = json::toStd(exportedAtNow());
    doc["app"] = kApp;
    Json clips = Json::array();
    for (Json &clip : api_service::getClippedComments())
        clips.push_back(std::move(clip));
    doc["clips"] = std::move(clips);
    Json labels = Json::array();
    for (Json &label : api_service::getClipLabels())
        labels.push_back(std::move(label));
    doc["labels"] = std::move(labels);
    return json::toQString(doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace));
}

void DataBackupService::copyToClipboard() const
{
    const QString document = createExportJson();
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        app->clipboard()->setText(document);
    else
        throw GeneralError(QStringLiteral("There is no clipboard without a graphical application"));
}

QString DataBackupService::exportFileName(const QDateTime &now)
{
    return QStringLiteral("pomelo_clips_") + now.toString(QStringLiteral("yyyyMMdd_HHmm")) + QStringLiteral(".json");
}

QString DataBackupService::suggestedExportPath(const QDateTime &now)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A desktop without a documents folder gets the home folder, not the
    // folder the app happened to be started from.
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    return QDir(folder).filePath(exportFileName(now));
}

void DataBackupService::writeExportFile(const QString &path) const
{
    const QByteArray utf8 = createExportJson().toUtf8();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(utf8) != utf8.size() || !file.commit()) {
        const QString why = file.errorString();
        file.cancelWriting();
        throw GeneralError(QStringLiteral("The backup could not be written to %1: %2").arg(path, why));
    }
    qCDebug(lcBackup).noquote() << QStringLiteral("💾 [DataBackupService] exported to %1").arg(path);
}

std::optional<QString> DataBackupService::shareExportFile(const SaveChooser &choose) const
{
    const auto path = choose ? choose(suggestedExportPath(QDateTime::currentDateTime())) : std::nullopt;
    if (!path || path->isEmpty())
        return std::nullopt;
    writeExportFile(*path);
    return path;
}

int DataBackupService::importFromJson(const QString &text) const
{
    // A QString holds at least one byte per unit: no need to encode a giant text to refuse it.
    if (text.size() > maxImportBytes)
        throw importError(QStringLiteral("the text is larger than 64 MB"));
    const QByteArray utf8 = text.toUtf8();
    if (utf8.size() > maxImportBytes)
        throw importError(QStringLiteral("the text is larger than 64 MB"));
    return _importUtf8(utf8);
}

int DataBackupService::importFromFile(const QString &path) const
{
    QFile file(path);
    if (QFileInfo(path).size() > maxImportBytes)
        throw GeneralError(QStringLiteral("%1 is larger than 64 MB").arg(path));
    if (!file.open(QIODevice::ReadOnly))
        throw GeneralError(QStringLiteral("%1 could not be opened: %2").arg(path, file.errorString()));
    // Read in chunks up to the limit: a device or pipe reports no size.
    QByteArray bytes;
    while (true) {
        const QByteArray chunk = file.read(kReadChunk);
        if (chunk.isEmpty()) {
            if (file.error() != QFileDevice::NoError)
                throw GeneralError(QStringLiteral("%1 could not be read: %2").arg(path, file.errorString()));
            break;
        }
        bytes += chunk;
        if (bytes.size() > maxImportBytes)
            throw GeneralError(QStringLiteral("%1 is larger than 64 MB").arg(path));
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3); // editors on some systems save UTF-8 with a byte-order mark
    return _importUtf8(bytes);
}

int DataBackupService::pickAndImportFile(const OpenChooser &choose) const
{
    const auto path = choose ? choose() : std::nullopt;
    if (!path || path->isEmpty())
        return 0;
    return importFromFile(*path);
}

int DataBackupService::_importUtf8(const QByteArray &utf8) const
{
    const Json doc = parseBounded(utf8);

    // 1. The whole document is checked before anything is written.
    QList<CheckedLabel> labels;
    QList<CheckedClip> clips;
    try {
        json::requireObject(doc, "The document");
        const Json *clipList = json::member(doc, "clips");
        const Json *labelList = json::member(doc, "labels");
        if (!clipList || !clipList->is_array())
            throw TypeError(QStringLiteral("\"clips\" must be an array"));
        if (!labelList || !labelList->is_array())
            throw TypeError(QStringLiteral("\"labels\" must be an array"));
        for (size_t i = 0; i < labelList->size(); ++i) {
            try {
                labels.append(checkLabel((*labelList)[i]));
            } catch (const LumieError &e) {
                throw TypeError(where("labels", i) + e.message());
            }
        }
        for (size_t i = 0; i < clipList->size(); ++i) {
            try {
                clips.append(checkClip((*clipList)[i]));
            } catch (const LumieError &e) {
                throw TypeError(where("clips", i) + e.message());
            }
        }
    } catch (const LumieError &e) {
        throw importError(e.message());
    }

    // A clip's label id names a label of the document (the first with that id).
    QHash<qint64, QString> documentNameById;
    for (const CheckedLabel &l : std::as_const(labels))
        if (!documentNameById.contains(l.id))
            documentNameById.insert(l.id, l.name);

    int added = 0;
    bool labelsAdded = false;
    AppDatabase &db = AppDatabase::shared();
    try {
        db.transaction([&] {
            // 2-3. Labels whose names the store lacks. Names added here are not
            // remembered, so two entries of one new name both add a label.
            QSet<QString> storedNames;
            for (const Json &l : api_service::getClipLabels())
                storedNames.insert(str(l["name"]));
            for (const CheckedLabel &l : std::as_const(labels)) {
                if (l.id != 0 && !storedNames.contains(l.name)) {
                    api_service::addClipLabel(l.name);
                    labelsAdded = true;
                }
            }
            // 4. Name → store id; of several labels with one name, the last.
            QHash<QString, qint64> storeIdByName;
            for (const Json &l : api_service::getClipLabels())
                storeIdByName.insert(str(l["name"]), l["id"].get<qint64>());
            // 5. Clips already stored are skipped.
            QSet<QString> storedKeys;
            for (const Json &c : api_service::getClippedComments())
                storedKeys.insert(QStringLiteral("%1-%2").arg(c["topicId"].get<qint64>()).arg(c["no"].get<int>()));
            // 6.
            const Json &clipList = doc["clips"];
            for (qsizetype i = 0; i < clips.size(); ++i) {
                const CheckedClip &c = clips[i];
                if (storedKeys.contains(QStringLiteral("%1-%2").arg(c.topicId).arg(c.no)))
                    continue;
                qint64 labelId = 0;
                if (c.labelId != 0) {
                    const auto name = documentNameById.constFind(c.labelId);
                    if (name != documentNameById.constEnd())
                        labelId = storeIdByName.value(*name, 0);
                }
                Json entry = clipList[size_t(i)];
                entry["labelId"] = labelId;
                api_service::importClipDirectly(entry);
                ++added;
            }
        });
    } catch (const LumieError &e) {
        throw importError(e.message());
    } catch (const std::exception &e) {
        throw importError(QString::fromUtf8(e.what()));
    }

    qCDebug(lcBackup).noquote() << QStringLiteral("📥 [DataBackupService] imported %1 clips").arg(added);
    if (added > 0 || labelsAdded)
        clipsUpdateNotifier().raise();
    return added;
}
