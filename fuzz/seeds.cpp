// Writes the fuzz corpora's seeds from the demo board's own answers: topic
// lists, comment pages, threads, search and metadata answers, the Drive
// file, posting times, comment bodies, and a clip backup exported from a
// store holding some of those comments. Usage: fuzz_seeds <corpus dir>.
#include "core/json.h"
#include "core/records.h"
#include "demoboard.h"
#include "storage/appdatabase.h"
#include "storage/databackupservice.h"
#include "storage/storageapi.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Sends a GET when postBody is null, as the default argument is, and otherwise a POST with a JSON
// content type, so a non-null empty body still posts. Blocks in a local event loop until the reply
// finishes, optionally hands back the raw Content-Type header, and returns whatever body was read.
QByteArray fetch(QNetworkAccessManager &nam, const QUrl &url, const QByteArray &postBody = QByteArray(),
                 QByteArray *contentType = nullptr)
{
    QNetworkRequest request(url);
    QNetworkReply *reply = postBody.isNull() ? nam.get(request) : [&] {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        return nam.post(request, postBody);
    }();
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    if (contentType)
        *contentType = reply->rawHeader("Content-Type");
    const QByteArray body = reply->readAll();
    // The reply is freed only when an event loop next handles deferred deletes, such as the next
    // fetch's loop.
    reply->deleteLater();
    return body;
}

void put(const QString &root, const char *target, const QByteArray &input)
{
    QDir().mkpath(root + QLatin1Char('/') + QLatin1String(target));
    // Naming each seed by the SHA-1 of its bytes makes identical inputs for one target overwrite a
    // single file instead of piling up; a file that cannot be opened is skipped without notice.
    const QString name = QString::fromLatin1(QCryptographicHash::hash(input, QCryptographicHash::Sha1).toHex());
    QFile file(root + QLatin1Char('/') + QLatin1String(target) + QLatin1Char('/') + name);
    if (file.open(QIODevice::WriteOnly))
        file.write(input);
}

// The export of a store holding the first comments of each page, some under
// labels, one with a memo: what a user's backup looks like.
QByteArray clipBackup(const QList<QPair<qint64, Json>> &pages)
{
    QTemporaryDir dir;
    // Points the shared store at a fresh file in the temporary directory; the reset before
    // returning releases the store while that directory still exists.
    AppDatabase::setShared(std::make_shared<AppDatabase>(dir.filePath(QStringLiteral("seed.sqlite"))));
    api_service::addClipLabel(QStringLiteral("動物"));
    api_service::addClipLabel(QStringLiteral("あとで読む"));
    const QList<Json> labels = api_service::getClipLabels();
    int n = 0;
    for (const auto &[topicId, page] : pages) {
        int onPage = 0;
        for (const Json &element : page.at("comments")) {
            if (onPage++ >= 3)
                break;
            const Comment comment = Comment::fromJson(element);
            // Labels cycle by the running count n across all pages, in the order getClipLabels
            // returns them.
            const qint64 label = labels[n % labels.size()].at("id").get<qint64>();
            api_service::addClippedComment(topicId, QStringLiteral("スレ %1").arg(topicId), comment, label);
            // Only the very first clipped comment gets a memo.
            if (n++ == 0)
                api_service::updateClippedCommentMemo(topicId, comment.no, QStringLiteral("あとで返信"));
        }
    }
    const QByteArray document = DataBackupService().createExportJson().toUtf8();
    AppDatabase::setShared(nullptr);
    return document;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <corpus dir>\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    DemoBoard board(1);
    board.setGrowthInterval(0);
    // With no listening board there is nothing to fetch, so the run ends with exit code 1.
    if (!board.listen(0))
        return 1;
    QNetworkAccessManager nam;
    const QString api = board.apiBase();

    // The new-topics answer seeds both the records and the cachefile corpora, so it is fetched
    // once and kept.
    const QByteArray newList = fetch(nam, QUrl(api + QStringLiteral("/topics/new")));
    put(root, "records", newList);
    put(root, "records", fetch(nam, QUrl(api + QStringLiteral("/topics/popular"))));
    put(root, "records", fetch(nam, QUrl(api + QStringLiteral("/search/%E7%8C%AB"))));
    // The metadata answer is asked for with a POST carrying a JSON body.
    put(root, "records", fetch(nam, QUrl(api + QStringLiteral("/topics/meta")), QByteArrayLiteral("{\"ids\":[1],\"offset\":0,\"limit\":1}")));
    put(root, "cachefile", newList);
    put(root, "cachefile", QByteArrayLiteral("\"下書き\\nです\""));

    const QList<qint64> ids = board.newTopicIds();
    QList<QPair<qint64, Json>> pages;
    // At most six topics give page seeds; only the first three also feed the clip backup.
    for (int i = 0; i < ids.size() && i < 6; ++i) {
        const QString topic = QString::number(ids[i]);
        const QByteArray page = fetch(nam, QUrl(api + QStringLiteral("/topic/") + topic + QStringLiteral("/0/40")));
        put(root, "commentpage", page);
        put(root, "records", fetch(nam, QUrl(api + QStringLiteral("/comment/") + topic + QStringLiteral("/1"))));
        // Bodies and posting times of the comments, one input each.
        try {
            // A page that fails to parse or walk loses only its body and time seeds; its page and
            // comment answers are already written.
            const Json parsed = json::parse(page);
            if (i < 3)
                pages.append(qMakePair(ids[i], parsed));
            int n = 0;
            // Up to fifteen comments per page, and only fields holding strings are written.
            for (const Json &c : parsed.at("comments")) {
                if (n++ >= 15)
                    break;
                if (c.contains("body") && c["body"].is_string())
                    put(root, "linkspans", QByteArray::fromStdString(c["body"].get<std::string>()));
                if (c.contains("posted_at") && c["posted_at"].is_string())
                    put(root, "postedat", QByteArray::fromStdString(c["posted_at"].get<std::string>()));
            }
        } catch (const std::exception &) {
        }
    }
    // Unlike a bad page, a failed clip backup stops the run with exit code 1.
    try {
        put(root, "clipimport", clipBackup(pages));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "fuzz_seeds: no clip backup: %s\n", e.what());
        return 1;
    }
    QByteArray type;
    const QByteArray drive = fetch(nam, QUrl(board.driveUrl() + QStringLiteral("?export=download&id=") + board.driveFileId()),
                                   QByteArray(), &type);
    // Drive seeds are a content-type line, a newline and the body; the two below pair the same
    // body with other charsets, a trailing extra line and a whitespace-only line.
    put(root, "drivefile", type + '\n' + drive);
    put(root, "drivefile", QByteArrayLiteral("text/plain; charset=Shift_JIS\n") + drive + "\r\nsecond line");
    put(root, "drivefile", QByteArrayLiteral("application/json;charset=\"euc-jp\"\n  \n") + drive);
    std::printf("seeds written to %s\n", argv[1]);
    return 0;
}
