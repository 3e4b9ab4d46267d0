/*
 * Stores typed preferences in two places. Fixed keys go to an INI file through QSettings, each
 * under the section named for its kind. Per-topic keys, those TopicStateStore::holds accepts, go
 * to a TopicStateStore as a kind number plus text. Every getter reads text through _read and
 * parses it strictly, answering nullopt when the stored kind differs. Every setter encodes its
 * value as text and goes through _write, which for INI keys clears the other sections and syncs at
 * once. The constructor opens both stores, then hands over any per-topic keys still left in the
 * INI.
 */
#include "storage/preferences.h"

#include "storage/topicstatestore.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QLoggingCategory>
#include <QSettings>
#include <QStandardPaths>
#include <array>

Q_LOGGING_CATEGORY(lumiePrefsLog, "lumie.prefs")

namespace PrefKeys {
// A fixed prefix plus the decimal id: scroll(12) gives "scroll_12" and scrollFrac(12) gives
// "scroll_frac_12".
QString scroll(qint64 topicId) { return QStringLiteral("scroll_") + QString::number(topicId); }
QString scrollFrac(qint64 topicId) { return QStringLiteral("scroll_frac_") + QString::number(topicId); }
QString blockedComments(qint64 topicId) { return QStringLiteral("blocked_comments_") + QString::number(topicId); }
QString localComments(qint64 topicId) { return QStringLiteral("local_comments_") + QString::number(topicId); }
} // namespace PrefKeys

// On disk every value sits in the section of its type, e.g.
//   [int]
//   scroll_12=340
// so that a read knows the type without guessing from the text.
namespace {

// The index of each section equals the value of the matching Kind enumerator (integer 0 through
// textList 4). Kind(i) and kSections[size_t(kind)] depend on this order, and the topic store keeps
// the same index as its kind number.
constexpr std::array<const char *, 5> kSections{"int", "real", "bool", "text", "list"};

// QSettings takes "/" (and "\") as a group separator; escape those, and "%"
// so that the escape is reversible. Plain snake-case keys are unchanged.
QString escapeKey(const QString &key)
{
    QString out;
    out.reserve(key.size());
    // Example: "a/b%" becomes "a%2Fb%25". Escaping "%" as well means a key that really contains
    // "%2F" is stored as "%252F" and comes back as "%2F", not as "/".
    for (const QChar c : key) {
        if (c == u'%')
            out += QStringLiteral("%25");
        else if (c == u'/')
            out += QStringLiteral("%2F");
        else if (c == u'\\')
            out += QStringLiteral("%5C");
        else
            out += c;
    }
    return out;
}

QString unescapeKey(const QString &stored)
{
    QString out;
    out.reserve(stored.size());
    for (qsizetype i = 0; i < stored.size(); ++i) {
        // Both hex digits must exist. Only the three upper-case codes escapeKey writes are
        // decoded; any other "%" sequence, "%2f" included, is copied as it stands.
        if (stored[i] == u'%' && i + 2 < stored.size()) {
            const QStringView hex = QStringView(stored).mid(i + 1, 2);
            if (hex == u"25" || hex == u"2F" || hex == u"5C") {
                out += hex == u"25" ? u'%' : hex == u"2F" ? u'/' : u'\\';
                // Skips the two digits; the loop's ++i then moves past the escape.
                i += 2;
                continue;
            }
        }
        out += stored[i];
    }
    return out;
}

// Builds the QSettings path "section/escapedKey", e.g. path("int", "scroll_12") gives
// "int/scroll_12". The escape keeps a "/" inside the key from opening a subgroup.
QString path(const char *section, const QString &key)
{
    return QLatin1String(section) + u'/' + escapeKey(key);
}

// Holds the process-wide store in a function-local static: shared() fills it on first use and
// setShared replaces it.
std::unique_ptr<Preferences> &sharedSlot()
{
    static std::unique_ptr<Preferences> slot;
    return slot;
}

} // namespace

Preferences::Preferences(const QString &filePath, const QString &topicStatePath)
{
    const QFileInfo info(filePath);
    // The INI file's directory is created first so that QSettings can write the file there later.
    QDir().mkpath(info.absolutePath());
    _settings = std::make_unique<QSettings>(filePath, QSettings::IniFormat);
    // The status is checked right after opening, so an unreadable or malformed file is logged once
    // at start.
    if (const QString e = error(); !e.isEmpty())
        qCWarning(lumiePrefsLog).noquote() << "❌ Preferences read error:" << e;
    // With no path given, the store sits beside the INI and is named from its complete base name:
    // "/x/lumie.ini" gives "/x/lumie_topic_state.sqlite".
    _topicState = std::make_unique<TopicStateStore>(
        !topicStatePath.isEmpty() ? topicStatePath
                                  : info.absoluteDir().filePath(info.completeBaseName() + QStringLiteral("_topic_state.sqlite")));
    // Runs only once both stores exist, since it reads the INI and writes the topic store.
    _handOverTopicState();
}

Preferences::~Preferences() = default;

// Per-topic keys an older profile kept in the INI file move to the topic
// state store: written there first, then removed here, so an interruption
// leaves them in the INI to be handed over at the next start. A key the
// store already holds keeps the store's value.
void Preferences::_handOverTopicState()
{
    QList<std::pair<QString, TopicStateStore::Value>> moved;
    QStringList paths;
    for (std::size_t i = 0; i < kSections.size(); ++i) {
        // childKeys answers keys in their escaped form, so each one is unescaped before holds() is
        // asked.
        _settings->beginGroup(QLatin1String(kSections[i]));
        const QStringList stored = _settings->childKeys();
        _settings->endGroup();
        for (const QString &s : stored) {
            const QString key = unescapeKey(s);
            if (!TopicStateStore::holds(key))
                continue;
            // The kind is the section index, and the text is read straight from the INI through
            // _readIni. _read would ask the topic store instead.
            moved.append({key, {int(i), _readIni(key, Kind(i))}});
            // The escaped INI path is kept beside each value, so exactly these entries are removed
            // after the import.
            paths.append(path(kSections[i], key));
        }
    }
    if (moved.isEmpty())
        return;
    // If the import fails, nothing is removed from the INI, and the same keys are tried again at
    // the next start.
    if (!_topicState->importValues(moved)) {
        qCWarning(lumiePrefsLog).noquote() << "❌ Per-topic preferences stay in" << filePath() << "for now";
        return;
    }
    for (const QString &p : std::as_const(paths))
        _settings->remove(p);
    // Syncs so that the removal reaches the disk during this run.
    _settings->sync();
    qCInfo(lumiePrefsLog).noquote() << "📦 Moved" << moved.size() << "per-topic preferences to" << _topicState->filePath();
}

Preferences &Preferences::shared()
{
    auto &slot = sharedSlot();
    // Builds the default store on first call. After setShared(nullptr), the next call builds a
    // fresh default store.
    if (!slot)
        slot = std::make_unique<Preferences>(defaultFilePath(), defaultTopicStatePath());
    return *slot;
}

void Preferences::setShared(std::unique_ptr<Preferences> prefs) { sharedSlot() = std::move(prefs); }

QString Preferences::defaultFilePath()
{
    // The directory comes from QStandardPaths, so it depends on the application and organisation
    // names in effect when this is called.
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/lumie.ini");
}

QString Preferences::defaultTopicStatePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/topic_state.sqlite");
}

QString Preferences::filePath() const { return _settings->fileName(); }

QString Preferences::topicStatePath() const { return _topicState->filePath(); }

// Only the topic store writes behind; INI writes are already synced by _write and remove.
void Preferences::flush() { _topicState->flush(); }

QString Preferences::error() const
{
    // Maps the status QSettings kept from reading the file or from its last sync. NoError, which
    // includes a file not yet created, gives an empty text.
    switch (_settings->status()) {
    case QSettings::NoError:
        return {};
    case QSettings::AccessError:
        return QStringLiteral("cannot access ") + filePath();
    case QSettings::FormatError:
        return QStringLiteral("malformed file ") + filePath();
    }
    // Reached only for a status outside the three handled above, which then counts as no error.
    return {};
}

std::optional<Preferences::Kind> Preferences::_kindOf(const QString &key) const
{
    if (key.isEmpty())
        return std::nullopt;
    // For a per-topic key, the stored kind number must lie in 0..4; any other number counts as
    // absent.
    if (TopicStateStore::holds(key)) {
        const auto value = _topicState->value(key);
        return value && value->kind >= 0 && value->kind < int(kSections.size()) ? std::optional(Kind(value->kind)) : std::nullopt;
    }
    for (std::size_t i = 0; i < kSections.size(); ++i) {
        // A key present in several sections, as in a hand-edited file, reports the lowest index,
        // e.g. int before text.
        if (_settings->contains(path(kSections[i], key)))
            return Kind(i);
    }
    return std::nullopt;
}

// The stored text of key when it holds a value of kind; a null QString otherwise.
QString Preferences::_read(const QString &key, Kind kind) const
{
    if (key.isEmpty())
        return {};
    if (TopicStateStore::holds(key)) {
        const auto value = _topicState->value(key);
        if (!value)
            return {};
        // A kind mismatch answers null rather than converting: a value stored as real and asked
        // for as integer gives nothing.
        if (value->kind != int(kind)) {
            qCWarning(lumiePrefsLog).noquote() << "⚠️ Preference" << key << "is stored as kind" << value->kind << "not"
                                               << kSections[std::size_t(kind)];
            return {};
        }
        // A stored empty value may come back null. It is turned into an empty non-null text,
        // because callers take null to mean absent.
        return value->text.isNull() ? QStringLiteral("") : value->text;
    }
    return _readIni(key, kind);
}

QString Preferences::_readIni(const QString &key, Kind kind) const
{
    const QVariant value = _settings->value(path(kSections[std::size_t(kind)], key));
    // When the key is missing under the asked section, _kindOf looks in the other sections, but
    // only so the log can say where the key actually is.
    if (!value.isValid()) {
        if (const auto actual = _kindOf(key)) {
            qCWarning(lumiePrefsLog).noquote() << "⚠️ Preference" << key << "is stored as" << kSections[std::size_t(*actual)]
                                               << "not" << kSections[std::size_t(kind)];
        }
        return {};
    }
    // An unquoted comma in a hand-edited file makes QSettings read a list.
    QString text = value.metaType().id() == QMetaType::QStringList ? value.toStringList().join(QStringLiteral(", ")) : value.toString();
    if (text.isNull())
        text = QLatin1String(""); // present but empty
    return text;
}

std::optional<qint64> Preferences::getInt(const QString &key) const
{
    const QString text = _read(key, Kind::integer);
    bool ok = false;
    // toLongLong parses the whole text as a decimal integer. "3.5", an empty text or a number
    // beyond the qint64 range fail and answer nullopt.
    const qint64 v = text.toLongLong(&ok);
    if (text.isNull() || !ok)
        return std::nullopt;
    return v;
}

std::optional<double> Preferences::getReal(const QString &key) const
{
    const QString text = _read(key, Kind::real);
    bool ok = false;
    // QLocale::c() reads "." as the decimal point whatever the user's locale, matching how setReal
    // writes.
    const double v = QLocale::c().toDouble(text, &ok);
    if (text.isNull() || !ok)
        return std::nullopt;
    return v;
}

std::optional<bool> Preferences::getBool(const QString &key) const
{
    const QString text = _read(key, Kind::boolean);
    // Only the exact texts setBool writes count; "1", "True" or an empty text answer nullopt.
    if (text == u"true")
        return true;
    if (text == u"false")
        return false;
    return std::nullopt;
}

std::optional<QString> Preferences::getText(const QString &key) const
{
    const QString text = _read(key, Kind::text);
    // A stored empty text answers an empty string, not nullopt, because _read keeps it non-null.
    if (text.isNull())
        return std::nullopt;
    return text;
}

// A list is kept as one JSON array of strings: QSettings' own list form reads
// a one-element list back as a plain text and an empty one as nothing.
std::optional<QStringList> Preferences::getTextList(const QString &key) const
{
    const QString text = _read(key, Kind::textList);
    if (text.isNull())
        return std::nullopt;
    QJsonParseError err;
    // Example: the text ["a","b"] gives {"a","b"} and "[]" gives an empty list. Texts like "[1]"
    // or "a" give nullopt with a warning.
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isArray()) {
        qCWarning(lumiePrefsLog).noquote() << "⚠️ Preference" << key << "is not a list of texts";
        return std::nullopt;
    }
    QStringList out;
    for (const QJsonValue &v : doc.array()) {
        if (!v.isString()) {
            qCWarning(lumiePrefsLog).noquote() << "⚠️ Preference" << key << "is not a list of texts";
            return std::nullopt;
        }
        out.append(v.toString());
    }
    return out;
}

bool Preferences::_write(const QString &key, Kind kind, const QString &encoded, std::function<void(bool)> done)
{
    // Empty keys are refused before either store is touched, just as _read, _kindOf and remove
    // answer nothing for them.
    if (key.isEmpty()) {
        qCWarning(lumiePrefsLog) << "❌ Preference write refused: empty key";
        return false;
    }
    if (TopicStateStore::holds(key)) {
        const TopicStateStore::Value value{int(kind), encoded};
        // With a done callback, the topic store's three-argument set is used, so done can report
        // the later disk write; without one, the two-argument set is used.
        if (done ? _topicState->set(key, value, std::move(done)) : _topicState->set(key, value))
            return true;
        qCWarning(lumiePrefsLog).noquote() << "❌ Preference write error:" << key << _topicState->error();
        return false;
    }
    // Removing the key from every other section first keeps one kind per key: a key rewritten from
    // text to integer is no longer found as text.
    for (std::size_t i = 0; i < kSections.size(); ++i) {
        if (Kind(i) != kind)
            _settings->remove(path(kSections[i], key));
    }
    _settings->setValue(path(kSections[std::size_t(kind)], key), encoded);
    // sync writes at once, so the status checked next reflects this very write.
    _settings->sync();
    if (_settings->status() != QSettings::NoError) {
        qCWarning(lumiePrefsLog).noquote() << "❌ Preference write error:" << key << error();
        return false;
    }
    // For an INI key, done is called synchronously and only on success. After a failure false is
    // returned and done is never called.
    if (done)
        done(true);
    return true;
}

bool Preferences::setInt(const QString &key, qint64 value) { return _write(key, Kind::integer, QString::number(value)); }

bool Preferences::setReal(const QString &key, double value)
{
    // FloatingPointShortest writes the fewest digits that read back to the same double: 0.1 gives
    // "0.1", so getReal returns exactly the value written.
    return _write(key, Kind::real, QLocale::c().toString(value, 'g', QLocale::FloatingPointShortest));
}

bool Preferences::setBool(const QString &key, bool value)
{
    return _write(key, Kind::boolean, value ? QStringLiteral("true") : QStringLiteral("false"));
}

bool Preferences::setText(const QString &key, const QString &value) { return _write(key, Kind::text, value); }

bool Preferences::setText(const QString &key, const QString &value, std::function<void(bool)> done)
{
    return _write(key, Kind::text, value, std::move(done));
}

bool Preferences::setTextList(const QString &key, const QStringList &value)
{
    // Kept as compact JSON even for one or no elements: {"a"} gives ["a"] and {} gives [], and
    // getTextList reads both back as lists.
    const QByteArray json = QJsonDocument(QJsonArray::fromStringList(value)).toJson(QJsonDocument::Compact);
    return _write(key, Kind::textList, QString::fromUtf8(json));
}

bool Preferences::remove(const QString &key)
{
    if (key.isEmpty())
        return false;
    // A per-topic key is removed from the topic store only. An INI key is removed from every
    // section, so it goes whatever kind it was stored as.
    if (TopicStateStore::holds(key))
        return _topicState->remove(key);
    for (const char *section : kSections)
        _settings->remove(path(section, key));
    // Removing an absent INI key still answers true when the sync succeeds.
    _settings->sync();
    if (_settings->status() != QSettings::NoError) {
        qCWarning(lumiePrefsLog).noquote() << "❌ Preference write error:" << key << error();
        return false;
    }
    return true;
}

// True for a key of any kind, including one holding an empty text. An empty key is never
// contained.
bool Preferences::contains(const QString &key) const { return _kindOf(key).has_value(); }

QStringList Preferences::keys(const QString &prefix) const
{
    QStringList out;
    // INI keys are gathered section by section and unescaped; the prefix match is case-sensitive.
    for (const char *section : kSections) {
        _settings->beginGroup(QLatin1String(section));
        const QStringList stored = _settings->childKeys();
        _settings->endGroup();
        for (const QString &s : stored) {
            const QString key = unescapeKey(s);
            if (key.startsWith(prefix))
                out.append(key);
        }
    }
    out += _topicState->keys(prefix);
    // Sorting puts duplicates side by side. A key found in two sections or in both stores is then
    // listed once.
    out.sort();
    out.removeDuplicates();
    return out;
}
