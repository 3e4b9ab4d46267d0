/*
 * Holds the query, scope, label and order of the archive search, asks the index and keeps only the
 * answer to the newest request. setText restarts a single-shot timer whose timeout calls submit;
 * the other setters call submit directly. submit stores the request id the index hands back, and
 * acceptResult checks each incoming result against it. changed() follows each step, and the static
 * helpers build the texts shown around the results.
 */
#include "logic/archivesearchstate.h"

#include "core/archivetext.h"

QString ArchiveSearchState::progressText(const ArchiveIndex::Progress &progress)
{
    // A failure message takes precedence over both completion and progress.
    if (!progress.failure.isEmpty())
        return progress.failure;
    if (progress.complete)
        return {};
    return QStringLiteral("索引を作成中… %1%").arg(progress.percent);
}

QString ArchiveSearchState::truncatedNote()
{
    return QStringLiteral("検索語が長いため、先頭の%1文字で検索しました").arg(archivetext::maxQueryLength);
}

QString ArchiveSearchState::rebuiltNote() { return QStringLiteral("索引を読めなかったため、作り直しています"); }

QString ArchiveSearchState::noMatchText(const QString &query)
{
    return QStringLiteral("「") + query + QStringLiteral("」に一致する保存済みのコメントはありません");
}

QString ArchiveSearchState::countText(const ArchiveIndex::Result &result, int limit)
{
    // A hit count that reaches the limit means the page is full and more may exist: with limit 50,
    // 50 hits read "50件以上" and 12 read "12件".
    return result.hitCount >= limit ? QStringLiteral("%1件以上").arg(limit) : QStringLiteral("%1件").arg(result.hitCount);
}

ArchiveSearchState::ArchiveSearchState(ArchiveIndex *index, QObject *parent, int debounce)
    : QObject(parent), _index(index)
{
    _debounce.setSingleShot(true);
    _debounce.setInterval(debounce);
    connect(&_debounce, &QTimer::timeout, this, &ArchiveSearchState::submit);
    // Without an index no signals are connected, and submit never asks anything.
    if (index) {
        connect(index, &ArchiveIndex::resultReady, this, &ArchiveSearchState::acceptResult);
        connect(index, &ArchiveIndex::progressChanged, this, &ArchiveSearchState::progressChanged);
        connect(index, &ArchiveIndex::failed, this, &ArchiveSearchState::failed);
    }
}

bool ArchiveSearchState::hasQuery() const { return !archivetext::parseQuery(_text).isEmpty(); }

ArchiveIndex::Progress ArchiveSearchState::progress() const
{
    return _index ? _index->progress() : ArchiveIndex::Progress{};
}

void ArchiveSearchState::setText(const QString &text)
{
    // Unchanged text does not restart the pause, so repeated identical calls do not push the
    // search back.
    if (text == _text)
        return;
    _text = text;
    _debounce.start();
}

void ArchiveSearchState::setScope(ArchiveIndex::Scope scope)
{
    if (scope == _scope)
        return;
    _scope = scope;
    // Switching to All resets the label to -1, every label.
    if (scope == ArchiveIndex::Scope::All)
        _label = -1;
    submit();
}

void ArchiveSearchState::setLabel(qint64 labelId)
{
    if (labelId == _label)
        return;
    _label = labelId;
    submit();
}

void ArchiveSearchState::setOrder(ArchiveIndex::Order order)
{
    if (order == _order)
        return;
    _order = order;
    submit();
}

void ArchiveSearchState::submit()
{
    _debounce.stop();
    // An empty parsed query or a missing index clears the result and both ids, so any answer still
    // coming fails the check in acceptResult.
    if (!hasQuery() || !_index) {
        // Nothing to ask: whatever is still out is moot.
        _waitingFor = 0;
        _latest = 0;
        _result = ArchiveIndex::Result{};
        emit changed();
        return;
    }
    // Both ids take the new request's id; an answer to any earlier request is dropped from now on.
    _latest = _waitingFor = _index->search({_text, _scope, _label, _order, _limit});
    emit changed();
}

void ArchiveSearchState::acceptResult(const ArchiveIndex::Result &result)
{
    // Id 0 is what submit stores when nothing was asked, so it never matches.
    if (result.requestId == 0 || result.requestId != _latest)
        return; // an older question's answer, or one asked elsewhere
    _result = result;
    // A non-final answer is shown but keeps isSearching true until the final one arrives.
    if (result.final)
        _waitingFor = 0;
    emit changed();
}
