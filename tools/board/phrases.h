#pragma once
// Phrase banks the demo board builds its titles and comments from.
#include <QString>
#include <QStringList>

namespace phrases {

// A small seeded generator with the same output on every platform (the std
// distributions differ between standard libraries).
class Rng {
public:
    explicit Rng(quint64 seed) : _state(seed) {}
    quint64 next();
    int range(int lo, int hi); // inclusive
    double real();             // [0, 1)
    bool chance(double p) { return real() < p; }
    template <typename List> const auto &pick(const List &list) { return list[range(0, int(list.size()) - 1)]; }

private:
    quint64 _state;
};

quint64 mix(quint64 a, quint64 b);

QString topicTitle(Rng &rng);
QString openingPost(Rng &rng, const QString &title);
QString commentText(Rng &rng);   // one line up to many lines
QString replyText(Rng &rng);     // text that follows ">>N" lines
QString posterName(Rng &rng);    // mostly "匿名"

struct LinkPreviewText {
    QString url;
    QString title;
    QString description; // empty = none
};
LinkPreviewText linkPreview(Rng &rng, quint64 id);

} // namespace phrases
