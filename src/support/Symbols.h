#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>

class QPainter;

// The program names its icons with dotted symbol names ("music.note",
// "battery.100.bolt", "play.fill"). Each name maps to one SVG of the
// bootstrap-icons set, drawn as a single-colour glyph in the colour the
// caller asks for. Everything here runs on the GUI thread.
namespace Symbols {

// The SVG file drawn for a symbol name; empty when the name is not in the table.
QString svgPath(const QString& name);
bool contains(const QString& name);
// Every symbol name of the table, in table order.
QStringList knownNames();

// The symbol rendered into logicalSize (device-independent pixels) at the
// given device pixel ratio: aspect ratio kept, centred, every pixel in the tint
// colour with the glyph's own coverage as alpha. An unknown name draws the
// "questionmark" symbol and is logged once. An empty or unreasonably large
// size gives a null pixmap; a ratio that is not a positive finite number
// counts as 1. Results are cached by name, size, colour and ratio.
QPixmap pixmap(const QString& name, const QSize& logicalSize, const QColor& tint,
               qreal devicePixelRatio = 1.0);

// Draws the symbol fitted into rect, sharp at the painter device's pixel ratio.
void paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& tint);

// An icon that renders the symbol at whatever size it is asked for. The
// disabled mode draws the tint at half its opacity.
QIcon icon(const QString& name, const QColor& tint);

// The symbol in `tint`, ringed by a thin line of `halo`: it reads on light
// and dark backgrounds alike, as an icon whose background is someone else's
// must (a tray's, say). The glyph is inset so that its ring fits the size.
QIcon haloIcon(const QString& name, const QColor& tint, const QColor& halo);

// Drops the rendered symbols and the parsed files: the next use renders
// them again. For when whatever drew them has gone.
void releaseCaches();

} // namespace Symbols
