/*
 * Holds weak references to child widgets of one host and raises them above everything else on
 * request; hostResized reports the host's size changes. Elements deleted elsewhere turn null in
 * the list, and every reader skips them.
 */
#include "ui/kit/overlay.h"

#include <QEvent>

Overlay::Overlay(QWidget *host) : QObject(host), _host(host)
{
    host->installEventFilter(this);
}

void Overlay::insert(QWidget *element)
{
    // Null entries left by deleted elements are pruned here, on each insert. The new element ends
    // up on top.
    _elements.removeAll(nullptr);
    element->setParent(_host);
    _elements.append(element);
    element->show();
    element->raise();
}

void Overlay::remove(QWidget *element)
{
    // An element that is not in the list is left untouched, neither hidden nor deleted.
    for (qsizetype i = 0; i < _elements.size(); ++i) {
        if (_elements[i] == element) {
            _elements.removeAt(i);
            element->hide();
            element->deleteLater();
            return;
        }
    }
}

bool Overlay::contains(const QWidget *element) const
{
    for (const auto &e : _elements)
        if (e && e == element)
            return true;
    return false;
}

QList<QWidget *> Overlay::elements() const
{
    QList<QWidget *> out;
    for (const auto &e : _elements)
        if (e)
            out.append(e);
    return out;
}

void Overlay::raiseAll()
{
    for (const auto &e : _elements)
        if (e)
            e->raise();
}

bool Overlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _host && event->type() == QEvent::Resize)
        emit hostResized(_host->size());
    return QObject::eventFilter(watched, event);
}
