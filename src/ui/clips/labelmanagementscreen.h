#pragma once
// ラベル管理: the user's clip labels (never the unclassified one, id 0, nor
// "📝マイコメント"), with adding, renaming and deleting. A click on a row
// renames it; a right-click (or the row's trash button) asks to delete it.
// Deleting moves the label's clips to 未分類.
#include "logic/clipitem.h"

#include <QList>
#include <QWidget>

class AppSpinner;
class NavigationBar;
class QLabel;
class QScrollArea;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

class LabelRow : public QWidget {
    Q_OBJECT
public:
    LabelRow(const ClipLabelItem &label, QWidget *parent = nullptr);
    const ClipLabelItem &label() const { return _label; }
    QString nameText() const;
    QToolButton *deleteButton() const { return _delete; }

signals:
    void clicked();
    void deleteRequested();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    ClipLabelItem _label;
    QLabel *_name;
    QToolButton *_delete;
    bool _pressed = false;
    bool _hover = false;
};

class LabelManagementScreen : public QWidget {
    Q_OBJECT
public:
    explicit LabelManagementScreen(QWidget *parent = nullptr);

    // Reads the labels again; a failure keeps those shown.
    void loadLabels();
    void addLabel();
    void editLabel(const ClipLabelItem &label);
    void deleteLabel(const ClipLabelItem &label);

    const QList<ClipLabelItem> &labels() const { return _labels; }
    QList<LabelRow *> rows() const { return _rows; }
    QToolButton *addButton() const { return _addButton; }
    NavigationBar *navigationBar() const { return _navBar; }
    bool showsLoadingSpinner() const;

    static QString title() { return QStringLiteral("ラベル管理"); }

signals:
    void labelsChanged();

private:
    void _rebuild();
    void _toast(const QString &text);
    // Whether a label shown here other than `exceptId` has that name.
    bool _hasLabelNamed(const QString &name, qint64 exceptId) const;

    QList<ClipLabelItem> _labels;
    QList<LabelRow *> _rows;
    bool _isLoading = true;
    NavigationBar *_navBar = nullptr;
    QToolButton *_addButton = nullptr;
    QStackedLayout *_content = nullptr;
    QWidget *_loadingPage = nullptr;
    QScrollArea *_scroll = nullptr;
    QVBoxLayout *_list = nullptr;
};
