/*
 * Keeps small JSON documents one file per key under a directory chosen once, backed by one
 * process-wide CacheState that holds the directory, a map of decoded values and a set of keys
 * believed to have a file. Reads look in the memory map first and fall back to readIntoMemory,
 * which parses the file and keeps the result. Writes go through writeFile to disk first and update
 * memory only after the commit succeeds. forget drops both memory records before deleting the
 * file. Until initialize sets the directory, filePath is empty, so writes fail and reads find
 * nothing; reset returns to that state.
 */
#include "storage/cacheservice.h"

#include "storage/notifiers.h"

#include "core/errors.h"
#include "core/json.h"
#include "storage/preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lumieCacheLog, "lumie.cache")

namespace {

struct CacheEntry {
    Json value; // the decoded JSON last written or read for the key
};

// Lives for the whole process; nothing is evicted.
struct CacheState {
    // Entries are added by reads and successful writes and removed only by forget or reset.
    QHash<QString, CacheEntry> _memoryCache;
    // Lets exists and readIntoMemory skip a filesystem check. It is filled by initialize's
    // directory scan, reads and writes, so a file removed from outside the cache still counts as
    // present here.
    QSet<QString> _knownFiles;
    QString _directory;
    bool _initialized = false;
};

CacheState &state()
{
    // Built on the first call; every function in this file shares this one instance.
    static CacheState s;
    return s;
}

// Keys become file names: only characters that cannot leave the directory or
// hide as a dot file pass.
bool isValidKey(const QString &key)
{
    // An empty key would give the file name ".json", a dot file.
    if (key.isEmpty())
        return false;
    for (const QChar c : key) {
        const char16_t u = c.unicode();
        // Only ASCII ranges pass, so "../x" is refused at its first '.', and so is any non-ASCII
        // letter.
        const bool ok = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_' || u == u'-';
        if (!ok)
            return false;
    }
    return true;
}

// saveList and clear refuse with a warning through this; loadList and exists use isValidKey and
// refuse silently.
bool checkKey(const QString &key, const char *operation)
{
    if (isValidKey(key))
        return true;
    qCWarning(lumieCacheLog).noquote().nospace() << "❌ " << operation << " refused key " << key;
    return false;
}

// Empty before initialize: the cache then keeps nothing on disk.
QString filePath(const QString &key)
{
    const QString &dir = state()._directory;
    // initialize sets the directory before trying to create it, so a directory that could not be
    // made still gives a path here, and writes then fail at open.
    if (dir.isEmpty())
        return {};
    // For example, directory "/data/lumie" and key "draft_42" give "/data/lumie/draft_42.json".
    return dir + u'/' + key + QStringLiteral(".json");
}

// A negative id gives "-5"; '-' is an allowed key character, so "draft_-5" is still a valid key.
QString keyText(qint64 id) { return QString::number(id); }

// Writes value's JSON to key's file; throws GeneralError on failure.
void writeFile(const QString &key, const Json &value)
{
    const QString path = filePath(key);
    if (path.isEmpty())
        throw GeneralError(QStringLiteral("cache not initialised"));
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the previous file intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw GeneralError(file.errorString());
    const QByteArray bytes = json::dump(value);
    // A short write and a failed commit both throw; an uncommitted QSaveFile is discarded when it
    // goes out of scope.
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw GeneralError(file.errorString());
}

// Reads and decodes the key's file into the memory copy; nullptr when the file
// is missing, unreadable or not JSON (a bad file stays on disk untouched).
// error, when given, receives why an existing file could not be used.
const Json *readIntoMemory(const QString &key, QString *error = nullptr)
{
    auto &s = state();
    const QString path = filePath(key);
    if (path.isEmpty())
        return nullptr;
    // An unknown key with no file returns without setting error, so a missing draft is not logged
    // as a failure.
    if (!s._knownFiles.contains(key) && !QFileInfo::exists(path))
        return nullptr;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return nullptr;
    }
    Json value;
    try {
        value = json::parse(file.readAll());
    } catch (const LumieError &e) {
        if (error)
            *error = e.message();
        return nullptr;
    }
    // Reached only after a successful parse: a file that is not JSON changes neither the memory
    // copy nor the known files.
    s._knownFiles.insert(key);
    // insert replaces any earlier entry. The returned pointer points into the hash and lasts only
    // until the hash next changes, so callers copy or convert the value at once.
    auto it = s._memoryCache.insert(key, CacheEntry{std::move(value)});
    return &it->value;
}

} // namespace

void CacheService::initialize() { initialize(defaultDirectory()); }

void CacheService::initialize(const QString &directory)
{
    auto &s = state();
    // A second call returns even with a different directory, so the first directory stays in use
    // until reset.
    if (s._initialized)
        return;
    s._initialized = true; // a failed start is not repeated
    // cleanPath drops a trailing separator, so filePath's join yields exactly one '/'.
    s._directory = QDir::cleanPath(directory);
    QDir dir(s._directory);
    if (!dir.exists() && !dir.mkpath(QStringLiteral("."))) {
        qCWarning(lumieCacheLog).noquote().nospace() << "❌ Cache directory cannot be created: " << s._directory;
        return;
    }
    const QStringList names = dir.entryList(QStringList{QStringLiteral("*.json")}, QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        // chopped(5) strips ".json": "topics_new.json" gives "topics_new", while "a.b.json" gives
        // "a.b", which isValidKey rejects. QDir::Hidden also lists ".json", whose empty key is
        // rejected too.
        const QString key = name.chopped(5);
        if (isValidKey(key))
            s._knownFiles.insert(key);
    }
}

void CacheService::saveList(const QString &key, const Json &list)
{
    if (!checkKey(key, "saveList"))
        return;
    try {
        // Disk first: if the write fails, the earlier memory copy and file stay as they were.
        writeFile(key, list);
    } catch (const std::exception &e) {
        qCWarning(lumieCacheLog).noquote().nospace() << "❌ saveList error: " << QString::fromUtf8(e.what());
        return;
    }
    auto &s = state();
    s._memoryCache.insert(key, CacheEntry{list});
    s._knownFiles.insert(key);
}

Json CacheService::loadList(const QString &key)
{
    if (!isValidKey(key))
        return Json::array();
    auto &s = state();
    const auto it = s._memoryCache.constFind(key);
    // An entry of another JSON type, such as a draft string under the same key, falls through to a
    // file read and ends as an empty array.
    if (it != s._memoryCache.cend() && it->value.is_array())
        return it->value;
    const Json *value = readIntoMemory(key);
    if (value && value->is_array())
        return *value;
    return Json::array();
}

bool CacheService::exists(const QString &key)
{
    if (!isValidKey(key))
        return false;
    auto &s = state();
    // A known key counts as present without touching the disk.
    if (s._memoryCache.contains(key) || s._knownFiles.contains(key))
        return true;
    const QString path = filePath(key);
    // isFile rejects a directory that happens to be named "<key>.json".
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    // Only a positive answer is remembered, so a file that appears later is still found.
    s._knownFiles.insert(key);
    return true;
}

// True when a file was deleted.
static bool forget(const QString &key, const char *errorLabel)
{
    auto &s = state();
    // Both records go before the delete, so even a failed delete leaves the key forgotten and
    // later reads go back to the disk.
    s._memoryCache.remove(key);
    s._knownFiles.remove(key);
    const QString path = filePath(key);
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    QFile file(path);
    if (!file.remove()) {
        qCWarning(lumieCacheLog).noquote().nospace() << errorLabel << file.errorString();
        return false;
    }
    return true;
}

void CacheService::clear(const QString &key)
{
    if (!checkKey(key, "clear"))
        return;
    // forget's result is ignored; clear reports only through the log.
    forget(key, "Cache clear error: ");
}

bool CacheService::saveDraft(qint64 topicId, const QString &text)
{
    // draftKey always yields a valid key, so no key check is needed.
    const QString key = draftKey(topicId);
    const Json value = json::toStd(text);
    try {
        writeFile(key, value);
    } catch (const std::exception &e) {
        qCWarning(lumieCacheLog).noquote().nospace() << "❌ saveDraft error: " << QString::fromUtf8(e.what());
        return false;
    }
    auto &s = state();
    s._memoryCache.insert(key, CacheEntry{value});
    s._knownFiles.insert(key);
    qCDebug(lumieCacheLog).noquote().nospace() << "💾 [saveDraft] ✅ Saved draft for topic " << topicId;
    // Raised only after a successful write, never on failure.
    draftsUpdateNotifier().raise();
    return true;
}

std::optional<QString> CacheService::loadDraft(qint64 topicId)
{
    const QString key = draftKey(topicId);
    auto &s = state();
    const Json *value = nullptr;
    const auto it = s._memoryCache.constFind(key);
    // A memory entry of another type does not count as a draft; the file is read instead.
    if (it != s._memoryCache.cend() && it->value.is_string())
        value = &it->value;
    else {
        QString error;
        value = readIntoMemory(key, &error);
        // error is set only when an existing file could not be opened or parsed.
        if (!error.isEmpty())
            qCWarning(lumieCacheLog).noquote().nospace() << "❌ loadDraft error: " << error;
    }
    if (!value || !value->is_string())
        return std::nullopt;
    qCDebug(lumieCacheLog).noquote().nospace() << "💾 [loadDraft] ✅ Loaded draft for topic " << topicId;
    // get_ref is valid here because is_string was checked just above.
    return json::toQString(value->get_ref<const std::string &>());
}

bool CacheService::hasDraft(qint64 topicId) { return exists(draftKey(topicId)); }

bool CacheService::deleteDraft(qint64 topicId)
{
    const QString key = draftKey(topicId);
    if (forget(key, "❌ deleteDraft error: ")) {
        qCDebug(lumieCacheLog).noquote().nospace() << "💾 [deleteDraft] ✅ Deleted draft for topic " << topicId;
        draftsUpdateNotifier().raise();
        return true;
    }
    // Reached when nothing was deleted. The answer is true when no file is left, for example a
    // draft never saved, and then no notification is raised; it is false when the file still
    // exists after a failed delete.
    const QString path = filePath(key);
    return path.isEmpty() || !QFileInfo::exists(path);
}

Preferences &CacheService::getPrefs() { return Preferences::shared(); }

QString CacheService::draftKey(qint64 topicId) { return QStringLiteral("draft_") + keyText(topicId); }
QString CacheService::commentsKey(qint64 topicId) { return QStringLiteral("comments_") + keyText(topicId); }

QString CacheService::directory() { return state()._directory; }

QString CacheService::defaultDirectory() { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); }

// The fresh CacheState empties the map and the set, clears the directory and lowers the flag, so
// initialize runs again.
void CacheService::reset() { state() = CacheState(); }
