#pragma once
// A stored comment for tests that only need a topic to count as read before.
#include "storage/appdatabase.h"

namespace testing_support {

inline void storePlainComment(qint64 topicId, int no = 1)
{
    CommentsCompanion c;
    c.topicId = topicId;
    c.number = no;
    c.body = QStringLiteral("本文");
    c.name = QStringLiteral("名無し");
    c.postedAt = QStringLiteral("2024/05/01 12:00");
    AppDatabase::shared().upsertComments({c});
}

} // namespace testing_support
