#pragma once
// The layer above every page of a navigation stack: what is inserted here
// (toasts) stays on top of full pages and modal pages alike. Elements are
// child widgets of the host, so they take clicks only inside their own
// geometry and leave the rest of the window usable.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QWidget>

class Overlay : public QObject {
    Q_OBJECT
public:
    explicit Overlay(QWidget *host);

    QWidget *host() const { return _host; }
    // Takes ownership: reparents into the host, shows and raises it.
    void insert(QWidget *element);
    // Hides and deletes the element if it is still in the overlay.
    void remove(QWidget *element);
    bool contains(const QWidget *element) const;
    QList<QWidget *> elements() const;
    // Puts every element back on top (after a page was pushed).
    void raiseAll();

signals:
    // The host changed size; elements re-position themselves.
    void hostResized(QSize size);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *_host;
    QList<QPointer<QWidget>> _elements;
};
