#pragma once
// The hits of an in-topic search as a list: "No. body" on at most two lines
// with an ellipsis, an icon at the end, thin lines between rows. A view over
// the matching positions: only the rows in sight are painted, so ten
// thousand hits cost no more than ten.
#include "core/records.h"
#include "ui/kit/icons.h"

#include <QAbstractListModel>
#include <QListView>

#include <functional>

class TopicSearchResultModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int NumberRole = Qt::UserRole + 1;

    using QAbstractListModel::QAbstractListModel;
    // `positions` index into `comments` (shared, not copied).
    void setResults(const QList<Comment> &comments, const QList<int> &positions);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    // "No. body", line breaks as spaces.
    static QString rowText(const Comment &comment);
    // The rule a hit is collapsed by (empty: shown): its row names the rule
    // instead of the body.
    std::function<QString(qint64 no)> collapsedRule;

private:
    QList<Comment> _comments;
    QList<int> _positions;
};

class TopicSearchResultList : public QListView {
    Q_OBJECT
public:
    TopicSearchResultList(IconRole trailingIcon, int fontPixels, QWidget *parent = nullptr);

    void setResults(const QList<Comment> &comments, const QList<int> &positions, bool keepPlace = false);
    void setCollapsedRule(std::function<QString(qint64 no)> rule) { _model->collapsedRule = std::move(rule); }
    int count() const { return _model->rowCount(); }
    int numberAt(int row) const;
    QString textAt(int row) const;
    // The colour of the row text (the reader's text colour on its background).
    void setTextColor(const QColor &color);
    int rowHeight() const { return _rowHeight; }

    // The keyboard enters the list from its search field: the first row
    // (or the one it left) becomes current.
    void enterFromField();

signals:
    void numberActivated(qint64 no);
    // Up on the first row: back to the search field.
    void leftAtTop();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    TopicSearchResultModel *_model;
    int _rowHeight;
};
