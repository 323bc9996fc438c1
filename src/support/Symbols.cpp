/*
 * Draws named symbols from SVG files as tinted pixmaps and icons. kSymbols maps each name to an
 * SVG file in the symbols folder. resolvedFile turns a name into a path, with the question mark
 * standing in for unknown names. rendererFor keeps one QSvgRenderer per file, and render paints
 * the SVG centred and recoloured into an image. Symbols::pixmap sizes a request in device pixels
 * and caches the result under a key of file, size, colour and ratio; paint, haloPixmap and the
 * icon engine all draw through it. The caches are function-local statics shared by every caller,
 * and releaseCaches empties them.
 */
#include "support/Symbols.h"

#include "support/BuildConfig.h"
#include "support/Log.h"
#include "support/SafeNumber.h"

#include <QCache>
#include <QDir>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QSet>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace {

// Pairs a program-wide symbol name with the base name of its SVG file; several names may share one
// file, as some battery levels do.
struct SymbolFile {
    const char* name; // the symbol name used throughout the program
    const char* file; // the bootstrap-icons file, without ".svg"
};

// Every symbol the program draws, in alphabetical order of the name.
constexpr SymbolFile kSymbols[] = {
    {"airplayaudio", "broadcast-pin"},
    {"arrow.clockwise", "arrow-clockwise"},
    {"arrow.counterclockwise", "arrow-counterclockwise"},
    {"arrow.down", "arrow-down"},
    {"arrow.down.circle.fill", "arrow-down-circle-fill"},
    {"arrow.down.doc", "file-earmark-arrow-down"},
    {"arrow.left.and.right.righttriangle.left.righttriangle.right", "arrow-left-right"},
    {"arrow.left.and.right.righttriangle.left.righttriangle.right.fill", "symmetry-vertical"},
    {"arrow.right.circle.fill", "arrow-right-circle-fill"},
    {"arrow.up", "arrow-up"},
    {"arrow.uturn.backward", "reply"},
    {"backward.fill", "rewind-fill"},
    {"battery.0", "battery"},
    {"battery.25", "battery-half"},
    {"battery.50", "battery-half"},
    {"battery.75", "battery-full"},
    {"battery.100", "battery-full"},
    {"battery.100.bolt", "battery-charging"},
    {"brain.head.profile", "lightbulb"},
    {"calendar", "calendar"},
    {"camera.fill", "camera-fill"},
    {"chart.line.uptrend.xyaxis", "graph-up-arrow"},
    {"checklist", "list-check"},
    {"checkmark", "check-lg"},
    {"checkmark.circle.fill", "check-circle-fill"},
    {"chevron.left", "chevron-left"},
    {"chevron.left.forwardslash.chevron.right", "code-slash"},
    {"chevron.right", "chevron-right"},
    {"circle", "circle"},
    {"clipboard", "clipboard2"},
    {"clock", "clock"},
    {"cloud.bolt.rain.fill", "cloud-lightning-rain-fill"},
    {"cloud.drizzle.fill", "cloud-drizzle-fill"},
    {"cloud.fill", "cloud-fill"},
    {"cloud.fog.fill", "cloud-fog-fill"},
    {"cloud.heavyrain.fill", "cloud-rain-heavy-fill"},
    {"cloud.moon.fill", "cloud-moon-fill"},
    {"cloud.rain.fill", "cloud-rain-fill"},
    {"cloud.sleet.fill", "cloud-sleet-fill"},
    {"cloud.snow.fill", "cloud-snow-fill"},
    {"cloud.sun", "cloud-sun"},
    {"cloud.sun.fill", "cloud-sun-fill"},
    {"cpu", "cpu"},
    {"cup.and.saucer", "cup-hot"},
    {"doc.on.clipboard", "clipboard"},
    {"doc.on.doc", "files"},
    {"doc.text", "file-earmark-text"},
    {"envelope", "envelope"},
    {"eye.fill", "eye-fill"},
    {"eye.slash", "eye-slash"},
    {"folder", "folder"},
    {"forward.fill", "fast-forward-fill"},
    {"gauge.with.dots.needle.0percent", "speedometer2"},
    {"gear", "gear"},
    {"gearshape.fill", "gear-fill"},
    {"hand.draw.fill", "hand-index-thumb-fill"},
    {"hand.point.up.fill", "hand-index-fill"},
    {"heart", "heart"},
    {"heart.fill", "heart-fill"},
    {"humidity", "moisture"},
    {"keyboard.badge.ellipsis", "keyboard"},
    {"link", "link-45deg"},
    {"list.number", "list-ol"},
    {"location.fill", "geo-alt-fill"},
    {"magnifyingglass", "search"},
    {"memorychip", "memory"},
    {"moon.fill", "moon-fill"},
    {"moon.stars.fill", "moon-stars-fill"},
    {"music.note", "music-note"},
    {"music.note.list", "music-note-list"},
    {"note.text", "sticky"},
    {"number", "hash"},
    {"paintbrush", "brush"},
    {"pause.fill", "pause-fill"},
    {"person.crop.square", "person-square"},
    {"play.fill", "play-fill"},
    {"plus.circle", "plus-circle"},
    {"plus.circle.fill", "plus-circle-fill"},
    {"powerplug.fill", "plug-fill"},
    {"puzzlepiece.extension", "puzzle"},
    {"questionmark", "question-lg"},
    {"questionmark.circle", "question-circle"},
    {"rectangle.split.3x1", "layout-three-columns"},
    {"rectangle.topthird.inset.filled", "window"},
    {"speaker.fill", "volume-off-fill"},
    {"speaker.slash.fill", "volume-mute-fill"},
    {"speaker.wave.2", "volume-down"},
    {"speaker.wave.2.fill", "volume-down-fill"},
    {"speaker.wave.3.fill", "volume-up-fill"},
    {"square.and.arrow.up", "box-arrow-up"},
    {"square.grid.2x2", "grid"},
    {"sun.max.fill", "sun-fill"},
    {"sun.min.fill", "brightness-low-fill"},
    {"thermometer", "thermometer"},
    {"thermometer.medium", "thermometer-half"},
    {"timer", "stopwatch"},
    {"trash", "trash"},
    {"tray.fill", "inbox-fill"},
    {"wind", "wind"},
    {"xmark.circle.fill", "x-circle-fill"},
};

// resolvedFile draws this name's file for unknown names, so it has to stay in kSymbols.
constexpr const char* kFallbackName = "questionmark";

// Larger requests are mistakes (a runaway layout size); they are refused
// rather than allocating hundreds of megabytes.
constexpr int kMaxPixelSide = 2048;
// Rendered pixmaps kept, in kilobytes.
constexpr int kCacheKilobytes = 8 * 1024;

// Created on first call and shared by every function here.
const Log& symbolsLog() {
    static const Log instance(QStringLiteral("Symbols"));
    return instance;
}

// Built once on first use from kSymbols, mapping each name to its SVG path in the symbols folder;
// if a name appeared twice, the later entry would win, since insert replaces.
const QHash<QString, QString>& fileTable() {
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> files;
        const QDir folder(QStringLiteral(TARVELO_SYMBOLS_DIR));
        for (const SymbolFile& entry : kSymbols)
            files.insert(QString::fromLatin1(entry.name),
                         folder.filePath(QString::fromLatin1(entry.file) + QStringLiteral(".svg")));
        return files;
    }();
    return table;
}

// The file drawn for a name: its own, or the question mark's for an unknown
// name, which is reported once.
QString resolvedFile(const QString& name) {
    // Every table entry has a non-empty path, so an empty result means an unknown name.
    const QString file = fileTable().value(name);
    if (!file.isEmpty())
        return file;
    // Names already reported; an unknown name is logged only on its first request.
    static QSet<QString> reported;
    if (!reported.contains(name)) {
        reported.insert(name);
        symbolsLog().error("Unknown symbol %{public}s, drawing questionmark", name);
    }
    return fileTable().value(QString::fromLatin1(kFallbackName));
}

// One renderer per file; a file that cannot be loaded is reported once and
// stays cached as an invalid renderer.
QHash<QString, std::shared_ptr<QSvgRenderer>>& renderers() {
    static QHash<QString, std::shared_ptr<QSvgRenderer>> known;
    return known;
}

// On a miss the renderer is created and stored whether or not it loaded, so a broken file is
// loaded and reported only once. The returned reference is owned by the map entry.
QSvgRenderer& rendererFor(const QString& file) {
    auto& renderers = ::renderers();
    auto it = renderers.find(file);
    if (it == renderers.end()) {
        auto renderer = std::make_shared<QSvgRenderer>(file);
        if (!renderer->isValid())
            symbolsLog().error("Cannot load symbol file %{public}s", file);
        it = renderers.insert(file, std::move(renderer));
    }
    return **it;
}

QCache<QString, QPixmap>& pixmapCache() {
    // Costs are counted in kilobytes, so about 8 MiB of pixmaps are kept; QCache evicts the least
    // recently used ones beyond that.
    static QCache<QString, QPixmap> cache(kCacheKilobytes);
    return cache;
}

// A non-finite, zero or negative device pixel ratio counts as 1.
qreal usableRatio(qreal ratio) {
    return std::isfinite(ratio) && ratio > 0 ? ratio : 1.0;
}

// Logical side times ratio, rounded: 24 at ratio 1.5 gives 36 pixels. Sides below 1, above
// kMaxPixelSide or too large for an int give nothing, and pixmap then returns a null pixmap.
std::optional<int> pixelSide(int logical, qreal ratio) {
    const std::optional<int> side = SafeNumber::toInt(std::round(double(logical) * ratio));
    if (!side || *side < 1 || *side > kMaxPixelSide)
        return std::nullopt;
    return side;
}

QImage render(QSvgRenderer& renderer, const QSize& pixels, const QColor& tint) {
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // An image that could not be allocated is null; pixmap passes that on as a null pixmap.
    if (image.isNull())
        return image;
    // The transparent fill means an SVG that is invalid or has no size still yields a blank image
    // of the requested size.
    image.fill(Qt::transparent);
    if (!renderer.isValid())
        return image;

    // The view box gives the SVG's proportions, and the default size is used when there is no view
    // box; with neither, nothing is drawn.
    QSizeF box = renderer.viewBoxF().size();
    if (box.isEmpty())
        box = renderer.defaultSize();
    if (box.isEmpty())
        return image;
    // A 16x16 view box fitted into 24x36 pixels becomes 24x24, placed at offset (0, 6).
    const QSizeF fitted = box.scaled(QSizeF(pixels), Qt::KeepAspectRatio);
    // Whole-pixel offsets keep straight edges crisp.
    const QRectF target(std::round((pixels.width() - fitted.width()) / 2.0),
                        std::round((pixels.height() - fitted.height()) / 2.0), fitted.width(),
                        fitted.height());

    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    renderer.render(&painter, target);
    // SourceIn keeps each drawn pixel's alpha and replaces its colour with the tint, so the SVG's
    // own colours never show.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), tint);
    return image;
}

QColor faded(QColor colour) {
    // Disabled icons halve the tint's alpha: an opaque colour becomes 0.5.
    colour.setAlphaF(colour.alphaF() * 0.5f);
    return colour;
}

// The glyph inset by the ring's width, over copies of itself in the ring's
// colour shifted by up to that width in every direction.
QPixmap haloPixmap(const QString& name, const QSize& size, const QColor& tint, const QColor& halo) {
    // The ring width is about a twenty-second of the shorter side, and at least 1 pixel: 44x44
    // gives ring 2 and inner 40x40. A 2x2 request leaves no inner area and falls back to the plain
    // glyph.
    const int ring = std::max(1, int(std::lround(std::min(size.width(), size.height()) / 22.0)));
    const QSize inner(size.width() - 2 * ring, size.height() - 2 * ring);
    if (inner.width() < 1 || inner.height() < 1)
        return Symbols::pixmap(name, size, tint, 1.0);
    // Both are rendered at ratio 1 because `size` is already in device pixels.
    const QPixmap ringGlyph = Symbols::pixmap(name, inner, halo, 1.0);
    const QPixmap glyph = Symbols::pixmap(name, inner, tint, 1.0);
    if (glyph.isNull() || ringGlyph.isNull())
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Stamps the halo-coloured glyph at each offset within a disc of radius ring, with the +1
    // rounding it out. For ring 1 all nine offsets are used; for ring 2 the 5x5 grid is used
    // without its four corners, since 8 > 5.
    for (int dy = -ring; dy <= ring; ++dy) {
        for (int dx = -ring; dx <= ring; ++dx) {
            if (dx * dx + dy * dy <= ring * ring + 1)
                painter.drawPixmap(ring + dx, ring + dy, ringGlyph);
        }
    }
    // The glyph in its own tint goes on top, inset by the ring.
    painter.drawPixmap(ring, ring, glyph);
    // The painter must be finished with the image before it is converted.
    painter.end();
    return QPixmap::fromImage(std::move(image));
}

// Draws one symbol for QIcon at whatever size and mode is asked. An invalid halo colour means a
// plain glyph; a valid one means a ringed glyph.
class SymbolIconEngine final : public QIconEngine {
public:
    SymbolIconEngine(QString name, QColor tint, QColor halo = {})
        : m_name(std::move(name)), m_tint(tint), m_halo(halo) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        if (!painter)
            return;
        if (!m_halo.isValid()) {
            Symbols::paint(*painter, rect, m_name, tintFor(m_tint, mode));
            return;
        }
        // haloPixmap works in device pixels at ratio 1, so the ringed image is built at the
        // painter's ratio and scaled into rect. Without a halo, Symbols::paint handles the ratio
        // itself.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QSize pixels(int(std::lround(rect.width() * ratio)),
                           int(std::lround(rect.height() * ratio)));
        const QPixmap image = pixmap(pixels, mode, QIcon::Off);
        if (!image.isNull())
            painter->drawPixmap(rect, image, QRectF(QPointF(0, 0), image.size()));
    }

    // QIcon asks in device pixels and sets the pixel ratio on the result.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        if (m_halo.isValid())
            return haloPixmap(m_name, size, tintFor(m_tint, mode), tintFor(m_halo, mode));
        return Symbols::pixmap(m_name, size, tintFor(m_tint, mode), 1.0);
    }

    QIconEngine* clone() const override { return new SymbolIconEngine(m_name, m_tint, m_halo); }
    QString key() const override { return QStringLiteral("TarveloSymbol"); }
    // A ringed glyph exists only as drawn here: no theme icon may stand in for it.
    QString iconName() override { return m_halo.isValid() ? QString() : m_name; }
    // Never null: an unknown name still draws the question mark.
    bool isNull() override { return false; }

private:
    static QColor tintFor(const QColor& colour, QIcon::Mode mode) {
        return mode == QIcon::Disabled ? faded(colour) : colour;
    }

    QString m_name;
    QColor m_tint;
    QColor m_halo;
};

} // namespace

QString Symbols::svgPath(const QString& name) {
    // Empty for an unknown name; unlike pixmap, there is no question-mark fallback here.
    return fileTable().value(name);
}

bool Symbols::contains(const QString& name) {
    return fileTable().contains(name);
}

QStringList Symbols::knownNames() {
    QStringList names;
    names.reserve(int(std::size(kSymbols)));
    for (const SymbolFile& entry : kSymbols)
        names.append(QString::fromLatin1(entry.name));
    return names;
}

QPixmap Symbols::pixmap(const QString& name, const QSize& logicalSize, const QColor& tint,
                        qreal devicePixelRatio) {
    const qreal ratio = usableRatio(devicePixelRatio);
    const std::optional<int> width = pixelSide(logicalSize.width(), ratio);
    const std::optional<int> height = pixelSide(logicalSize.height(), ratio);
    if (!width || !height)
        return {};

    const QString file = resolvedFile(name);
    // An invalid tint draws black.
    const QColor colour = tint.isValid() ? tint.toRgb() : QColor(Qt::black);
    // The ratio is written with 17 significant digits, so ratios that differ in any bit of the
    // double get separate cache entries.
    const QString key = QStringLiteral("%1|%2x%3|%4|%5")
                            .arg(file)
                            .arg(*width)
                            .arg(*height)
                            .arg(quint64(colour.rgba64()), 16, 16, QLatin1Char('0'))
                            .arg(ratio, 0, 'g', 17);
    if (const QPixmap* cached = pixmapCache().object(key))
        return *cached;

    QImage image = render(rendererFor(file), QSize(*width, *height), colour);
    if (image.isNull())
        return {};
    // With the ratio set, the pixmap paints at its logical size.
    image.setDevicePixelRatio(ratio);
    QPixmap result = QPixmap::fromImage(std::move(image));
    // Cost is the image's four bytes per pixel in kilobytes plus one: 48x48 costs 10. It is capped
    // at the cache's whole capacity, because QCache refuses an object that costs more than that; a
    // 2048x2048 pixmap would cost 16385 uncapped.
    const qint64 kilobytes = qint64(*width) * *height * 4 / 1024 + 1;
    pixmapCache().insert(key, new QPixmap(result),
                         int(std::min<qint64>(kilobytes, kCacheKilobytes)));
    return result;
}

void Symbols::paint(QPainter& painter, const QRectF& rect, const QString& name,
                    const QColor& tint) {
    // Invalid or non-finite rectangles draw nothing.
    if (!rect.isValid() || !std::isfinite(rect.width()) || !std::isfinite(rect.height()))
        return;
    const QPaintDevice* device = painter.device();
    const qreal ratio = device ? device->devicePixelRatioF() : 1.0;
    // Sides are rounded up so the glyph covers the rect, and then scaled into it: 10.2x10.2
    // renders at 11x11 logical pixels.
    const std::optional<int> width = SafeNumber::toInt(std::ceil(rect.width()));
    const std::optional<int> height = SafeNumber::toInt(std::ceil(rect.height()));
    if (!width || !height)
        return;
    const QPixmap glyph = pixmap(name, QSize(*width, *height), tint, ratio);
    if (glyph.isNull())
        return;
    painter.drawPixmap(rect, glyph, QRectF(QPointF(0, 0), glyph.size()));
}

QIcon Symbols::icon(const QString& name, const QColor& tint) {
    return QIcon(new SymbolIconEngine(name, tint));
}

QIcon Symbols::haloIcon(const QString& name, const QColor& tint, const QColor& halo) {
    // A halo icon always gets a valid halo colour, black when none is given, so the engine never
    // drops to the plain glyph.
    return QIcon(new SymbolIconEngine(name, tint, halo.isValid() ? halo : QColor(Qt::black)));
}

void Symbols::releaseCaches() {
    // Pixmaps are dropped outright; each later request renders and caches them again.
    pixmapCache().clear();
    // A file that cannot be loaded stays known, so that it is reported once.
    renderers().removeIf([](const auto& entry) { return entry.value()->isValid(); });
}
