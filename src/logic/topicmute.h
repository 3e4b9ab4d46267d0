#pragma once
// Which topics of a list the title rules hide: a muted topic leaves the list,
// whose header says "N件をミュート中"; a click there shows them for now (until
// the list is left). Each topic hidden counts one hit for its rule, once per
// list and rule.
#include <QHash>
#include <QString>

#include <optional>

class MuteRules;

class TopicMuteFilter {
public:
    explicit TopicMuteFilter(MuteRules &rules);

    // Whether the topic is muted by a rule (shown for now or not).
    bool isMuted(qint64 id, const QString &title);
    // Whether the list leaves it out: muted and not shown for now.
    bool hides(qint64 id, const QString &title) { return !_showsMuted && isMuted(id, title); }

    bool showsMuted() const { return _showsMuted; }
    void setShowsMuted(bool on) { _showsMuted = on; }

    // "N件をミュート中" (with "・表示中" while shown); empty for none.
    static QString headerText(int muted, bool shown);

private:
    MuteRules &_rules;
    bool _showsMuted = false;
    QHash<qint64, qint64> _counted; // topic id → the rule its hiding was counted for
};
