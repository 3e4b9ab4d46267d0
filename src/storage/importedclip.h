#pragma once
// A clip of a backup, decoded as the store takes it, and the writes an
// import makes with it. The one rule for what a backup's clip may hold: the
// import checks a whole document with clipFromJson before writing, and
// importClipDirectly writes by it, so that whatever the check accepts the
// store takes, and whatever the store holds exports as a clip the check
// accepts.
#include "storage/storageapi.h"

class AppDatabase;

namespace api_service {

struct ImportedClip {
    ClippedCommentInput input;
    std::optional<QString> memo;
};

// Texts are capped in UTF-16 units: free texts (body, memo) far beyond what
// the board's comment form or the memo field takes, short ones (title, name,
// posting time, image addresses, label names) beyond any the board or the
// label field gives. A longer text is refused, so that a hostile backup
// cannot make a card lay out millions of characters.
inline constexpr qsizetype maxClipLongText = 100000;
inline constexpr qsizetype maxClipShortText = 10000;

// clip: a map with the getClippedComments keys; "topicId" (any 64-bit
// integer) and "no" (0 or more, 64-bit) are required; votes are 0 or
// more; "labelId" any integer (a backup's label ids only name its labels).
// Raises TypeError or FormatError naming the key.
ImportedClip clipFromJson(const Json &clip);
// Writes a decoded clip: clipped at `now` under its label, the memo restored
// when it has one. An import of thousands passes one instant, read once,
// instead of asking the clock and the time zone for each clip.
void importClip(const ImportedClip &clip, const QDateTime &now);

// Points this thread's store calls at `database` for the guard's life, so
// that a worker thread writes through a connection of its own.
class ScopedDatabase {
public:
    explicit ScopedDatabase(AppDatabase &database);
    ~ScopedDatabase();
    ScopedDatabase(const ScopedDatabase &) = delete;
    ScopedDatabase &operator=(const ScopedDatabase &) = delete;

private:
    AppDatabase *_previous;
};

} // namespace api_service
