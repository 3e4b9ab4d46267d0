#pragma once
// The reader's mute rules for the whole program: the list kept in the
// profile, the matcher every screen asks, and the changes (add, edit, remove,
// switch, import) each checked, written at once and announced to every open
// screen. A change that cannot be kept (refused or not written) raises with a
// message for the reader and leaves the rules as they were.
#include "core/mutematcher.h"
#include "core/muterule.h"
#include "storage/mutestore.h"
#include "storage/notifiers.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class MuteRules : public QObject, public Observable {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;
    explicit MuteRules(MuteStore store, Clock clock = {}, QObject *parent = nullptr);
    ~MuteRules() override;

    // The instance the composition root installed; without one, an empty set
    // of rules kept in memory only.
    static MuteRules &shared();
    static void setShared(MuteRules *rules);

    // Why the kept rules could not be read at start (empty when they were).
    QString loadError() const { return _loadError; }

    const QList<MuteRule> &rules() const { return _file.rules; }
    std::optional<MuteRule> rule(qint64 id) const;
    bool muteReplies() const { return _file.muteReplies; }
    void setMuteReplies(bool on);

    // Changes whenever what the matcher hides may have changed.
    quint64 revision() const { return _revision; }
    // Rebuilt first when a rule ended since it was built.
    const MuteMatcher &matcher();
    QDateTime now() const;

    // Each raises FormatError (why the rule is refused) or GeneralError (not
    // saved); the rules are then unchanged. add() returns the new rule's id.
    qint64 add(MuteRule rule);
    void update(const MuteRule &rule);
    void remove(qint64 id);
    void setEnabled(qint64 id, bool on);

    // A rule hid one more comment or topic. Counts are written a moment later.
    void noteHit(qint64 id);
    // Writes counts still waiting.
    void flush();

    // The rules file for export.
    QByteArray exportFile() const;
    // Adds the file's rules that are not kept yet and returns how many; a
    // file that cannot be read raises FormatError and nothing is added.
    int importFile(const QByteArray &bytes);

    // A regular expression used up its budget and was switched off; the
    // message names it. Screens show it as a toast.
    ObservableValue<int> &trippedNotifier() { return _tripped; }
    QString lastTrippedMessage() const { return _trippedMessage; }

private:
    void _commit(const muterule::File &next);
    void _changed();
    void _rebuild();
    void _switchOffTripped(qint64 id);
    void _scheduleEnd();

    MuteStore _store;
    Clock _clock;
    muterule::File _file;
    QString _loadError;
    qint64 _nextId = 1;
    quint64 _revision = 1;
    std::unique_ptr<MuteMatcher> _matcher;
    QTimer _hitsTimer;
    QTimer _endTimer;
    bool _hitsDirty = false;
    ObservableValue<int> _tripped{0};
    QString _trippedMessage;
};
