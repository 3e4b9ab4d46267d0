#pragma once
// Generated pictures for the demo board: the same path always gives the same
// bytes, and a thumbnail ("<n>_s.jpg") shows its original scaled down.
#include <QByteArray>
#include <QString>

namespace boardimages {

// `path` is the part after "/img/", e.g. "c/4801234/17_s.jpg", "t/4801234.jpg",
// "link/4801234_17.jpg". Returns empty bytes for a path that names no picture.
QByteArray render(const QString &path, QByteArray *contentType);

} // namespace boardimages
