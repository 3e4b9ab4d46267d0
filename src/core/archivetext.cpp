/*
 * Folds text into a search form: NFKC normalisation and case folding, optionally with a map from
 * each output unit back to the source range it came from. The normalised text is turned into
 * full-text index tokens, either overlapping pairs of code points per whitespace-separated run or
 * the distinct single code points, with separators remapped to private-use characters. Typed
 * queries are normalised the same way and split into unique words, from which pair and
 * single-character AND expressions are built. The mapped form lets matches found in normalised
 * text be located and marked in the original for snippets.
 */
#include "core/archivetext.h"

#include <algorithm>
#include <vector>

namespace archivetext {

namespace {

// A high surrogate followed by a low one is read as one code point of two units; a lone surrogate
// is returned as itself with one unit.
char32_t codePointAt(QStringView s, qsizetype i, int *units)
{
    const QChar c = s[i];
    if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
        *units = 2;
        return QChar::surrogateToUcs4(c, s[i + 1]);
    }
    *units = 1;
    return c.unicode();
}

void appendCodePoint(QString &out, char32_t cp)
{
    if (QChar::requiresSurrogates(cp)) {
        out += QChar(QChar::highSurrogate(cp));
        out += QChar(QChar::lowSurrogate(cp));
    } else {
        out += QChar(char16_t(cp));
    }
}

// Marks that belong to the character before them: combining marks and the
// half-width voiced sound marks (ｶﾞ is two characters that NFKC makes one).
bool joinsPrevious(char32_t c)
{
    if (c == 0xFF9E || c == 0xFF9F || c == 0x3099 || c == 0x309A)
        return true;
    const auto category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
        || category == QChar::Mark_Enclosing;
}

// Characters NFKC leaves alone (the bulk of Japanese text), so the common
// case skips the toolkit's normaliser.
bool nfkcStable(char32_t c)
{
    return c < 0x80 || (c >= 0x3041 && c <= 0x3096) || (c >= 0x30A1 && c <= 0x30FA) || c == 0x30FC
        || (c >= 0x4E00 && c <= 0x9FFF) || c == 0x3001 || c == 0x3002;
}

template <typename Emit>
void normaliseEach(QStringView text, Emit &&put)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Each step takes one code point plus every mark that joins it, so a base and its marks are
    // normalised together and everything they produce is reported with the same source range [i,
    // j).
    while (i < n) {
        int units = 0;
        const char32_t first = codePointAt(text, i, &units);
        qsizetype j = i + units;
        while (j < n) {
            int more = 0;
            const char32_t next = codePointAt(text, j, &more);
            if (!joinsPrevious(next))
                break;
            j += more;
        }
        // A lone stable code point is only case-folded; anything else goes through NFKC first. For
        // example the two units of ｶﾞ normalise to one code point, reported with the range 0 to 2.
        if (j == i + units && nfkcStable(first)) {
            put(QChar::toCaseFolded(first), i, j);
        } else {
            const QString segment = text.mid(i, j - i).toString().normalized(QString::NormalizationForm_KC);
            for (qsizetype k = 0; k < segment.size();) {
                int u = 0;
                const char32_t cp = codePointAt(segment, k, &u);
                put(QChar::toCaseFolded(cp), i, j);
                k += u;
            }
        }
        i = j;
    }
}

bool isSpace(char32_t c) { return QChar::isSpace(c); }

// Separators of the full-text tokenizer become private-use characters (which
// it keeps as token characters): one per character, so nothing merges.
char32_t tokenChar(char32_t c)
{
    if (c < 0x80) {
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            return c;
    } else if (QChar::isLetterOrNumber(c)) {
        return c;
    }
    // BMP code points are offset into plane 15; higher ones keep only their low 16 bits, offset
    // into plane 16. For example '-' becomes 0xF002D.
    return c < 0x10000 ? 0xF0000 + c : 0x100000 + (c & 0xFFFF);
}

// Code points of the normalised text as token characters, runs split at white space.
template <typename Run>
void forEachRun(QStringView normalised, Run &&run)
{
    std::vector<char32_t> current;
    for (qsizetype i = 0; i < normalised.size();) {
        int units = 0;
        const char32_t cp = codePointAt(normalised, i, &units);
        i += units;
        if (isSpace(cp)) {
            if (!current.empty())
                run(current);
            current.clear();
        } else {
            current.push_back(tokenChar(cp));
        }
    }
    if (!current.empty())
        run(current);
}

// Writes each adjacent pair of the run as one token, with no space right after an opening quote;
// with withEnd the run's last code point follows alone. For example abc gives "ab bc c" with the
// end and "ab bc" without; a one-code-point run gives only its end token.
void appendPairs(QString &out, const std::vector<char32_t> &run, bool withEnd)
{
    for (size_t k = 0; k + 1 < run.size(); ++k) {
        if (!out.isEmpty() && out.back() != QLatin1Char('"'))
            out += QLatin1Char(' ');
        appendCodePoint(out, run[k]);
        appendCodePoint(out, run[k + 1]);
    }
    if (withEnd) {
        if (!out.isEmpty())
            out += QLatin1Char(' ');
        appendCodePoint(out, run.back());
    }
}

qsizetype codePointCount(QStringView s)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < s.size(); ++count) {
        int units = 0;
        codePointAt(s, i, &units);
        i += units;
    }
    return count;
}

} // namespace

QString normalise(QStringView text)
{
    QString out;
    out.reserve(text.size());
    normaliseEach(text, [&](char32_t cp, qsizetype, qsizetype) { appendCodePoint(out, cp); });
    return out;
}

Normalised normaliseMapped(QStringView text)
{
    Normalised n;
    n.text.reserve(text.size());
    normaliseEach(text, [&](char32_t cp, qsizetype from, qsizetype to) {
        const qsizetype before = n.text.size();
        appendCodePoint(n.text, cp);
        // Both halves of a surrogate pair get the segment's range too, so from and to always have
        // one entry per unit of text and any position in it can be looked up.
        for (qsizetype k = before; k < n.text.size(); ++k) {
            n.from.append(int(from));
            n.to.append(int(to));
        }
    });
    return n;
}

QString pairTokens(QStringView normalised)
{
    QString out;
    out.reserve(normalised.size() * 3);
    // For example "ab c" gives "ab b c": the pair and end of the first run, then the lone end of
    // the second.
    forEachRun(normalised, [&](const std::vector<char32_t> &run) { appendPairs(out, run, true); });
    return out;
}

QString charTokens(QStringView normalised)
{
    std::vector<char32_t> all;
    forEachRun(normalised, [&](const std::vector<char32_t> &run) { all.insert(all.end(), run.begin(), run.end()); });
    // Every token character of the text, once each, in code point order, separated by spaces.
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    QString out;
    for (char32_t cp : all) {
        if (!out.isEmpty())
            out += QLatin1Char(' ');
        appendCodePoint(out, cp);
    }
    return out;
}

Query parseQuery(const QString &typed)
{
    Query q;
    QStringView text = QStringView(typed).trimmed();
    // The cut happens before normalisation and is one unit shorter when it would split a surrogate
    // pair.
    if (text.size() > maxQueryLength) {
        qsizetype cut = maxQueryLength;
        if (text[cut - 1].isHighSurrogate())
            --cut;
        text = text.first(cut);
        q.truncated = true;
    }
    const QString normalised = normalise(text);
    QString word;
    // Words are the whitespace-separated pieces of the normalised query, kept once each in
    // first-seen order; for example "Ab ab c" gives ab and c.
    auto flush = [&] {
        if (!word.isEmpty() && !q.words.contains(word))
            q.words.append(word);
        word.clear();
    };
    for (qsizetype i = 0; i < normalised.size();) {
        int units = 0;
        const char32_t cp = codePointAt(normalised, i, &units);
        if (isSpace(cp))
            flush();
        else
            word += normalised.mid(i, units);
        i += units;
    }
    flush();
    return q;
}

QString pairExpression(const QStringList &words)
{
    QString out;
    for (const QString &w : words) {
        // Only words of two or more code points become quoted phrases of their pairs joined by
        // AND; single-code-point words are handled by charExpression.
        if (codePointCount(w) < 2)
            continue;
        if (!out.isEmpty())
            out += QStringLiteral(" AND ");
        out += QLatin1Char('"');
        // One word is one run: its pairs, without the run's end token.
        forEachRun(w, [&](const std::vector<char32_t> &run) { appendPairs(out, run, false); });
        out += QLatin1Char('"');
    }
    return out;
}

QString charExpression(const QStringList &words)
{
    QString out;
    for (const QString &w : words) {
        // Only single-code-point words, each as a quoted token character, joined by AND.
        if (codePointCount(w) != 1)
            continue;
        int units = 0;
        const char32_t cp = codePointAt(w, 0, &units);
        if (!out.isEmpty())
            out += QStringLiteral(" AND ");
        out += QLatin1Char('"');
        appendCodePoint(out, tokenChar(cp));
        out += QLatin1Char('"');
    }
    return out;
}

bool containsAll(QStringView normalised, const QStringList &words)
{
    // A plain substring test, so both the text and the words must already be normalised.
    for (const QString &w : words)
        if (!normalised.contains(w))
            return false;
    return true;
}

QList<std::pair<int, int>> findMatches(QStringView original, const QStringList &words)
{
    QList<std::pair<int, int>> ranges;
    if (words.isEmpty() || original.isEmpty())
        return ranges;
    const Normalised n = normaliseMapped(original);
    for (const QString &w : words) {
        if (w.isEmpty())
            continue;
        // Each occurrence is mapped back through the first unit's start and the last unit's end;
        // the search resumes after the hit, so one word's occurrences never overlap.
        for (qsizetype at = n.text.indexOf(w); at >= 0; at = n.text.indexOf(w, at + w.size()))
            ranges.append({n.from[at], n.to[at + w.size() - 1]});
    }
    // Ranges that overlap or touch are merged after sorting, for example 0 to 3 and 3 to 5 become
    // 0 to 5.
    std::sort(ranges.begin(), ranges.end());
    QList<std::pair<int, int>> merged;
    for (const auto &r : ranges) {
        if (!merged.isEmpty() && r.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, r.second);
        else
            merged.append(r);
    }
    return merged;
}

Snippet snippet(QStringView original, const QStringList &words, int before, int length)
{
    Snippet s;
    const QList<std::pair<int, int>> matches = findMatches(original, words);
    const int size = int(original.size());
    // The window starts `before` units ahead of the first match, or at 0 without one, and spans at
    // least `length` units, stretched to the first match's end; both ends move outward off the
    // middle of a surrogate pair.
    int start = matches.isEmpty() ? 0 : std::max(0, matches.front().first - before);
    if (start > 0 && original[start].isLowSurrogate())
        --start;
    int end = std::min(size, std::max(start + length, matches.isEmpty() ? 0 : matches.front().second));
    if (end < size && end > 0 && original[end - 1].isHighSurrogate())
        ++end;
    const QString lead = start > 0 ? QStringLiteral("…") : QString();
    s.text = lead;
    for (int i = start; i < end; ++i) {
        const QChar c = original[i];
        // Line breaks and tabs become single spaces, so every unit in the window keeps its offset.
        s.text += (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t')) ? QLatin1Char(' ') : c;
    }
    if (end < size)
        s.text += QStringLiteral("…");
    // Marks are shifted into s.text coordinates and clipped to the window; for example start 10
    // with the one-unit lead gives shift -9, so a match from 12 to 15 is marked from 3 to 6.
    const int shift = int(lead.size()) - start;
    for (const auto &m : matches) {
        const int from = std::max(m.first, start);
        const int to = std::min(m.second, end);
        if (from < to)
            s.marks.append({from + shift, to + shift});
    }
    return s;
}

} // namespace archivetext
