#pragma once
// The shell's sections, in the order of the section bar.
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

// Opens a topic in a tab, or focuses its tab (topic id, title, comment
// count, posted-at text). Every open action of every section goes here.
using OpenTopic = std::function<void(qint64 topicId, const QString &title, qint64 commentCount, const QString &postedAt)>;
// The same, at one comment: a new tab opens there, an open one jumps there
// (0: at no particular comment), with the normalised words of a search marked
// in the bodies (none: nothing marked).
using OpenTopicAt = std::function<void(qint64 topicId, const QString &title, qint64 commentCount, const QString &postedAt,
                                       qint64 commentNo, const QStringList &markedWords)>;

struct TabSpec {
    QString id;    // "tab_new", ...
    QString label; // caption in the section bar
    // Makes the section's screen, once per shell.
    std::function<QWidget *(const OpenTopic &open)> builder;
    // For sections that open topics at a comment (clips); used when builder is empty.
    std::function<QWidget *(const OpenTopicAt &openAt)> builderAt;
    // Reloads the screen the builder made (the shell's refresh when no tab is
    // active); empty when the section has nothing to reload.
    std::function<void(QWidget *screen)> reload;
    // The section runs a navigation stack of its own (Escape goes back in it).
    bool ownNavigation = false;
    // Shows the screen's search of the stored archive with the cursor in its
    // field (Ctrl+Shift+F); empty for sections without one.
    std::function<void(QWidget *screen)> archiveSearch;
};

// A plain stand-in for a section whose screen is not there yet.
class SectionPlaceholder : public QWidget {
    Q_OBJECT
public:
    explicit SectionPlaceholder(const QString &label, QWidget *parent = nullptr);
    QString label() const { return _label; }

private:
    QString _label;
};

// The six sections: 新着, 人気, 履歴, クリップ, 検索, 設定.
QList<TabSpec> buildAppTabs();
