#pragma once
// The file cache: small JSON documents kept one file per key ("<key>.json")
// in the application's data directory, with a memory copy of everything read
// or written during the run. Topic lists and comment drafts live here.
//
// One cache per process, so every operation is static. None of them fails
// towards its caller: a failure is logged and answered as if nothing were
// stored. Keys consist of ASCII letters, digits, "_" and "-"; any other key
// (a "/", a ".", an empty key) is refused and logged, so that no key can name a
// file outside the cache directory.
#include <QLatin1String>
#include <QString>
#include <nlohmann/json_fwd.hpp>
#include <optional>

using Json = nlohmann::ordered_json;
class Preferences;

class CacheService {
public:
    // Creates the default directory ($XDG_DATA_HOME/lumie/ on Linux) when absent
    // and learns which keys have a file. Runs once per process; later calls do nothing.
    static void initialize();
    // The same on an explicit directory (tests, the composition root).
    static void initialize(const QString &directory);

    // Writes the list's JSON to the key's file, then keeps it in memory.
    static void saveList(const QString &key, const Json &list);
    // The stored list, or an empty array when nothing (or no array) is stored.
    // A copy, so that a later save or clear never pulls it from under the caller.
    static Json loadList(const QString &key);
    static bool exists(const QString &key);
    // Forgets the key and deletes its file; a key never stored is no error.
    static void clear(const QString &key);

    // Drafts: a JSON string under draftKey(topicId). An empty text is a draft too.
    // saveDraft: whether the draft was written; deleteDraft: whether no draft
    // is left. Neither raises: a failure is logged and answered false, so that
    // the composer can keep the reader's text and say so.
    static bool saveDraft(qint64 topicId, const QString &text);
    static std::optional<QString> loadDraft(qint64 topicId);
    static bool hasDraft(qint64 topicId);
    static bool deleteDraft(qint64 topicId);

    // The process-wide preferences store (Preferences::shared()).
    static Preferences &getPrefs();

    static QString draftKey(qint64 topicId);
    static QString commentsKey(qint64 topicId);
    static constexpr QLatin1String topicsNewKey{"topics_new"};
    static constexpr QLatin1String topicsPopularKey{"topics_popular"};

    // The directory in use (empty before initialize) and the default one.
    static QString directory();
    static QString defaultDirectory();
    // Forgets the memory copy, the known files and the initialised flag, as a
    // restart would; tests call it between cases.
    static void reset();
};
