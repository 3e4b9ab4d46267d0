#pragma once
// The text rules of the archive search, shared by the index, its queries and
// the marks drawn over matched words: one normalisation, one tokenisation.
//
// Normalisation: NFKC and case folding, applied per character together with
// the marks that follow it (so ｶﾞ and ガ, ＡＢＣ and abc meet), keeping for
// every normalised character the range of the original text it came from.
//
// Tokens: the index holds every pair of neighbouring characters of a run
// (the text between white space) and the last character of each run, so a
// word of two characters is one token, a longer word a phrase of its pairs;
// a second, document-level list holds each distinct character once, which
// answers words of one character. Characters the full-text tokenizer would
// take as separators (punctuation, symbols, emoji) are carried as private-use
// characters, so they stay searchable and can never be query syntax.
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace archivetext {

// The longest query searched; longer input is cut to this many characters.
constexpr int maxQueryLength = 256;

struct Normalised {
    QString text;
    // For each UTF-16 unit of text: the original range [from, to) it came from.
    QList<int> from;
    QList<int> to;
};

QString normalise(QStringView text);
Normalised normaliseMapped(QStringView text);

// Space-separated tokens for the positional table (pairs and run ends) and
// for the character table (distinct characters), from normalised text.
QString pairTokens(QStringView normalised);
QString charTokens(QStringView normalised);

struct Query {
    QStringList words;    // normalised, distinct, in typed order
    bool truncated = false;
    bool isEmpty() const { return words.isEmpty(); }
};

// Trims, cuts to maxQueryLength characters, normalises and splits at white space.
Query parseQuery(const QString &typed);

// FTS5 expressions for the words of two or more characters (phrases of
// pairs, all required) and for the one-character words; empty when the
// query has none of that kind. Built from tokens only: the typed text never
// becomes query syntax.
QString pairExpression(const QStringList &words);
QString charExpression(const QStringList &words);

// Whether every word occurs in the normalised text.
bool containsAll(QStringView normalised, const QStringList &words);

// Every occurrence of the words in the original text, as sorted,
// non-overlapping ranges [from, to) of the original.
QList<std::pair<int, int>> findMatches(QStringView original, const QStringList &words);

struct Snippet {
    QString text;                       // line breaks as spaces, "…" where cut
    QList<std::pair<int, int>> marks;   // ranges of text to mark
};

// A short excerpt around the first match (or the start when none), with
// every match inside it marked.
Snippet snippet(QStringView original, const QStringList &words, int before = 24, int length = 90);

} // namespace archivetext
