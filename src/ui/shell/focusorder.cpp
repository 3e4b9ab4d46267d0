/*
 * Builds a Tab order over a list of part widgets. It walks the window's focus chain once, files
 * each tab stop under the first part that holds it, then joins those lists in part order. next()
 * rebuilds this list on every call and steps round it, or picks a stop by part position when the
 * current widget is not a stop.
 */
#include "ui/shell/focusorder.h"

#include <QScrollArea>
#include <QWidget>

namespace focusorder {
namespace {
// A widget with a focus proxy is skipped.
bool isStop(const QWidget *w)
{
    return (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled() && !w->focusProxy()
        && !qobject_cast<const QScrollArea *>(w);
}

// Null parts are skipped; a null widget or no match gives -1.
int partOf(const QList<QWidget *> &parts, const QWidget *w)
{
    for (int i = 0; w && i < parts.size(); ++i) {
        if (parts[i] && (parts[i] == w || parts[i]->isAncestorOf(w)))
            return i;
    }
    return -1;
}
} // namespace

QList<QWidget *> stops(const QList<QWidget *> &parts)
{
    QList<QWidget *> chain;
    // The first non-null part picks the window whose chain is walked; with none, the result is
    // empty.
    QWidget *window = nullptr;
    for (QWidget *part : parts) {
        if (part) {
            window = part->window();
            break;
        }
    }
    if (!window)
        return {};
    QList<QList<QWidget *>> byPart(parts.size());
    // The chain is circular, so reaching the window again ends one lap.
    for (QWidget *w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        const int part = partOf(parts, w);
        if (part >= 0 && isStop(w))
            byPart[part].append(w);
    }
    for (const QList<QWidget *> &part : std::as_const(byPart))
        chain.append(part);
    return chain;
}

QWidget *next(const QList<QWidget *> &parts, QWidget *current, bool forward)
{
    const QList<QWidget *> all = stops(parts);
    if (all.isEmpty())
        return nullptr;
    const int n = int(all.size());
    const int at = int(all.indexOf(current));
    if (at >= 0)
        return all[(at + (forward ? 1 : n - 1)) % n];
    // From outside every part (-1), forward gives the first stop and backward the last.
    const int part = partOf(parts, current);
    if (forward) {
        for (QWidget *w : all) {
            if (partOf(parts, w) > part)
                return w;
        }
        return all.first();
    }
    for (int i = n - 1; i >= 0; --i) {
        const int p = partOf(parts, all[i]);
        if (part < 0 || p < part)
            return all[i];
    }
    return all.last();
}

} // namespace focusorder
