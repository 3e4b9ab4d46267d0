/*
 * Generates the demo board's text from a seed: the Rng, a splitmix-style counter generator, makes
 * every choice, and the text functions draw titles, opening posts, comments, replies, poster names
 * and link previews from fixed phrase lists. Each function draws from the caller's Rng in a fixed
 * order, so the same seed and the same calls give the same text on every platform. Adding,
 * removing or reordering a draw, or editing a list, changes everything generated after it. The
 * lists are function-local statics, built once from UTF-8 literals.
 */
#include "phrases.h"

namespace phrases {

// The state moves by a fixed odd step on each call and the output is a mix of the new state, so
// the sequence depends only on the seed and on how many calls came before.
quint64 Rng::next()
{
    // splitmix64
    quint64 z = (_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

int Rng::range(int lo, int hi)
{
    // An empty or reversed range returns lo without drawing, so range(3, 3) uses up no value;
    // otherwise range(2, 4) is 2 + next() % 3, which gives 2 to 4.
    if (hi <= lo)
        return lo;
    return lo + int(next() % quint64(hi - lo + 1));
}

// Shifting out 11 bits leaves 53, and dividing by 2^53 puts the result in [0, 1), so chance(p) is
// true with probability p.
double Rng::real() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }

// Seeds a fresh Rng from both inputs and returns its first output: the same pair always gives the
// same value, and no caller's Rng is advanced.
quint64 mix(quint64 a, quint64 b)
{
    Rng r(a * 0x100000001B3ull ^ (b + 0x9E3779B97F4A7C15ull));
    return r.next();
}

namespace {

QStringList list(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *s : items)
        out << QString::fromUtf8(s);
    return out;
}

const QStringList &subjects()
{
    static const QStringList l = list({
        "猫", "うちの猫", "保護猫", "犬", "柴犬", "コンビニスイーツ", "節約", "在宅勤務", "満員電車",
        "朝ドラ", "推し活", "韓国ドラマ", "ふるさと納税", "電気代", "ユニクロ", "無印良品", "100均",
        "ダイエット", "筋トレ", "ランニング", "一人暮らし", "実家", "義実家", "ママ友", "職場の人間関係",
        "転職", "副業", "新NISA", "婚活", "結婚式", "子育て", "小学校のPTA", "お弁当", "作り置き",
        "パン作り", "カフェ巡り", "ラーメン", "回転寿司", "コストコ", "業務スーパー", "冷凍食品",
        "スマホ", "iPhone", "家電", "ロボット掃除機", "観葉植物", "ベランダ菜園", "キャンプ",
        "温泉旅行", "京都旅行", "北海道", "沖縄", "新幹線", "飛行機", "花粉症", "寝不足", "歯医者",
        "美容院", "白髪", "スキンケア", "メイク", "古着", "断捨離", "引っ越し", "賃貸", "マイホーム",
        "ゲーム", "漫画", "アニメ映画", "読書", "ドラマの最終回", "紅白", "年末年始", "クリスマス",
        "お正月休み", "梅雨", "猛暑", "雪", "地震への備え", "防災グッズ", "猫カフェ", "猫の爪切り",
    });
    return l;
}

const QStringList &titleTemplates()
{
    static const QStringList l = list({
        "%1について語ろう", "%1が好きな人集まれ", "%1の話しよう", "%1でやらかしたこと",
        "【雑談】%1", "%1、みんなどうしてる？", "%1にハマってる人", "%1のおすすめ教えて",
        "最近の%1どう思う？", "%1がしんどい", "%1で幸せを感じた瞬間", "%1あるある",
        "【悲報】%1が高すぎる", "【朗報】%1が最高だった", "%1のここが苦手", "%1について本音で",
        "%1って必要？", "%1 初心者だけど質問させて", "%1で得したこと", "%1 part2",
    });
    return l;
}

const QStringList &sentences()
{
    static const QStringList l = list({
        "わかる", "それな", "ほんとそれ", "めっちゃわかる", "いや、それはないわ",
        "うちもそうだよ", "最近ずっとこれ考えてた", "正直どっちでもいいかな", "これは賛否両論ありそう",
        "昨日まさに同じことがあった", "笑った", "草", "なんか泣けてきた", "気持ちはすごくわかる",
        "それって人によるんじゃない？", "うちの近所だけかもしれないけど", "私は逆に好きだよ",
        "結局は慣れだと思う", "一回やってみたらいいよ", "無理しないでね", "ほどほどが一番",
        "そういう時期あるよね", "同じ人いて安心した", "こういうトピ待ってた", "トピ主さんに同意",
        "値上げがつらすぎる", "去年より明らかに高くなってる", "週末だけでもゆっくりしたい",
        "朝起きるのが本当につらい", "子どもが寝たあとにこっそり見てる", "仕事帰りにちょっと寄るのが楽しみ",
        "結局コスパが一番大事", "見た目より中身だよね", "初めて知った", "勉強になります",
        "それ公式が言ってたよ", "ネットで見たけど本当かな", "一度きりの人生だし好きにしたらいい",
        "毎日続けるのが大変なんだよね", "三日坊主になりがち", "ついつい買っちゃう",
        "もう少し安かったら買うのに", "店員さんが優しかった", "家族には内緒にしてる",
        "夫は全然わかってくれない", "友達に話したらドン引きされた", "意外と平気だった",
        "思ってたのと違った", "こればっかりは運だと思う", "今年一番の発見かもしれない",
        "気づいたら夜中の三時だった", "雨の日は特にだるい", "ちょっと落ち込んでる",
        "今日はいいことがあった", "明日から頑張る", "みんな偉いなあ", "参考にします！",
    });
    return l;
}

const QStringList &longLines()
{
    static const QStringList l = list({
        "うちの場合は最初は全然うまくいかなくて、何度もやり直してやっと今の形に落ち着いた感じ。",
        "周りに相談できる人がいないから、ここで聞いてもらえるだけでありがたいです。",
        "昔はもっと気楽にできてた気がするけど、年齢のせいか最近はすぐ疲れちゃう。",
        "ネットの口コミを信じて買ったら大失敗した経験があるので、今は実物を見てから決めてる。",
        "職場の先輩に勧められて始めたんだけど、思った以上に奥が深くて毎日楽しい。",
        "正直に言うと最初は半信半疑だった。でも一か月続けたら明らかに変わったよ。",
        "同じ悩みを持ってる人がこんなにいるなんて知らなかった。なんだか少し気が楽になった。",
        "これ言うと叩かれそうだけど、私はそこまで気にしなくてもいいと思ってる。",
        "休みの日にまとめてやるようにしたら、平日がかなり楽になった。おすすめ。",
        "子どもの頃に祖母がよくやってくれたのを思い出して、真似してみたら意外と簡単だった。",
    });
    return l;
}

const QStringList &replies()
{
    static const QStringList l = list({
        "それはさすがに言い過ぎでは", "自分もまったく同じ", "横だけどそれ違うと思う", "詳しく",
        "ソースは？", "わかりみが深い", "ほんとにそれ", "いやいや笑", "それな、ほんとそれ",
        "同意しかない", "優しい世界", "その発想はなかった", "ありがとう、参考になる",
        "ちょっと落ち着こう", "それは旦那さんが悪い", "うちも同じこと言われた", "ナイス",
        "これは名言", "分かる人いて嬉しい", "何の話？", "どういうこと？", "さすがにないわー",
    });
    return l;
}

const QStringList &names()
{
    static const QStringList l = list({"名無しさん", "主", "通りすがり", "ねこ好き", "はるか", "アラフォー"});
    return l;
}

const QStringList &sites()
{
    static const QStringList l = list({"news.example.jp", "www.example.com", "blog.example.net",
                                       "shop.example.jp", "video.example.com"});
    return l;
}

const QStringList &linkTitles()
{
    static const QStringList l = list({
        "【速報】来月から一部商品が値上げへ", "専門家に聞いた、冬を快適に過ごすコツ",
        "話題の新商品を実際に試してみた", "人気店の行列、その理由とは", "今年のトレンドまとめ",
        "知らないと損する節約術10選", "猫が喜ぶ部屋づくりのポイント", "週末に行きたい日帰り温泉",
    });
    return l;
}

} // namespace

// Draws a template, then a chance, then one subject, in that order: about one title in five gets a
// cat word, on top of the cat words already in subjects().
QString topicTitle(Rng &rng)
{
    // Cats are the board's favourite subject: searches for them span pages.
    static const QStringList cats = list({"猫", "うちの猫", "保護猫", "子猫", "猫カフェ", "猫の爪切り"});
    const QString &template_ = rng.pick(titleTemplates());
    return template_.arg(rng.chance(0.2) ? rng.pick(cats) : rng.pick(subjects()));
}

QString openingPost(Rng &rng, const QString &title)
{
    QStringList lines;
    lines << QStringLiteral("%1について、みんなの意見が聞きたいです。").arg(title);
    // After the fixed first line that quotes the title come 0 to 3 long lines, then, half the
    // time, a closing line.
    const int extra = rng.range(0, 3);
    for (int i = 0; i < extra; ++i)
        lines << rng.pick(longLines());
    if (rng.chance(0.5))
        lines << QStringLiteral("気軽にコメントしてください！");
    return lines.join(QLatin1Char('\n'));
}

QString commentText(Rng &rng)
{
    // One draw picks the shape: below 0.45 a single sentence, below 0.85 two to four lines,
    // otherwise six to eighteen lines; for example, shape 0.9 with a count of 10 makes a ten-line
    // comment.
    const double shape = rng.real();
    if (shape < 0.45) // one short line
        return rng.pick(sentences());
    QStringList lines;
    int count = shape < 0.85 ? rng.range(2, 4) : rng.range(6, 18);
    for (int i = 0; i < count; ++i) {
        if (rng.chance(0.35))
            lines << rng.pick(longLines());
        else
            lines << rng.pick(sentences()) + (rng.chance(0.3) ? QStringLiteral("。") : QString());
        // Breaks come only when count is above 6, so only in the long shape, and each follows a
        // text line, so two breaks never meet.
        if (count > 6 && rng.chance(0.15))
            lines << QString(); // paragraph break
    }
    // A break drawn after the final line would leave the text ending in a blank line, so trailing
    // empties are trimmed.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines.join(QLatin1Char('\n'));
}

QString replyText(Rng &rng)
{
    // Six replies in ten are a short reply phrase; the rest are a full comment drawn from the same
    // Rng.
    if (rng.chance(0.6))
        return rng.pick(replies());
    return commentText(rng);
}

QString posterName(Rng &rng)
{
    if (rng.chance(0.94))
        return QStringLiteral("匿名");
    return rng.pick(names());
}

LinkPreviewText linkPreview(Rng &rng, quint64 id)
{
    LinkPreviewText p;
    const QString &site = rng.pick(sites());
    // The article number is the id modulo 100000000, so id 1234567890 gives /articles/34567890.
    p.url = QStringLiteral("https://%1/articles/%2").arg(site).arg(id % 100000000);
    p.title = rng.pick(linkTitles());
    // About three previews in ten keep an empty description, which the struct treats as none.
    if (rng.chance(0.7))
        p.description = QStringLiteral("%1の記事です。続きはリンク先で。").arg(site);
    return p;
}

} // namespace phrases
