#pragma once
// The 保存済み search of the 検索 section: the archive index asked while the
// reader types. Typing waits for a short pause before asking; scope and
// order changes ask at once. Only the answer to the latest request is
// shown: an older answer arriving late is dropped.
#include "storage/archiveindex.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

class ArchiveSearchState : public QObject {
    Q_OBJECT
public:
    static constexpr int debounceMs = 150;

    static QString progressText(const ArchiveIndex::Progress &progress); // "索引を作成中… 42%", or empty
    static QString truncatedNote();  // the query was cut
    static QString rebuiltNote();    // the index file was set aside
    static QString noMatchText(const QString &query);
    // "12件" / "50件以上" for the listed hits of a full page.
    static QString countText(const ArchiveIndex::Result &result, int limit);

    // index may be null (no index in this process): nothing is ever found.
    explicit ArchiveSearchState(ArchiveIndex *index, QObject *parent = nullptr, int debounce = debounceMs);

    void setText(const QString &text);       // after the pause
    void setScope(ArchiveIndex::Scope scope); // at once
    void setLabel(qint64 labelId);           // with クリップ; -1 = every label
    void setOrder(ArchiveIndex::Order order);
    // Asks now (Return in the field).
    void submit();

    QString text() const { return _text; }
    ArchiveIndex::Scope scope() const { return _scope; }
    qint64 label() const { return _label; }
    ArchiveIndex::Order order() const { return _order; }
    int limit() const { return _limit; }
    // The answer shown, and whether a newer question is still out.
    const ArchiveIndex::Result &result() const { return _result; }
    bool isSearching() const { return _waitingFor != 0; }
    bool hasQuery() const;
    ArchiveIndex::Progress progress() const;

    // An answer from the index: applied only when it answers the latest request.
    void acceptResult(const ArchiveIndex::Result &result);

signals:
    void changed();
    void progressChanged();
    void failed(const QString &message);

private:
    QPointer<ArchiveIndex> _index;
    QTimer _debounce;
    QString _text;
    ArchiveIndex::Scope _scope = ArchiveIndex::Scope::All;
    qint64 _label = -1;
    ArchiveIndex::Order _order = ArchiveIndex::Order::Newest;
    int _limit = 50;
    quint64 _waitingFor = 0;
    quint64 _latest = 0;
    ArchiveIndex::Result _result;
};
