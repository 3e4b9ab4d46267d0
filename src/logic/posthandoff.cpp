#include "logic/posthandoff.h"

#include "board/boardconfig.h"
#include "core/errors.h"
#include "core/weburl.h"

#include <QDateTime>
#include <QDir>
#include <QSaveFile>

namespace post_handoff {

namespace {

// The board's comment form, as its own page would send it. Only the action
// and the textarea's content vary; the textarea's content sits right after
// its start tag so that no indentation joins the comment.
const char *const kTemplate = R"(<!doctype html>
<html lang="ja">
<head>
  <meta charset="utf-8">
</head>
<body>
  <form id="f" action="%ACTION%" method="POST" enctype="multipart/form-data">
    <!-- 本文 -->
    <textarea name="text" style="display:none;">%TEXT%</textarea>

    <!-- ファイルは使わないが、元フォームと同じ name だけ用意しておく -->
    <input type="file" name="add_pic" style="display:none;">

    <!-- 名前（空のまま） -->
    <input type="hidden" name="name" value="">

    <!-- 匿名で投稿（チェック済み相当） -->
    <input type="hidden" name="anonymous" value="匿名で投稿">

    <!-- 元フォームと同じ hidden -->
    <input type="hidden" name="is_next" value="0">
    <input type="hidden" name="is_post" value="1">
  </form>

  <script>
    // ページ読み込み直後に自動で送信 → サーバ側の確認画面が返ってくる
    document.getElementById('f').submit();
  </script>
</body>
</html>
)";

QString formAction(qint64 topicId, const QString &webOrigin)
{
    // The id enters the address only as a decimal integer; the encoded form
    // of a valid address holds no quote or angle bracket to leave the attribute.
    const QUrl action = boardWebUrl(webOrigin, QStringLiteral("/make_comment/") + QString::number(topicId) + QLatin1Char('/'));
    if (!action.isValid())
        throw GeneralError(QStringLiteral("投稿先のアドレスが正しくありません: ") + webOrigin);
    return action.toString(QUrl::FullyEncoded);
}

} // namespace

QString escapeForTextarea(const QString &text)
{
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        if (c == QLatin1Char('&'))
            out += QLatin1String("&amp;");
        else if (c == QLatin1Char('<'))
            out += QLatin1String("&lt;");
        else if (c == QLatin1Char('>'))
            out += QLatin1String("&gt;");
        else
            out += c;
    }
    return out;
}

QString buildConfirmPostHtml(const QString &text, qint64 topicId, const QString &webOrigin)
{
    // Cut at the markers of the template itself, so that neither value is
    // ever searched for a marker.
    static const QString page = QString::fromUtf8(kTemplate);
    static const qsizetype actionAt = page.indexOf(QLatin1String("%ACTION%"));
    static const qsizetype textAt = page.indexOf(QLatin1String("%TEXT%"));
    return page.left(actionAt) + formAction(topicId, webOrigin) + page.mid(actionAt + 8, textAt - actionAt - 8)
           + escapeForTextarea(text) + page.mid(textAt + 6);
}

QString buildConfirmPostHtml(const QString &text, qint64 topicId)
{
    return buildConfirmPostHtml(text, topicId, BoardConfig::shared().webOrigin);
}

QString postPageFileName(qint64 topicId, qint64 msSinceEpoch)
{
    return QStringLiteral("pm_post_%1_%2.html").arg(topicId).arg(msSinceEpoch);
}

QString writePostPage(const QString &html, qint64 topicId, qint64 msSinceEpoch)
{
    const QString path = QDir::tempPath() + QLatin1Char('/') + postPageFileName(topicId, msSinceEpoch);
    QSaveFile file(path);
    const QByteArray bytes = html.toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw GeneralError(QStringLiteral("投稿ページを書き込めませんでした: ") + path + QStringLiteral(" (")
                           + file.errorString() + QLatin1Char(')'));
    return path;
}

bool handOff(const QString &text, qint64 topicId, const Options &options)
{
    const QString origin = options.webOrigin.isEmpty() ? BoardConfig::shared().webOrigin : options.webOrigin;
    const QString html = buildConfirmPostHtml(text, topicId, origin);
    const qint64 now = options.now ? options.now() : QDateTime::currentMSecsSinceEpoch();
    const QString path = writePostPage(html, topicId, now);
    return options.open && options.open(QUrl::fromLocalFile(path));
}

} // namespace post_handoff
