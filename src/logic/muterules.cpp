/*
 * Holds the mute rules loaded from a MuteStore, numbers them for this run, and keeps a MuteMatcher
 * rebuilt whenever they change or the earliest rule end passes. Each edit changes a copy of the
 * file and passes it to _commit, which saves before replacing the live rules, so a save that
 * throws leaves them as they were. Hit counts are changed in place instead and written by a
 * two-second timer or by flush. A regex that trips its budget is switched off on a later
 * event-loop turn.
 */
#include "logic/muterules.h"

#include "core/errors.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QSet>

Q_DECLARE_LOGGING_CATEGORY(lcMute)

namespace {
MuteRules *g_shared = nullptr;
} // namespace

MuteRules::MuteRules(MuteStore store, Clock clock, QObject *parent)
    : QObject(parent), _store(std::move(store)), _clock(std::move(clock))
{
    MuteStore::Loaded loaded = _store.load();
    _file = std::move(loaded.file);
    _loadError = loaded.error;
    // Ids are not taken from the file. They are numbered from 1 in load order, and _nextId only
    // grows, so an id is never reused while this object lives.
    for (MuteRule &rule : _file.rules)
        rule.id = _nextId++;
    // Counts are many small changes: one write a moment after the last.
    _hitsTimer.setSingleShot(true);
    _hitsTimer.setInterval(2000);
    connect(&_hitsTimer, &QTimer::timeout, this, [this] { flush(); });
    // This timer fires when the earliest rule end passes, so the matcher is rebuilt and listeners
    // are told.
    _endTimer.setSingleShot(true);
    connect(&_endTimer, &QTimer::timeout, this, [this] {
        _rebuild();
        _changed();
    });
    _rebuild();
}

MuteRules::~MuteRules()
{
    // The global pointer is cleared only if it still points here, and then any pending hit counts
    // are written.
    if (g_shared == this)
        g_shared = nullptr;
    flush();
}

MuteRules &MuteRules::shared()
{
    if (g_shared)
        return *g_shared;
    // A function-local static, made on first use and returned to every later call while no
    // instance is installed.
    static MuteRules memoryOnly{MuteStore(QString())};
    return memoryOnly;
}

void MuteRules::setShared(MuteRules *rules) { g_shared = rules; }

QDateTime MuteRules::now() const { return _clock ? _clock() : QDateTime::currentDateTimeUtc(); }

std::optional<MuteRule> MuteRules::rule(qint64 id) const
{
    for (const MuteRule &r : _file.rules)
        if (r.id == id)
            return r;
    return std::nullopt;
}

const MuteMatcher &MuteRules::matcher()
{
    // Covers an end that passed before _endTimer fired, so callers never get a matcher built
    // before that end.
    if (const auto end = _matcher->nextEnd(); end && *end <= now()) {
        _rebuild();
        // Screens learn of it on their next look; the timer tells the others.
    }
    return *_matcher;
}

void MuteRules::_rebuild()
{
    _matcher = std::make_unique<MuteMatcher>(_file.rules, now());
    QPointer<MuteRules> self(this);
    // Through the QPointer, a trip reported after this object is destroyed does nothing.
    _matcher->onTripped = [self](qint64 id) {
        // Not while the matcher is being asked (a paint may be under way).
        QTimer::singleShot(0, self, [self, id] {
            if (self)
                self->_switchOffTripped(id);
        });
    };
    // Each rebuild raises revision(), so anything keyed on it redoes its work; the end timer is
    // then rearmed for the new matcher.
    ++_revision;
    _scheduleEnd();
}

void MuteRules::_scheduleEnd()
{
    _endTimer.stop();
    if (const auto end = _matcher->nextEnd()) {
        // Timers take an int of ms: a far end is looked at again later.
        const qint64 ms = std::clamp<qint64>(now().msecsTo(*end) + 1, 0, qint64(24) * 3600 * 1000);
        _endTimer.start(int(ms));
    }
}

void MuteRules::_changed() { notifyListeners(); }

void MuteRules::_commit(const muterule::File &next)
{
    // Written before it is used: a rule the file does not hold is not kept.
    _store.save(next);
    // _hitsDirty is cleared because the saved copy already carries the in-memory counts.
    _file = next;
    _hitsDirty = false;
    _hitsTimer.stop();
    _rebuild();
    _changed();
}

void MuteRules::setMuteReplies(bool on)
{
    if (on == _file.muteReplies)
        return;
    muterule::File next = _file;
    next.muteReplies = on;
    _commit(next);
}

qint64 MuteRules::add(MuteRule rule)
{
    rule.text = muterule::keptText(rule.kind, rule.text);
    // Any id the caller set is dropped, and the real one is assigned only after both checks pass.
    rule.id = 0;
    if (const auto why = muterule::problem(rule, _file.rules))
        throw FormatError(*why);
    if (_file.rules.size() >= muterule::maxRules)
        throw FormatError(QStringLiteral("ルールは%1件までです").arg(muterule::maxRules));
    rule.id = _nextId++;
    rule.hits = 0;
    // A creation time set by the caller is kept.
    if (!rule.createdAt.isValid())
        rule.createdAt = now();
    muterule::File next = _file;
    next.rules.append(rule);
    _commit(next);
    return rule.id;
}

void MuteRules::update(const MuteRule &changed)
{
    // Unlike add, the caller's id picks the rule to replace, and the whole rule, hits included, is
    // taken as given.
    MuteRule rule = changed;
    rule.text = muterule::keptText(rule.kind, rule.text);
    if (const auto why = muterule::problem(rule, _file.rules))
        throw FormatError(*why);
    muterule::File next = _file;
    for (MuteRule &kept : next.rules) {
        if (kept.id == rule.id) {
            kept = rule;
            _commit(next);
            return;
        }
    }
    throw StateError(QStringLiteral("このルールはもうありません"));
}

void MuteRules::remove(qint64 id)
{
    muterule::File next = _file;
    // An unknown id writes nothing and notifies no one.
    if (next.rules.removeIf([id](const MuteRule &r) { return r.id == id; }) == 0)
        return;
    _commit(next);
}

void MuteRules::setEnabled(qint64 id, bool on)
{
    muterule::File next = _file;
    for (MuteRule &kept : next.rules) {
        // An unknown id, or a rule already in that state, writes nothing.
        if (kept.id == id && kept.enabled != on) {
            kept.enabled = on;
            _commit(next);
            return;
        }
    }
}

void MuteRules::noteHit(qint64 id)
{
    // Counted in the live file without _commit, so there is no rebuild, no revision change and no
    // notification. The timer is started only when idle, so hits made during the wait go out in
    // the same write.
    for (MuteRule &kept : _file.rules) {
        if (kept.id == id) {
            ++kept.hits;
            _hitsDirty = true;
            if (!_hitsTimer.isActive())
                _hitsTimer.start();
            return;
        }
    }
}

void MuteRules::flush()
{
    _hitsTimer.stop();
    if (!_hitsDirty)
        return;
    _hitsDirty = false;
    try {
        _store.save(_file);
    } catch (const LumieError &e) {
        // Counts only: kept in memory and tried again with the next change.
        qCWarning(lcMute) << "⚠️ [MuteRules] hit counts not saved:" << e.what();
    }
}

void MuteRules::_switchOffTripped(qint64 id)
{
    const auto tripped = rule(id);
    if (!tripped)
        return;
    _trippedMessage = QStringLiteral("%1 は処理に時間がかかりすぎるためオフにしました").arg(muterule::label(*tripped));
    qCWarning(lcMute) << "⚠️ [MuteRules]" << _trippedMessage;
    try {
        // Goes through _commit. If the save throws, the rule is turned off in memory only and the
        // matcher is rebuilt by hand.
        setEnabled(id, false);
    } catch (const LumieError &e) {
        // Not written: off for this run all the same (the matcher skips it).
        qCWarning(lcMute) << "⚠️ [MuteRules] switch-off not saved:" << e.what();
        for (MuteRule &kept : _file.rules)
            if (kept.id == id)
                kept.enabled = false;
        _rebuild();
        _changed();
    }
    // Raised whenever the rule exists, even if it was already off, so screens still show the
    // toast.
    _tripped.setValue(_tripped.value() + 1);
}

QByteArray MuteRules::exportFile() const { return muterule::encode(_file); }

int MuteRules::importFile(const QByteArray &bytes)
{
    const muterule::File incoming = muterule::decode(bytes);
    muterule::File next = _file;
    QSet<QString> kept;
    // Identities of the kept rules, with each added rule's identity inserted as well, so
    // duplicates inside the imported file are also skipped.
    for (const MuteRule &rule : std::as_const(next.rules))
        kept.insert(muterule::identity(rule));
    int added = 0;
    for (MuteRule rule : incoming.rules) {
        if (kept.contains(muterule::identity(rule)))
            continue;
        // Reaching the limit partway through throws away next, so the import adds nothing at all.
        if (next.rules.size() >= muterule::maxRules)
            throw FormatError(QStringLiteral("ルールは%1件までです").arg(muterule::maxRules));
        kept.insert(muterule::identity(rule));
        rule.id = _nextId++;
        rule.hits = 0;
        next.rules.append(rule);
        ++added;
    }
    // An import with nothing new writes nothing and notifies no one.
    if (added > 0)
        _commit(next);
    return added;
}
