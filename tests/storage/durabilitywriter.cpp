// The child of the durability test: writes comment pages, clips and
// preferences in a loop until it is killed, and prints "clip N" after each
// clip's transaction and its preferences have reached the disk.
#include "storage/appdatabase.h"
#include "storage/preferences.h"
#include "storage/storageapi.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 4)
        return 2;
    AppDatabase::setShared(std::make_shared<AppDatabase>(args.at(1)));
    Preferences::setShared(std::make_unique<Preferences>(args.at(2)));
    const int first = args.at(3).toInt();
    AppDatabase &db = AppDatabase::shared();
    for (int n = first;; ++n) {
        const qint64 topic = 1 + n % 5;
        // A page of comments as one batch, the way a comment page is stored.
        QList<CommentsCompanion> page;
        for (int i = 0; i < 100; ++i) {
            CommentsCompanion c;
            c.topicId = topic;
            c.number = 100000 + (n * 100 + i) % 5000;
            c.body = QStringLiteral("コメント %1 of round %2 ").arg(i).arg(n).repeated(4);
            c.plus = i;
            page.append(c);
        }
        db.transaction([&] {
            TopicsCompanion t;
            t.id = topic;
            t.title = QStringLiteral("トピック %1").arg(topic);
            t.fetchedAt = QDateTime::currentDateTime();
            db.upsertTopics({t});
            db.upsertComments(page);
        });
        api_service::ClippedCommentInput clip;
        clip.topicId = topic;
        clip.topicTitle = QStringLiteral("トピック %1").arg(topic);
        clip.no = n;
        clip.body = QStringLiteral("クリップ %1").arg(n);
        api_service::addClippedComment(clip);
        Preferences &prefs = Preferences::shared();
        prefs.setInt(PrefKeys::scroll(topic), n);
        prefs.setReal(PrefKeys::scrollFrac(topic), 0.25);
        prefs.setText(PrefKeys::blockedComments(topic), QStringLiteral("[1,2,%1]").arg(n));
        prefs.flush(); // the per-topic keys are on disk before the line acknowledges them
        std::printf("clip %d\n", n);
        std::fflush(stdout);
    }
}
