// The post hand-off page's escaping, and the per-topic state file read back.
#include "targets.h"

#include "core/errors.h"
#include "logic/posthandoff.h"
#include "storage/topicstatestore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>

namespace fuzz {

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

// The textarea's content as the browser reads it back: the page writes only
// these three entities.
QString unescapeTextarea(QString html)
{
    html.replace(QLatin1String("&lt;"), QLatin1String("<"));
    html.replace(QLatin1String("&gt;"), QLatin1String(">"));
    html.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return html;
}

void ensureApplication()
{
    static int argc = 1;
    static char name[] = "fuzz_topicstate";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

QString scratchFolder()
{
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    return shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
}

} // namespace

int handOffPage(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString page = post_handoff::buildConfirmPostHtml(text, 4242, QStringLiteral("https://board.example"));
    // Typed text never closes the textarea, opens a tag or leaves the form:
    // the page holds the template's one textarea, and its content reads back
    // as exactly what was typed.
    const QString open = QStringLiteral("<textarea name=\"text\" style=\"display:none;\">");
    const qsizetype start = page.indexOf(open);
    require(start >= 0 && page.indexOf(open, start + 1) < 0);
    const qsizetype contentAt = start + open.size();
    const qsizetype end = page.indexOf(QLatin1String("</textarea>"), contentAt);
    require(end >= 0 && page.indexOf(QLatin1String("</textarea"), end + 1, Qt::CaseInsensitive) < 0);
    const QString content = page.mid(contentAt, end - contentAt);
    require(!content.contains(QLatin1Char('<')) && !content.contains(QLatin1Char('>')));
    require(unescapeTextarea(content) == text);
    require(page.contains(QLatin1String("action=\"https://board.example/make_comment/4242/\"")));
    return 0;
}

int topicState(const uint8_t *data, size_t size)
{
    ensureApplication();
    static QTemporaryDir dir(scratchFolder() + QStringLiteral("/lumie-fuzz-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("topic_state.sqlite"));
    for (const QString &stale : QDir(dir.path()).entryList(QDir::Files))
        QFile::remove(dir.filePath(stale));
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));

    if (!input.isEmpty() && uchar(input[0]) >= 0x80) {
        // A file of any content: the store reads it or sets it aside, and
        // keeps taking values either way.
        QFile file(path);
        require(file.open(QIODevice::WriteOnly));
        file.write(input.mid(1));
        file.close();
        TopicStateStore store(path);
        store.value(QStringLiteral("scroll_1"));
        store.keys(QStringLiteral("scroll_"));
        const TopicStateStore::Value v{1, QStringLiteral("7")};
        store.set(QStringLiteral("scroll_2"), v);
        require(store.value(QStringLiteral("scroll_2")) == v);
        store.flush();
        return 0;
    }

    // A value of any kind and text goes through the file unchanged.
    const int kind = input.isEmpty() ? 0 : int(uchar(input[0])) % 8;
    const TopicStateStore::Value v{kind, QString::fromUtf8(input.mid(1))};
    {
        TopicStateStore store(path);
        require(store.set(QStringLiteral("blocked_comments_9"), v));
        store.flush();
        require(store.error().isEmpty());
    }
    TopicStateStore again(path);
    require(again.value(QStringLiteral("blocked_comments_9")) == v);
    return 0;
}

} // namespace fuzz
