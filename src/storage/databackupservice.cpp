#include "storage/databackupservice.h"

#include "core/errors.h"
#include "core/json.h"
#include "storage/appdatabase.h"
#include "storage/notifiers.h"
#include "storage/importedclip.h"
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

#include <atomic>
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

constexpr qint64 kLongMin = std::numeric_limits<qint64>::min();
constexpr qint64 kLongMax = std::numeric_limits<qint64>::max();

struct CheckedLabel {
    qint64 id = 0;
    QString name;
};

CheckedLabel checkLabel(const Json &label)
{
    json::requireObject(label, "a label");
    CheckedLabel out;
    const auto id = json::optInt(label, "id", kLongMin, kLongMax);
    if (!id)
        throw TypeError(QStringLiteral("\"id\" is required"));
    out.id = *id;
    out.name = json::reqString(label, "name");
    if (out.name.size() > api_service::maxClipShortText)
        throw FormatError(QStringLiteral("\"name\" is longer than %1 characters").arg(api_service::maxClipShortText));
    if (const auto created = json::optString(label, "createdAt"); created && created->size() > api_service::maxClipShortText)
        throw FormatError(QStringLiteral("\"createdAt\" is longer than %1 characters").arg(api_service::maxClipShortText));
    // The id-0 entry stands for "no label" and has the empty name.
    if (out.id != 0 && out.name.trimmed().isEmpty())
        throw TypeError(QStringLiteral("\"name\" must not be blank"));
    return out;
}

// What one document may hold. A backup of every clip a reader could gather
// stays far inside these; past them the document is refused while it is
// read, before it costs memory or time: a file of a million empty objects
// must not become a million decoded clips.
constexpr qsizetype kMaxClips = 500000;
constexpr qsizetype kMaxLabels = 10000;
constexpr int kMaxNewLabels = 1000;        // labels one import may create
constexpr int kMaxMembers = 64;            // keys of one object (a clip has 15)
constexpr qint64 kMaxEntryValues = 200000; // values inside one clip or label (its anchor lists)
// Every UTF-16 unit is at most three UTF-8 bytes: a longer string fits no cap.
constexpr size_t kMaxStringBytes = size_t(api_service::maxClipLongText) * 3;

// Reads a backup in one linear pass (the parser's own callback rescans a
// container at every close, which is quadratic in its siblings). It tracks
// depth and sizes as it goes and decodes each clip and label as soon as its
// object closes; only the entry being read is ever held as JSON.
class BackupReader {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    BackupReader(const std::function<void(int)> &progress, const std::atomic<bool> *cancel)
        : _progress(progress), _cancel(cancel)
    {
    }

    QList<CheckedLabel> labels;
    QList<api_service::ImportedClip> clips;
    QString error;

    // After a parse that went through: what the document lacks, if anything.
    void finish()
    {
        if (!error.isEmpty())
            return;
        if (!_sawRoot)
            error = QStringLiteral("The document must be a JSON object");
        else if (!_sawClips)
            error = QStringLiteral("\"clips\" must be an array");
        else if (!_sawLabels)
            error = QStringLiteral("\"labels\" must be an array");
    }

    bool null() { return scalar(Json()); }
    bool boolean(bool v) { return scalar(Json(v)); }
    bool number_integer(number_integer_t v) { return scalar(Json(v)); }
    bool number_unsigned(number_unsigned_t v) { return scalar(Json(v)); }
    bool number_float(number_float_t v, const string_t &) { return scalar(Json(v)); }
    bool string(string_t &v)
    {
        if (v.size() > kMaxStringBytes)
            return fail(QStringLiteral("a text is longer than %1 characters").arg(api_service::maxClipLongText));
        return scalar(Json(std::move(v)));
    }
    bool binary(binary_t &) { return fail(QStringLiteral("binary values are not JSON text")); }

    bool start_object(std::size_t) { return open(Json::object()); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(string_t &k)
    {
        if (++_members.back() > kMaxMembers)
            return fail(QStringLiteral("an object has more than %1 keys").arg(kMaxMembers));
        if (_depth == 1) {
            _topKey = k;
            _section = Section::None;
        }
        if (!_build.empty())
            _key = std::move(k);
        return true;
    }

    bool parse_error(std::size_t, const std::string &, const nlohmann::json::exception &e)
    {
        if (error.isEmpty())
            error = QString::fromUtf8(e.what());
        return false;
    }

private:
    enum class Section { None, Clips, Labels };

    bool fail(const QString &why)
    {
        if (error.isEmpty())
            error = why;
        return false;
    }

    bool cancelled() const { return _cancel && _cancel->load(std::memory_order_relaxed); }

    // A top-level "clips" or "labels" whose value is not an array.
    bool wrongSection(const char *type)
    {
        if (_topKey == "clips" || _topKey == "labels")
            return fail(QStringLiteral("\"%1\" must be an array, got %2")
                            .arg(QString::fromStdString(_topKey), QString::fromLatin1(type)));
        return true;
    }

    bool notAnEntry(const char *type)
    {
        const bool clip = _section == Section::Clips;
        return fail(where(clip ? "clips" : "labels", size_t(clip ? clips.size() : labels.size()))
                    + QStringLiteral("%1 must be a JSON object, got %2")
                          .arg(QString::fromLatin1(clip ? "a clip" : "a label"), QString::fromLatin1(type)));
    }

    // Adds a value to the entry being built; the new value's slot.
    Json *add(Json &&v)
    {
        if (++_entryValues > kMaxEntryValues) {
            fail(QStringLiteral("an entry holds more than %1 values").arg(kMaxEntryValues));
            return nullptr;
        }
        if (_build.empty()) {
            _entry = std::move(v);
            return &_entry;
        }
        Json &parent = *_build.back();
        if (parent.is_array()) {
            parent.push_back(std::move(v));
            return &parent.back();
        }
        Json &slot = parent[_key]; // the last of duplicate keys wins, as in a parsed document
        slot = std::move(v);
        return &slot;
    }

    bool scalar(Json &&v)
    {
        if (!_build.empty())
            return add(std::move(v)) != nullptr;
        if (_depth == 0)
            return fail(QStringLiteral("The document must be a JSON object, got %1").arg(QString::fromLatin1(v.type_name())));
        if (_depth == 1)
            return wrongSection(v.type_name());
        if (_depth == 2 && _section != Section::None)
            return notAnEntry(v.type_name());
        return true;
    }

    bool open(Json &&container)
    {
        if (++_depth > DataBackupService::maxJsonDepth)
            return fail(QStringLiteral("nested deeper than %1 levels").arg(DataBackupService::maxJsonDepth));
        _members.push_back(0);
        const bool isObject = container.is_object();
        if (!_build.empty()) {
            Json *slot = add(std::move(container));
            if (!slot)
                return false;
            _build.push_back(slot);
            return true;
        }
        if (_depth == 1) {
            if (!isObject)
                return fail(QStringLiteral("The document must be a JSON object, got array"));
            _sawRoot = true;
            return true;
        }
        if (_depth == 2) {
            if (_topKey != "clips" && _topKey != "labels")
                return true;
            if (isObject)
                return wrongSection("object");
            // A repeated key replaces the earlier value, as in a parsed document.
            if (_topKey == "clips") {
                _section = Section::Clips;
                _sawClips = true;
                clips.clear();
            } else {
                _section = Section::Labels;
                _sawLabels = true;
                labels.clear();
            }
            return true;
        }
        if (_depth == 3 && _section != Section::None) {
            if (!isObject)
                return notAnEntry("array");
            _entryValues = 0;
            _build.push_back(add(std::move(container)));
        }
        return true;
    }

    bool close()
    {
        --_depth;
        _members.pop_back();
        if (_build.empty()) {
            if (_depth == 1)
                _section = Section::None;
            return true;
        }
        _build.pop_back();
        if (!_build.empty())
            return true;
        return decodeEntry();
    }

    bool decodeEntry()
    {
        if (cancelled())
            return fail(QStringLiteral("cancelled"));
        const bool clip = _section == Section::Clips;
        const qsizetype index = clip ? clips.size() : labels.size();
        if (index >= (clip ? kMaxClips : kMaxLabels))
            return fail(clip ? QStringLiteral("more than %1 clips").arg(kMaxClips)
                             : QStringLiteral("more than %1 labels").arg(kMaxLabels));
        try {
            if (clip)
                clips.append(api_service::clipFromJson(_entry));
            else
                labels.append(checkLabel(_entry));
        } catch (const LumieError &e) {
            return fail(where(clip ? "clips" : "labels", size_t(index)) + e.message());
        }
        _entry = Json();
        if (clip && _progress && clips.size() % 1000 == 0)
            _progress(int(clips.size()));
        return true;
    }

    std::function<void(int)> _progress;
    const std::atomic<bool> *_cancel;
    int _depth = 0;
    std::vector<int> _members{0};
    std::string _topKey;
    Section _section = Section::None;
    bool _sawRoot = false;
    bool _sawClips = false;
    bool _sawLabels = false;
    Json _entry;
    std::vector<Json *> _build;
    std::string _key;
    qint64 _entryValues = 0;
};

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

QByteArray DataBackupService::textBytes(const QString &text)
{
    // A QString holds at least one byte per unit: no need to encode a giant text to refuse it.
    if (text.size() > maxImportBytes)
        throw importError(QStringLiteral("the text is larger than 64 MB"));
    QByteArray utf8 = text.toUtf8();
    if (utf8.size() > maxImportBytes)
        throw importError(QStringLiteral("the text is larger than 64 MB"));
    return utf8;
}

QByteArray DataBackupService::readFile(const QString &path)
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
    return bytes;
}

int DataBackupService::importFromJson(const QString &text) const { return _importHere(textBytes(text)); }

int DataBackupService::importFromFile(const QString &path) const { return _importHere(readFile(path)); }

int DataBackupService::pickAndImportFile(const OpenChooser &choose) const
{
    const auto path = choose ? choose() : std::nullopt;
    if (!path || path->isEmpty())
        return 0;
    return importFromFile(*path);
}

int DataBackupService::_importHere(const QByteArray &utf8) const
{
    const ImportOutcome outcome = importUtf8(utf8, AppDatabase::shared());
    if (outcome.changed())
        clipsUpdateNotifier().raise();
    return outcome.added;
}

DataBackupService::ImportOutcome DataBackupService::importUtf8(const QByteArray &utf8, AppDatabase &database,
                                                               const ProgressSink &progress,
                                                               const std::atomic<bool> *cancel)
{
    // 1. The whole document is read and checked before anything is written.
    BackupReader reader(
        [&](int read) {
            if (progress)
                progress(ImportProgress{ImportProgress::Reading, read, 0});
        },
        cancel);
    if (Json::sax_parse(utf8.constBegin(), utf8.constEnd(), &reader))
        reader.finish();
    else if (reader.error.isEmpty())
        reader.error = QStringLiteral("the document could not be read");
    if (!reader.error.isEmpty())
        throw importError(reader.error);
    const QList<CheckedLabel> labels = std::move(reader.labels);
    const QList<api_service::ImportedClip> clips = std::move(reader.clips);

    // A clip's label id names a label of the document (the first with that id).
    QHash<qint64, QString> documentNameById;
    for (const CheckedLabel &l : labels)
        if (!documentNameById.contains(l.id))
            documentNameById.insert(l.id, l.name);

    const auto stop = [cancel] {
        if (cancel && cancel->load(std::memory_order_relaxed))
            throw GeneralError(QStringLiteral("cancelled"));
    };
    ImportOutcome outcome;
    // One instant for every clip of the file. In UTC: the store keeps seconds
    // since the epoch, and a local time would consult the time zone file
    // twice per clip (half a million file checks for a large backup).
    const QDateTime now = QDateTime::currentDateTimeUtc();
    api_service::ScopedDatabase use(database);
    try {
        database.transaction([&] {
            // 2-3. Labels whose names the store lacks. Names added here are not
            // remembered, so two entries of one new name both add a label.
            QSet<QString> storedNames;
            for (const Json &l : api_service::getClipLabels())
                storedNames.insert(str(l["name"]));
            QList<QString> newNames;
            for (const CheckedLabel &l : labels)
                if (l.id != 0 && !storedNames.contains(l.name))
                    newNames.append(l.name);
            if (newNames.size() > kMaxNewLabels)
                throw FormatError(QStringLiteral("more than %1 new labels").arg(kMaxNewLabels));
            for (const QString &name : std::as_const(newNames))
                api_service::addClipLabel(name);
            outcome.labelsAdded = !newNames.isEmpty();
            // 4. Name → store id; of several labels with one name, the last.
            QHash<QString, qint64> storeIdByName;
            for (const Json &l : api_service::getClipLabels())
                storeIdByName.insert(str(l["name"]), l["id"].get<qint64>());
            // 5. Clips already stored are skipped.
            QSet<std::pair<qint64, qint64>> storedKeys;
            for (const Json &c : api_service::getClippedComments())
                storedKeys.insert({c["topicId"].get<qint64>(), c["no"].get<qint64>()});
            // 6.
            for (qsizetype i = 0; i < clips.size(); ++i) {
                if (i % 500 == 0) {
                    stop();
                    if (progress)
                        progress(ImportProgress{ImportProgress::Writing, int(i), int(clips.size())});
                }
                api_service::ImportedClip clip = clips[i];
                if (storedKeys.contains({clip.input.topicId, clip.input.no}))
                    continue;
                qint64 labelId = 0;
                if (clip.input.labelId != 0) {
                    const auto name = documentNameById.constFind(clip.input.labelId);
                    if (name != documentNameById.constEnd())
                        labelId = storeIdByName.value(*name, 0);
                }
                clip.input.labelId = labelId;
                api_service::importClip(clip, now);
                ++outcome.added;
            }
            stop();
        });
    } catch (const LumieError &e) {
        throw importError(e.message());
    } catch (const std::exception &e) {
        throw importError(QString::fromUtf8(e.what()));
    }

    qCDebug(lcBackup).noquote() << QStringLiteral("📥 [DataBackupService] imported %1 clips").arg(outcome.added);
    return outcome;
}
