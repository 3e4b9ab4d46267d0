/*
 * Fuzz entry points that feed raw bytes to parsers and stores, and abort when a property the code
 * keeps fails to hold. Each target turns the bytes into a QByteArray or QString and runs the code
 * under test inside tolerate, so a LumieError counts as an ordinary rejection. It then checks the
 * result with require. Any other exception, or a failed check, ends the process, so the input is
 * kept. Only cacheFile keeps state between calls: a temporary directory and the cache service,
 * both set up on its first call.
 */
#include "targets.h"

#include "board/apiservice.h"
#include "board/appconfig.h"
#include "board/http.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/postedat.h"
#include "core/weburl.h"
#include "core/records.h"
#include "logic/linkspans.h"
#include "storage/cacheservice.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdlib>
#include <limits>

namespace fuzz {

namespace {

// The explicit size keeps the copy exactly size bytes long, embedded zero bytes included.
QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// A broken invariant is a finding: abort so that libFuzzer keeps the input.
void require(bool condition)
{
    if (!condition)
        std::abort();
}

// Bad input is answered with the system's errors, never anything else.
template <typename Fn>
void tolerate(Fn &&fn)
{
    // Only LumieError is swallowed. Any other exception escapes to the fuzzer and is reported like
    // a crash.
    try {
        fn();
    } catch (const LumieError &) {
    }
}

} // namespace

int records(const uint8_t *data, size_t size)
{
    tolerate([&] {
        const Json value = json::parse(bytes(data, size));
        // Each value is tried as a comment and as a topic in separate tolerate blocks, so a value
        // rejected as one is still checked as the other.
        const auto one = [](const Json &v) {
            tolerate([&] {
                const Comment c = Comment::fromJson(v);
                require(c.no >= 0 && c.plus >= 0 && c.minus >= 0);
                // What is written back reads back the same.
                const Comment again = Comment::fromJson(c.toJson());
                require(again.no == c.no && again.body == c.body && again.anchors == c.anchors);
            });
            tolerate([&] {
                const Topic t = Topic::fromJson(v);
                require(t.comments >= 0);
            });
        };
        // A top-level array is walked element by element. Any other value, an object or a scalar,
        // is tried as one record.
        if (value.is_array())
            for (const Json &v : value)
                one(v);
        else
            one(value);
    });
    return 0;
}

int commentPage(const uint8_t *data, size_t size)
{
    tolerate([&] {
        const Json page = json::parse(bytes(data, size));
        // When validation throws, the checks below are skipped, so they run only on pages it
        // accepts.
        api_service::_validateCommentPage(page);
        // Past the checks these hold, whatever else the page holds.
        require(page.at("comments").is_array());
        // Totals are kept as 64-bit, as the store keeps them.
        require(page.at("total").get<qint64>() >= 0);
        // Each row is tolerated on its own, so one bad element does not hide the checks on the
        // rest.
        for (const Json &element : page.at("comments")) {
            tolerate([&] {
                const CommentsCompanion row = api_service::_commentRowFromApi(7, element);
                require(row.number.hasValue() && row.number.value() >= 0);
            });
        }
    });
    return 0;
}

int postedAt(const uint8_t *data, size_t size)
{
    // fromUtf8 replaces invalid sequences instead of rejecting them, so every input reaches the
    // parser.
    const QString text = QString::fromUtf8(bytes(data, size));
    // A fixed reference time makes the result depend on the input alone, so a kept input replays
    // the same way.
    const QDateTime now(QDate(2026, 12, 15), QTime(10, 0));
    const std::optional<QDateTime> when = parsePomeloPostedAt(text, now);
    // Blank text (white space only) is no time; any other text is one.
    require(text.trimmed().isEmpty() ? !when.has_value() : when.has_value() && when->isValid());
    return 0;
}

int linkSpans(const uint8_t *data, size_t size)
{
    const QString body = QString::fromUtf8(bytes(data, size));
    // The leading :: calls the global function, not this target of the same name.
    const QList<LinkSpan> spans = ::linkSpans(body);
    // The spans tile the body exactly, in order.
    QString joined;
    for (const LinkSpan &s : spans) {
        require(s.start == joined.size() && !s.text.isEmpty());
        joined += s.text;
        if (s.isLink) {
            const QUrl url = webUrl(s.text);
            // A link span may fail to become a URL, but one that parses must use http or https.
            require(!url.isValid() || url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
        }
    }
    require(joined == body);
    return 0;
}

int driveFile(const uint8_t *data, size_t size)
{
    const QByteArray input = bytes(data, size);
    // The first line is the content type and the rest is the body: "text/plain\nabc" gives
    // "text/plain" and "abc". With no newline, the whole input is body and the content type is
    // empty.
    const qsizetype nl = input.indexOf('\n');
    const QByteArray contentType = nl < 0 ? QByteArray() : input.left(nl);
    const QByteArray body = nl < 0 ? input : input.mid(nl + 1);
    const QString text = http::decodeBody(body, contentType);
    const QString base = AppConfig::baseFromDriveBody(text);
    require(!base.contains(QLatin1Char('\n')) && base == base.trimmed());
    // Only a base that isWebUrl accepts must also parse with a host.
    if (isWebUrl(base)) {
        const QUrl url = webUrl(base);
        require(url.isValid() && !url.host().isEmpty());
    }
    return 0;
}

int cacheFile(const uint8_t *data, size_t size)
{
    // Static, so the directory and the first initialisation outlive each call and every input
    // reuses one directory.
    static QTemporaryDir dir;
    static const bool ready = [] {
        CacheService::reset();
        CacheService::initialize(dir.path());
        return true;
    }();
    (void)ready;
    // The same bytes go into a list file and a draft file, read back below as topics_new and draft
    // 5. If either file cannot be opened, the input is skipped.
    for (const char *name : {"topics_new.json", "draft_5.json"}) {
        QFile file(QDir(dir.path()).filePath(QString::fromLatin1(name)));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    // A fresh run: nothing of the last input in memory.
    CacheService::reset();
    CacheService::initialize(dir.path());
    // Whatever the file holds, the list must come back as an array. loadDraft runs outside
    // tolerate, so even a LumieError from it ends the run as a finding.
    const Json list = CacheService::loadList(QStringLiteral("topics_new"));
    require(list.is_array());
    require(CacheService::hasDraft(5));
    (void)CacheService::loadDraft(5);
    return 0;
}

} // namespace fuzz
