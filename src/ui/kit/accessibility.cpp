/*
 * Records a chosen accessibility role on a widget as a dynamic property. A factory, installed once
 * per process, turns any widget that carries that property into a QAccessibleWidget with the
 * stored role. The other helpers set names, descriptions and tooltips, and post an Alert only
 * while an assistive client is active.
 */
#include "ui/kit/accessibility.h"

#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

namespace {
const char *const roleProperty = "_lumieAccessibleRole";

QAccessibleInterface *roleFactory(const QString &, QObject *object)
{
    // Returning null for objects without the property lets the toolkit fall back to its usual
    // interfaces.
    if (!object || !object->isWidgetType())
        return nullptr;
    const QVariant role = object->property(roleProperty);
    if (!role.isValid())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Role(role.toInt()));
}
} // namespace

namespace accessibility {

void setRole(QWidget *widget, QAccessible::Role role)
{
    // A function-local static runs the lambda once, on the first setRole call, so the factory is
    // never installed twice.
    static const bool installed = [] {
        QAccessible::installFactory(roleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    widget->setProperty(roleProperty, int(role));
}

void describe(QWidget *widget, const QString &name, const QString &description)
{
    if (widget->accessibleName() != name)
        widget->setAccessibleName(name);
    if (widget->accessibleDescription() != description)
        widget->setAccessibleDescription(description);
}

void nameButton(QWidget *button, const QString &text)
{
    button->setToolTip(text);
    button->setAccessibleName(text);
}

void announce(QWidget *widget)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(widget, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
}

} // namespace accessibility
