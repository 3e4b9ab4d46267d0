#pragma once
// What a desktop notification says about one run of a check, and where a
// click on it leads: one topic (or clip) opens itself, several open their
// section. One notification per run, never one per topic.
#include "logic/clipsstate.h"
#include "logic/favoritesstate.h"

#include <QString>
#include <optional>
#include <variant>

namespace checknews {

inline QString title() { return QStringLiteral("ルミエ"); }

// Where a click leads.
struct OpenTopic {
    qint64 topicId = 0;
    QString title;
    qint64 commentCount = 0;
    QString postedAt;
};
struct OpenSection {
    QString sectionId; // "tab_favorites", "tab_clips"
};
using Target = std::variant<OpenTopic, ClipOpenRequest, OpenSection>;

struct News {
    QString body;
    Target target;
};

// Nothing when the run found nothing. One topic: 「title」に新着 (10 → 15);
// several: 3件のトピックに新着（first title ほか）.
std::optional<News> fromHistory(const HistoryCheckReport &report);
// Nothing when no clip got a reply. One: クリップに1件の返信（「reply」）;
// several: クリップに2件の返信.
std::optional<News> fromClips(const ClipCheckReport &report);

} // namespace checknews
