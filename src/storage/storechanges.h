#pragma once
// What one committed write batch of the store changed, as far as anything
// derived from the stored text (the archive index) needs to know.
#include <QList>
#include <utility>

struct StoreChanges {
    QList<std::pair<qint64, qint64>> comments; // (topic, number): written, re-read them
    QList<qint64> removedTopics;            // the topic's unclipped comments were deleted
    QList<qint64> topics;                   // topic rows whose title may have changed
    QList<qint64> deletedLabels;            // their clips moved to label 0

    bool isEmpty() const { return comments.isEmpty() && removedTopics.isEmpty() && topics.isEmpty() && deletedLabels.isEmpty(); }
    void clear() { *this = StoreChanges(); }
    void append(const StoreChanges &o)
    {
        comments += o.comments;
        removedTopics += o.removedTopics;
        topics += o.topics;
        deletedLabels += o.deletedLabels;
    }
};
