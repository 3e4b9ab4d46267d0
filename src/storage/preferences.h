#pragma once
// The typed key-value preferences store: one INI file, "lumie.ini" in the
// application's configuration directory, for the fixed preferences; the
// per-topic keys ("scroll_", "scroll_frac_", "blocked_comments_" + id) go to
// a TopicStateStore of their own, which callers never see. An INI file that
// still holds per-topic keys (an older profile) hands them over once, when
// the store is opened, and loses them.
//
// Each value keeps its type: a value stored as text is not an integer, and
// asking for it as one answers nullopt (logged once per read), never a
// converted guess. Integers are not read as reals either. Any key that is not
// empty may be used, "/" and "\" included. A write of a fixed key is flushed
// to disk before it returns; a per-topic key is on disk after flush().
#include <QLatin1String>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QSettings;
class TopicStateStore;

// The fixed keys of the program; per-topic keys come from the helpers below.
namespace PrefKeys {
inline constexpr QLatin1String settingsFontSize{"settings_font_size"};    // real
inline constexpr QLatin1String settingsBgColor{"settings_bg_color"};      // integer, 32-bit ARGB
inline constexpr QLatin1String historyPanelHeight{"history_panel_height"}; // real
inline constexpr QLatin1String historyPanelCollapsed{"history_panel_collapsed"}; // boolean
inline constexpr QLatin1String windowWidth{"window_width"};   // real
inline constexpr QLatin1String windowHeight{"window_height"}; // real
inline constexpr QLatin1String windowX{"window_x"};           // real
inline constexpr QLatin1String windowY{"window_y"};           // real
// The desktop beyond the window (see DesktopSettings).
inline constexpr QLatin1String desktopNotifications{"desktop_notifications"}; // boolean
inline constexpr QLatin1String watchEnabled{"watch_enabled"};                 // boolean
inline constexpr QLatin1String watchIntervalMinutes{"watch_interval_minutes"}; // integer
inline constexpr QLatin1String closeToTray{"close_to_tray"};                  // boolean
// クリップ's order: text, "clipped" (newest clip first) or "posted" (newest post first).
inline constexpr QLatin1String clipsOrder{"clips_order"};

// Reading position: the comment number at the top (integer) and the fraction within it (real).
QString scroll(qint64 topicId);
QString scrollFrac(qint64 topicId);
// Text: compact JSON array of the comment numbers hidden in the topic.
QString blockedComments(qint64 topicId);
// List of texts, each a comment JSON object; read only.
QString localComments(qint64 topicId);
} // namespace PrefKeys

class Preferences {
public:
    // Opens (or will create) the INI file at filePath. The per-topic keys live
    // in topicStatePath, by default "<INI base name>_topic_state.sqlite" beside it.
    explicit Preferences(const QString &filePath, const QString &topicStatePath = QString());
    ~Preferences();
    Preferences(const Preferences &) = delete;
    Preferences &operator=(const Preferences &) = delete;

    // The process-wide store: the one installed with setShared, else one on
    // defaultFilePath() created on first use.
    static Preferences &shared();
    // Replaces the process-wide store (tests, the composition root). References
    // to the previous store must not be kept across this call.
    static void setShared(std::unique_ptr<Preferences> prefs);
    // $XDG_CONFIG_HOME/lumie/lumie.ini on Linux.
    static QString defaultFilePath();
    // $XDG_DATA_HOME/lumie/topic_state.sqlite on Linux.
    static QString defaultTopicStatePath();

    QString filePath() const;
    QString topicStatePath() const;
    // Returns once every per-topic write is on disk (they are written behind).
    void flush();
    // Empty when the file could be read (or does not exist yet); else why not.
    QString error() const;

    std::optional<qint64> getInt(const QString &key) const;
    std::optional<double> getReal(const QString &key) const;
    std::optional<bool> getBool(const QString &key) const;
    std::optional<QString> getText(const QString &key) const;
    std::optional<QStringList> getTextList(const QString &key) const;

    // Replace the key's value (whatever its previous type) and flush. False when
    // the key is empty or the file could not be written; a failed write is logged.
    bool setInt(const QString &key, qint64 value);
    bool setReal(const QString &key, double value);
    bool setBool(const QString &key, bool value);
    bool setText(const QString &key, const QString &value);
    bool setTextList(const QString &key, const QStringList &value);
    // As setText(); when it answers true, done is then called once with
    // whether the value reached the disk: at once for a fixed key, once its
    // write ran for a per-topic key (a file held by another program refuses
    // it only then). A failed per-topic value is not kept for the run either.
    bool setText(const QString &key, const QString &value, std::function<void(bool)> done);

    bool remove(const QString &key);
    // Whether the key holds a value of any type.
    bool contains(const QString &key) const;
    // Every stored key starting with prefix (all keys for an empty prefix), sorted.
    QStringList keys(const QString &prefix = QString()) const;

private:
    enum class Kind { integer, real, boolean, text, textList };
    std::optional<Kind> _kindOf(const QString &key) const;
    QString _read(const QString &key, Kind kind) const;
    QString _readIni(const QString &key, Kind kind) const;
    bool _write(const QString &key, Kind kind, const QString &encoded, std::function<void(bool)> done = {});
    void _handOverTopicState();

    std::unique_ptr<QSettings> _settings;
    std::unique_ptr<TopicStateStore> _topicState;
};
