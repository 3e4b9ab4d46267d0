#pragma once
// The page on which the reader writes a comment for one topic, fresh or as a
// reply. Sending does not post: the text goes to the board's own form
// through the post page opened in the browser, and the page closes with the
// sent text as its result. Text left behind can be kept as the topic's
// draft, which the next opening offers again.
//
// Pushed as a full page on the window's navigation stack; leaving it (back
// button, Escape, Command+W, any back request of the stack) asks first
// whether to keep a non-empty text.
#include "core/records.h"
#include "logic/posthandoff.h"
#include "storage/notifiers.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class AppSpinner;
class NavigationBar;
class QLabel;
class QPlainTextEdit;
class QToolButton;

struct CommentComposeInputs {
    qint64 topicId = 0;
    QString topicTitle;
    std::optional<QString> initialText; // a reply passes ">>" and the number
    std::optional<Comment> repliedComment;
};

class CommentComposePage : public QWidget {
    Q_OBJECT
public:
    struct Options {
        post_handoff::Opener open; // the platform's default handler when empty
        post_handoff::Clock now;   // the system clock when empty
    };

    explicit CommentComposePage(const CommentComposeInputs &inputs, Options options = {}, QWidget *parent = nullptr);
    ~CommentComposePage() override;

    // A request to leave, as the back button makes it.
    void requestLeave();
    // The send action.
    QCoro::Task<> _goToConfirm();
    // Quitting the application with text the reader changed keeps it as the
    // topic's draft, as "はい" would; nothing when the page is closing anyway,
    // and nothing for the untouched text the page opened with.
    void saveDraftForQuit();

    const CommentComposeInputs &inputs() const { return _inputs; }
    QString text() const;
    bool isSending() const { return _isSending; }

    // Widgets, for tests.
    NavigationBar *navigationBar() const { return _bar; }
    QToolButton *sendButton() const { return _send; }
    QLabel *headerLabel() const { return _header; }
    QWidget *repliedBox() const { return _replied; }
    QPlainTextEdit *field() const { return _ctrl; }

    static QString headerText(const QString &topicTitle);
    static QString repliedHeading(const Comment &comment);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Joins every way of quitting: the text typed so far is kept as the draft.
    Observable::Subscription _flushSub;
    void _loadDraft();
    // The stack's guard: true when the page may go now; otherwise it asks.
    bool _mayLeave();
    void _showSaveDraftDialog();
    void _close(const QVariant &result);
    void _updateSendButton();
    void _elideHeader();

    CommentComposeInputs _inputs;
    Options _options;
    QString _startingText; // what the field opened with
    bool _isSending = false;
    bool _allowPop = false;
    bool _guardInstalled = false;
    bool _asking = false;

    NavigationBar *_bar = nullptr;
    QToolButton *_send = nullptr;
    AppSpinner *_spinner = nullptr;
    QLabel *_header = nullptr;
    QWidget *_replied = nullptr;
    QPlainTextEdit *_ctrl = nullptr;
};
