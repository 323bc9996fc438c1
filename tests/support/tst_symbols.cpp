/*
 * Qt Test suite for Symbols, the table of named SVG glyphs. It checks that the table is well
 * formed and that every entry renders. It checks tinting, sizes and device pixel ratios, rejection
 * of unusable sizes, caching, the questionmark fallback for unknown names, painting onto a
 * painter, and icons. Rendered pixmaps are converted to ARGB32 and measured with small helpers, so
 * results can be compared pixel by pixel regardless of format. A small C++ tokenizer and scanner
 * collect symbol-like string literals from every source under src, so that a name missing from the
 * table fails here with its file:line sites.
 */
#include "harness/TestEnvironment.h"
#include "support/Symbols.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>

#include <cmath>
#include <limits>

namespace {

// Where a name was found, for failure messages.
using NameSites = QMap<QString, QStringList>;

// One lexical unit: a string token holds the literal's decoded contents without quotes, and line
// is the line on which the token starts.
struct Token {
    enum Kind { Word, String, Punct } kind;
    QString text;
    int line;
};

// Splits C++ source into words, string literals and punctuation; comments and
// character literals are dropped. Good enough for our own sources.
QList<Token> tokenize(const QString& source) {
    QList<Token> tokens;
    int line = 1;
    const int n = source.size();
    int i = 0;
    // Lookahead past the end yields a null QChar, which matches no punctuation, so checks like
    // at(i + 1) never index out of range.
    auto at = [&](int k) { return k < n ? source.at(k) : QChar(); };
    while (i < n) {
        const QChar c = source.at(i);
        // Newline is tested before isSpace because it is also whitespace; the other order would
        // never count lines.
        if (c == u'\n') {
            ++line;
            ++i;
        } else if (c.isSpace()) {
            ++i;
        } else if (c == u'/' && at(i + 1) == u'/') {
            // Stops on the newline without consuming it, so the newline branch above still counts
            // the line.
            while (i < n && source.at(i) != u'\n')
                ++i;
        } else if (c == u'/' && at(i + 1) == u'*') {
            i += 2;
            while (i < n && !(source.at(i) == u'*' && at(i + 1) == u'/')) {
                if (source.at(i) == u'\n')
                    ++line;
                ++i;
            }
            i += 2;
        } else if (c == u'\'') {
            // A backslash skips the escaped character as well, so a literal such as a
            // backslash-quote does not end the skip early; the contents are discarded.
            ++i;
            while (i < n && source.at(i) != u'\'')
                i += source.at(i) == u'\\' ? 2 : 1;
            ++i;
        } else if (c == u'"') {
            // A raw string is recognised when an R sits directly before the quote and was already
            // read as a word token; that word is the prefix and is removed below.
            const bool raw = i > 0 && source.at(i - 1) == u'R' && !tokens.isEmpty() &&
                             tokens.last().kind == Token::Word;
            const int startLine = line;
            QString text;
            if (raw) {
                // The delimiter is the text between the quote and "("; for R"x(say "not.this")x"
                // the closer is )x" and the text is say "not.this", so inner quotes do not end it.
                // With no "(" the closer becomes )" and the rest of the source is taken.
                const int open = source.indexOf(u'(', i);
                const QString close = u')' + source.mid(i + 1, open < 0 ? 0 : open - i - 1) + u'"';
                const int end = open < 0 ? -1 : source.indexOf(close, open);
                text = end < 0 ? source.mid(i + 1) : source.mid(open + 1, end - open - 1);
                line += text.count(u'\n');
                i = end < 0 ? n : end + close.size();
                tokens.removeLast();
            } else {
                // Ordinary string: an escape keeps only the character after the backslash,
                // uninterpreted, so "a\"b.c" decodes to a"b.c. An unterminated literal runs to the
                // end of the source.
                ++i;
                while (i < n && source.at(i) != u'"') {
                    if (source.at(i) == u'\\') {
                        text += at(i + 1);
                        i += 2;
                    } else {
                        text += source.at(i++);
                    }
                }
                ++i;
            }
            // Recorded at startLine, so a multi-line raw string reports the line it opened on.
            tokens.append({Token::String, text, startLine});
        } else if (c.isLetterOrNumber() || c == u'_') {
            const int start = i;
            while (i < n && (source.at(i).isLetterOrNumber() || source.at(i) == u'_'))
                ++i;
            tokens.append({Token::Word, source.mid(start, i - start), line});
        } else {
            // Every other character is a single-character token, so "::" arrives as two ":"
            // tokens; the Symbols call check below relies on that.
            tokens.append({Token::Punct, QString(c), line});
            ++i;
        }
    }
    return tokens;
}

// Dotted lower-case literals that are not symbol names: reverse-DNS
// identifiers, file names and host names.
bool isExcluded(const QString& literal) {
    // Examples: "org.freedesktop.login1" fails on the prefix; "settings.json" and
    // "query1.finance.yahoo.com" fail on their suffixes.
    static const QStringList prefixes = {QStringLiteral("com."), QStringLiteral("org.")};
    static const QStringList suffixes = {QStringLiteral(".json"), QStringLiteral(".desktop"),
                                         QStringLiteral(".lock"), QStringLiteral(".com"),
                                         QStringLiteral(".app"),  QStringLiteral(".ics")};
    for (const QString& p : prefixes) {
        if (literal.startsWith(p))
            return true;
    }
    for (const QString& s : suffixes) {
        if (literal.endsWith(s))
            return true;
    }
    return false;
}

// The symbol names a source file uses: dotted lower-case literals, and the
// literal naming the symbol in any Symbols:: call.
void collectSymbolNames(const QString& source, const QString& file, NameSites& sites) {
    // A lower-case first segment and at least one dotted segment are required: "music.note"
    // matches, "1.0.6", "Has.Caps" and the undotted "gear" do not. Undotted names are found only
    // through a Symbols call.
    static const QRegularExpression dotted(QStringLiteral("^[a-z][a-z0-9]*(\\.[a-z0-9]+)+$"));
    auto looksLikeSymbol = [](const QString& text) {
        return dotted.match(text).hasMatch() && !isExcluded(text);
    };
    const QList<Token> tokens = tokenize(source);
    auto note = [&](const Token& t) {
        // Each occurrence appends "file:line", so a name used many times keeps every site for the
        // failure message.
        sites[t.text].append(QStringLiteral("%1:%2").arg(file).arg(t.line));
    };
    for (int i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens.at(i);
        // Every string literal is tested, whatever its context.
        if (t.kind == Token::String && looksLikeSymbol(t.text))
            note(t);
        // Matches Symbols, ":", ":", a method word and "("; the i + 4 bound keeps the four
        // lookahead reads in range.
        const bool symbolsCall =
            t.kind == Token::Word && t.text == u"Symbols" && i + 4 < tokens.size() &&
            tokens.at(i + 1).text == u":" && tokens.at(i + 2).text == u":" &&
            tokens.at(i + 3).kind == Token::Word && tokens.at(i + 4).text == u"(";
        if (!symbolsCall)
            continue;
        // paint(painter, rect, name, tint) names the symbol third, the others first.
        const int nameArgument = tokens.at(i + 3).text == u"paint" ? 2 : 0;
        // depth counts brackets nested inside the call. A closing bracket at depth 0 is the call's
        // own ")" and ends the scan. Only commas at depth 0 move to the next argument, so
        // QStringLiteral("Play") still counts as argument 0, while QColor("red") falls in argument
        // 2.
        int depth = 0;
        int argument = 0;
        for (int k = i + 5; k < tokens.size(); ++k) {
            const Token& a = tokens.at(k);
            if (a.kind == Token::Punct && QStringLiteral("([{").contains(a.text)) {
                ++depth;
            } else if (a.kind == Token::Punct && QStringLiteral(")]}").contains(a.text)) {
                if (depth-- == 0)
                    break;
            } else if (a.kind == Token::Punct && a.text == u"," && depth == 0) {
                ++argument;
            } else if (a.kind == Token::String && argument == nameArgument &&
                       !looksLikeSymbol(a.text)) {
                // The outer loop does not skip past the arguments, so dotted literals here were
                // already recorded there; only undotted names such as "Play" or "gear" are added,
                // which avoids noting a site twice.
                note(a); // the others were noted above
            }
        }
    }
}

// Union of all pixels with nonzero alpha; an entirely transparent image gives a null QRect.
QRect opaqueBounds(const QImage& image) {
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

// Highest alpha over all pixels, 0 for a transparent or empty image.
int maxAlpha(const QImage& image) {
    int best = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            best = std::max(best, qAlpha(image.pixel(x, y)));
    }
    return best;
}

QImage argb(const QPixmap& pixmap) {
    // Non-premultiplied ARGB32 lets qRed and friends return the straight colour and makes QImage
    // equality independent of the pixmap's native format.
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

// Each slot ending in _data supplies rows to the test slot of the same name, which reads them with
// QFETCH.
class SymbolsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tableNamesAreUniqueAndWellFormed();
    void everySymbolRenders_data();
    void everySymbolRenders();
    void tintReplacesColourAndKeepsCoverage_data();
    void tintReplacesColourAndKeepsCoverage();
    void sizeAndRatioAreRespected_data();
    void sizeAndRatioAreRespected();
    void unusableSizesAndRatios_data();
    void unusableSizesAndRatios();
    void renderingsAreCached();
    void unknownNameDrawsQuestionmarkAndLogsOnce();
    void paintFillsRectAtDevicePixelRatio();
    void iconRendersAtRequestedSize();
    void scannerFindsSymbolNames_data();
    void scannerFindsSymbolNames();
    void sourcesUseOnlyKnownSymbols();
};

void SymbolsTest::tableNamesAreUniqueAndWellFormed() {
    // Unlike the scanner's pattern, the dotted part is optional here, so plain names like "circle"
    // pass. The questionmark entry must exist because unknown names are drawn with it.
    static const QRegularExpression form(QStringLiteral("^[a-z][a-z0-9]*(\\.[a-z0-9]+)*$"));
    const QStringList names = Symbols::knownNames();
    QSet<QString> seen;
    for (const QString& name : names) {
        QVERIFY2(form.match(name).hasMatch(), qPrintable(name));
        QVERIFY2(!seen.contains(name), qPrintable(QStringLiteral("twice: ") + name));
        seen.insert(name);
        QVERIFY(Symbols::contains(name));
    }
    QVERIFY(Symbols::contains(QStringLiteral("questionmark")));
}

void SymbolsTest::everySymbolRenders_data() {
    QTest::addColumn<QString>("name");
    for (const QString& name : Symbols::knownNames())
        QTest::newRow(qPrintable(name)) << name;
}

void SymbolsTest::everySymbolRenders() {
    QFETCH(QString, name);
    // Any warning emitted while rendering this row, for example from the SVG parser, fails the
    // row.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    const QString path = Symbols::svgPath(name);
    QVERIFY2(QFileInfo(path).isFile(), qPrintable(path));
    const QPixmap pixmap = Symbols::pixmap(name, QSize(24, 24), Qt::white);
    QCOMPARE(pixmap.size(), QSize(24, 24));
    // At least one pixel must be half opaque or more, so a glyph drawn only as faint antialiasing
    // does not pass.
    QVERIFY2(maxAlpha(argb(pixmap)) >= 128, "nothing visible drawn");
}

void SymbolsTest::tintReplacesColourAndKeepsCoverage_data() {
    QTest::addColumn<QColor>("tint");
    QTest::newRow("opaque") << QColor(200, 40, 10);
    QTest::newRow("translucent") << QColor(10, 120, 250, 128);
    QTest::newRow("white") << QColor(Qt::white);
}

void SymbolsTest::tintReplacesColourAndKeepsCoverage() {
    QFETCH(QColor, tint);
    const QString name = QStringLiteral("music.note");
    const QImage image = argb(Symbols::pixmap(name, QSize(32, 32), tint));
    // The glyph's coverage straight from its file (square viewBox, so no offset).
    QImage reference(32, 32, QImage::Format_ARGB32_Premultiplied);
    reference.fill(Qt::transparent);
    {
        QSvgRenderer renderer(Symbols::svgPath(name));
        QPainter painter(&reference);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        renderer.render(&painter, QRectF(0, 0, 32, 32));
    }
    int fullyCovered = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const int coverage = qAlpha(reference.pixel(x, y));
            // Alpha is the glyph's coverage scaled by the tint's own alpha.
            QVERIFY(std::abs(qAlpha(p) - coverage * tint.alpha() / 255) <= 1);
            // Colour is checked only on pixels with alpha 64 or more, where premultiplication has
            // not rounded the colour channels away.
            if (qAlpha(p) < 64)
                continue;
            QVERIFY2(std::abs(qRed(p) - tint.red()) <= 4 &&
                         std::abs(qGreen(p) - tint.green()) <= 4 &&
                         std::abs(qBlue(p) - tint.blue()) <= 4,
                     qPrintable(QStringLiteral("pixel %1,%2 is %3")
                                    .arg(x)
                                    .arg(y)
                                    .arg(p, 8, 16, QLatin1Char('0'))));
            if (coverage == 255)
                ++fullyCovered;
        }
    }
    // Requires a solid interior in the glyph, so the colour checks above did not pass on an almost
    // empty image.
    QVERIFY(fullyCovered > 20);
}

void SymbolsTest::sizeAndRatioAreRespected_data() {
    QTest::addColumn<QSize>("logical");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QSize>("pixels");
    QTest::addColumn<QRect>("glyph"); // where the round glyph must land, in pixels
    QTest::newRow("square 1x") << QSize(16, 16) << 1.0 << QSize(16, 16) << QRect(0, 0, 16, 16);
    QTest::newRow("wide 2x") << QSize(20, 10) << 2.0 << QSize(40, 20) << QRect(10, 0, 20, 20);
    // Pixels are logical size times ratio. Wide 2x: 40x20, and the circle fits the 20 height,
    // centred at x = (40 - 20) / 2 = 10. Tall 1.5x: 15x30, fitted to width 15 at y = (30 - 15) / 2
    // = 7.5, written as 8 and within the 1-pixel tolerance.
    QTest::newRow("tall 1.5x") << QSize(10, 20) << 1.5 << QSize(15, 30) << QRect(0, 8, 15, 15);
}

void SymbolsTest::sizeAndRatioAreRespected() {
    QFETCH(QSize, logical);
    QFETCH(qreal, ratio);
    QFETCH(QSize, pixels);
    QFETCH(QRect, glyph);
    const QPixmap pixmap = Symbols::pixmap(QStringLiteral("circle"), logical, Qt::white, ratio);
    QCOMPARE(pixmap.size(), pixels);
    // The ratio is kept on the pixmap, so its device-independent size equals the requested logical
    // size.
    QCOMPARE(pixmap.devicePixelRatio(), ratio);
    QCOMPARE(pixmap.deviceIndependentSize(), QSizeF(logical));
    // The circle fills its square viewBox: fitted without stretching, centred.
    const QRect bounds = opaqueBounds(argb(pixmap));
    // Each edge may be off by one pixel to allow for antialiasing.
    QVERIFY2(std::abs(bounds.left() - glyph.left()) <= 1 &&
                 std::abs(bounds.right() - glyph.right()) <= 1 &&
                 std::abs(bounds.top() - glyph.top()) <= 1 &&
                 std::abs(bounds.bottom() - glyph.bottom()) <= 1,
             qPrintable(QStringLiteral("glyph at %1,%2 %3x%4")
                            .arg(bounds.x())
                            .arg(bounds.y())
                            .arg(bounds.width())
                            .arg(bounds.height())));
}

void SymbolsTest::unusableSizesAndRatios_data() {
    QTest::addColumn<QSize>("logical");
    QTest::addColumn<qreal>("ratio");
    // Non-positive, invalid or oversized pixel sizes must give a null pixmap; for example 1x1 at
    // ratio 0.1 is 0.1 pixels. Non-finite, zero or negative ratios must fall back to 1, giving
    // 16x16 at ratio 1.0.
    QTest::addColumn<QSize>("pixels"); // empty: no pixmap
    const qreal nan = std::numeric_limits<qreal>::quiet_NaN();
    const qreal inf = std::numeric_limits<qreal>::infinity();
    QTest::newRow("zero width") << QSize(0, 16) << 1.0 << QSize();
    QTest::newRow("negative") << QSize(-4, -4) << 1.0 << QSize();
    QTest::newRow("invalid size") << QSize() << 1.0 << QSize();
    QTest::newRow("huge size") << QSize(100000, 100000) << 1.0 << QSize();
    QTest::newRow("huge ratio") << QSize(16, 16) << 1e300 << QSize();
    QTest::newRow("shrinks to nothing") << QSize(1, 1) << 0.1 << QSize();
    QTest::newRow("nan ratio") << QSize(16, 16) << nan << QSize(16, 16);
    QTest::newRow("infinite ratio") << QSize(16, 16) << inf << QSize(16, 16);
    QTest::newRow("zero ratio") << QSize(16, 16) << 0.0 << QSize(16, 16);
    QTest::newRow("negative ratio") << QSize(16, 16) << -2.0 << QSize(16, 16);
}

void SymbolsTest::unusableSizesAndRatios() {
    QFETCH(QSize, logical);
    QFETCH(qreal, ratio);
    QFETCH(QSize, pixels);
    const QPixmap pixmap = Symbols::pixmap(QStringLiteral("gear"), logical, Qt::white, ratio);
    if (pixels.isEmpty()) {
        QVERIFY(pixmap.isNull());
    } else {
        QCOMPARE(pixmap.size(), pixels);
        QCOMPARE(pixmap.devicePixelRatio(), 1.0);
    }
}

void SymbolsTest::renderingsAreCached() {
    const QString name = QStringLiteral("heart.fill");
    const QPixmap first = Symbols::pixmap(name, QSize(20, 20), Qt::red);
    // Equal cacheKey values mean the same cached pixmap was returned; tint, ratio, size and name
    // each have to select a different entry.
    QCOMPARE(Symbols::pixmap(name, QSize(20, 20), Qt::red).cacheKey(), first.cacheKey());
    QVERIFY(Symbols::pixmap(name, QSize(20, 20), Qt::blue).cacheKey() != first.cacheKey());
    QVERIFY(Symbols::pixmap(name, QSize(20, 20), Qt::red, 2.0).cacheKey() != first.cacheKey());
    QVERIFY(Symbols::pixmap(name, QSize(21, 20), Qt::red).cacheKey() != first.cacheKey());
    QVERIFY(Symbols::pixmap(QStringLiteral("heart"), QSize(20, 20), Qt::red).cacheKey() !=
            first.cacheKey());

    // Released, the symbol is rendered again, and alike.
    Symbols::releaseCaches();
    const QPixmap again = Symbols::pixmap(name, QSize(20, 20), Qt::red);
    QVERIFY(again.cacheKey() != first.cacheKey());
    QCOMPARE(argb(again), argb(first));
}

void SymbolsTest::unknownNameDrawsQuestionmarkAndLogsOnce() {
    const QString unknown = QStringLiteral("no.such.symbol");
    QVERIFY(!Symbols::contains(unknown));
    QVERIFY(Symbols::svgPath(unknown).isEmpty());

    // The questionmark reference is known, so rendering it must add no log line; only the unknown
    // names below may log.
    LogCapture capture;
    const QImage expected =
        argb(Symbols::pixmap(QStringLiteral("questionmark"), QSize(24, 24), Qt::green));
    QCOMPARE(argb(Symbols::pixmap(unknown, QSize(24, 24), Qt::green)), expected);
    QCOMPARE(argb(Symbols::pixmap(unknown, QSize(24, 24), Qt::green)), expected);
    // Two pixmaps and an icon rendering of the same unknown name must produce exactly one error,
    // while a different unknown name logs again.
    Symbols::icon(unknown, Qt::green).pixmap(QSize(16, 16));

    QCOMPARE(capture.lines().size(), 1);
    QCOMPARE(capture.lines().first().level, Log::Level::Error);
    QCOMPARE(capture.lines().first().category, QStringLiteral("Symbols"));
    QVERIFY(capture.lines().first().message.contains(unknown));

    Symbols::pixmap(QStringLiteral("another.unknown"), QSize(24, 24), Qt::green);
    QCOMPARE(capture.lines().size(), 2);
    QVERIFY(capture.lines().last().message.contains(QStringLiteral("another.unknown")));
}

void SymbolsTest::paintFillsRectAtDevicePixelRatio() {
    const QColor tint(30, 160, 90);
    QImage canvas(60, 60, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    // 60x60 device pixels at ratio 2 is a 30x30 logical canvas, so the logical rect (5, 5, 20, 20)
    // covers device pixels 10..49.
    canvas.setDevicePixelRatio(2.0);
    {
        QPainter painter(&canvas);
        Symbols::paint(painter, QRectF(5, 5, 20, 20), QStringLiteral("play.fill"), tint);
        // A zero-size rect and an infinite width must draw nothing; the containment check below
        // fails if either leaves a mark outside the first glyph.
        Symbols::paint(painter, QRectF(0, 0, 0, 0), QStringLiteral("play.fill"), tint);
        Symbols::paint(painter, QRectF(0, 0, std::numeric_limits<qreal>::infinity(), 5),
                       QStringLiteral("play.fill"), tint);
    }
    // Drawn one to one into device pixels 10..49, exactly as the 2x pixmap.
    const QImage drawn = canvas.convertToFormat(QImage::Format_ARGB32);
    const QImage glyph =
        argb(Symbols::pixmap(QStringLiteral("play.fill"), QSize(20, 20), tint, 2.0));
    QCOMPARE(glyph.size(), QSize(40, 40));
    // Intersecting rules out an empty drawing; containment rules out anything drawn outside the
    // target square.
    QVERIFY(opaqueBounds(drawn).intersects(QRect(10, 10, 40, 40)));
    QVERIFY(QRect(10, 10, 40, 40).contains(opaqueBounds(drawn)));
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x)
            QCOMPARE(drawn.pixel(x + 10, y + 10), glyph.pixel(x, y));
    }
}

void SymbolsTest::iconRendersAtRequestedSize() {
    const QColor tint(220, 20, 60);
    const QIcon icon = Symbols::icon(QStringLiteral("play.fill"), tint);
    QVERIFY(!icon.isNull());

    const QPixmap normal = icon.pixmap(QSize(24, 24));
    QCOMPARE(normal.size(), QSize(24, 24));
    QCOMPARE(argb(normal), argb(Symbols::pixmap(QStringLiteral("play.fill"), QSize(24, 24), tint)));

    // Qt's QIcon::pixmap overload that takes a device pixel ratio; the result must match the 2x
    // pixmap from Symbols exactly.
    const QPixmap sharp = icon.pixmap(QSize(24, 24), 2.0);
    QCOMPARE(sharp.size(), QSize(48, 48));
    QCOMPARE(sharp.devicePixelRatio(), 2.0);
    QCOMPARE(argb(sharp),
             argb(Symbols::pixmap(QStringLiteral("play.fill"), QSize(24, 24), tint, 2.0)));

    const QPixmap disabled = icon.pixmap(QSize(24, 24), QIcon::Disabled);
    // The tint is opaque, so the disabled state is expected to halve the peak opacity to about
    // 128.
    QVERIFY(std::abs(maxAlpha(argb(disabled)) - 128) <= 1);
}

void SymbolsTest::scannerFindsSymbolNames_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("dotted literal")
        << R"(auto a = QStringLiteral("music.note"); auto b = "x";)" << QStringList{"music.note"};
    QTest::newRow("comments skipped")
        << "// \"fake.one\"\n/* \"fake.two\"\n */ int x;" << QStringList{};
    // Rejected for different reasons: the first four by isExcluded, "1.0.6" and "Has.Caps" by the
    // lower-case dotted pattern.
    QTest::newRow("ids, files, versions")
        << R"("com.tarvelo.app" "org.freedesktop.login1" "settings.json" "query1.finance.yahoo.com" "1.0.6" "Has.Caps")"
        << QStringList{};
    QTest::newRow("name argument of a Symbols call")
        << R"(Symbols::pixmap(QStringLiteral("Play"), QSize(1, 1), QColor("red"));)"
        << QStringList{"Play"};
    QTest::newRow("paint names the symbol third")
        << R"(Symbols::paint(p, QRectF(0, 0, 1, 1), "gear", QColor("blue"));)"
        << QStringList{"gear"};
    // The quote inside the character literal and the one inside the raw string must not open a
    // string, or the scanner would pick up "not.this".
    QTest::newRow("quotes inside raw strings and characters")
        << "auto r = R\"x(say \"not.this\")x\"; char q = '\"'; auto s = \"real.one\";"
        << QStringList{"real.one"};
    QTest::newRow("escaped quote") << R"(auto s = "a\"b.c"; auto t = "d.e";)" << QStringList{"d.e"};
}

void SymbolsTest::scannerFindsSymbolNames() {
    QFETCH(QString, source);
    QFETCH(QStringList, names);
    NameSites sites;
    collectSymbolNames(source, QStringLiteral("fixture.cpp"), sites);
    // QMap keys come back sorted, so a row listing several names must list them in sorted order.
    QCOMPARE(sites.keys(), names);
}

void SymbolsTest::sourcesUseOnlyKnownSymbols() {
    // The source directory macro is concatenated with "/src" as adjacent string literals at
    // compile time.
    const QString root = QStringLiteral(TARVELO_SOURCE_DIR "/src");
    NameSites sites;
    int files = 0;
    QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        collectSymbolNames(QString::fromUtf8(file.readAll()), QDir(root).relativeFilePath(path),
                           sites);
        ++files;
    }
    // Both checks guard against an empty pass: a wrong root or a broken scanner would otherwise
    // find nothing and report no unknown names.
    QVERIFY(files > 10);
    QVERIFY(sites.contains(QStringLiteral("person.crop.square")));

    QStringList unknown;
    for (auto site = sites.cbegin(); site != sites.cend(); ++site) {
        if (!Symbols::contains(site.key()))
            unknown.append(site.key() + QStringLiteral(" (") + site.value().join(u", ") + u')');
    }
    QVERIFY2(unknown.isEmpty(),
             qPrintable(QStringLiteral("symbols missing from the table: ") + unknown.join(u"; ")));
}

// SymbolsTest is declared with Q_OBJECT in this .cpp file, so the moc output for it is included
// just below.
TARVELO_TEST_MAIN(SymbolsTest)
#include "tst_symbols.moc"
