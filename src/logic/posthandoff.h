#pragma once
// The system never posts a comment itself: it writes a small page holding a
// copy of the board's comment form with the text filled in, which submits
// itself as soon as the browser loads it, so that the board's own
// confirmation page takes over. This is that page, its temporary file and
// the hand-off to the default browser.
#include <QString>
#include <QUrl>

#include <functional>

namespace post_handoff {

// The comment as textarea content: "&", "<" and ">" become entities; quotes,
// line breaks and everything else stay, so the browser submits the text
// exactly as written.
QString escapeForTextarea(const QString &text);

// The self-submitting page for `topicId` with `text` (already trimmed by the
// composer), posting to `webOrigin` + "/make_comment/<id>/". Throws
// GeneralError when the origin is not an http or https address.
QString buildConfirmPostHtml(const QString &text, qint64 topicId, const QString &webOrigin);
// The same with the board's configured web origin.
QString buildConfirmPostHtml(const QString &text, qint64 topicId);

// "pm_post_<id>_<ms>.html"
QString postPageFileName(qint64 topicId, qint64 msSinceEpoch);
// Writes the page as UTF-8 into the temporary directory, replacing a file of
// the same name (never writing through one: the file is renamed into
// place). The path; throws GeneralError when the file cannot be written.
QString writePostPage(const QString &html, qint64 topicId, qint64 msSinceEpoch);

// Opens a file address with the platform's default handler; false when it cannot.
using Opener = std::function<bool(const QUrl &url)>;
using Clock = std::function<qint64()>; // milliseconds since the epoch

struct Options {
    Opener open;   // required
    Clock now;     // the system clock when empty
    QString webOrigin; // the configured origin when empty
};

// Build, write, open: true when the platform opened the page. Errors while
// building or writing are thrown; the file stays on disk either way.
bool handOff(const QString &text, qint64 topicId, const Options &options);

} // namespace post_handoff
