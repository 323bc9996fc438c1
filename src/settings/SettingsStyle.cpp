/*
 * Derives the settings colours from a widget's palette: secondary and tertiary are the window text
 * at 55% and 35% opacity, and the accent is the highlight colour. It also builds the shared
 * labels, group boxes and scroll areas. The helpers build on each other: footer() is label() with
 * the caption font and secondary colour, symbol() is a new label passed to setSymbol(), and form()
 * wraps a content widget in scrollArea() and returns its layout.
 */
#include "settings/SettingsStyle.h"

#include "support/Symbols.h"

#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QScrollArea>
#include <QVBoxLayout>

namespace SettingsStyle {

namespace {
QColor withAlpha(QColor color, float alpha) {
    // setAlphaF replaces any alpha the colour had rather than multiplying it.
    color.setAlphaF(alpha);
    return color;
}
} // namespace

QColor primaryColor(const QPalette& palette) {
    return palette.color(QPalette::WindowText);
}

QColor secondaryColor(const QPalette& palette) {
    return withAlpha(palette.color(QPalette::WindowText), 0.55f);
}

QColor tertiaryColor(const QPalette& palette) {
    return withAlpha(palette.color(QPalette::WindowText), 0.35f);
}

QColor accentColor(const QPalette& palette) {
    return palette.color(QPalette::Highlight);
}

QFont font(const QWidget* widget, int pixelSize, int weight) {
    // Starts from the widget's own font so its family is kept; the pixel size replaces any point
    // size.
    QFont result = widget->font();
    result.setPixelSize(pixelSize);
    // The weight is cast straight to QFont::Weight, so it uses Qt's 1 to 1000 scale, where 400 is
    // normal.
    result.setWeight(static_cast<QFont::Weight>(weight));
    return result;
}

void setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    // All three text roles are set so the colour holds whichever role the widget paints its text
    // with.
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
}

QLabel* label(const QString& text, QWidget* parent) {
    auto* result = new QLabel(parent);
    result->setTextFormat(Qt::PlainText);
    result->setText(text);
    return result;
}

QString literalTitle(const QString& text) {
    QString result = text;
    // "A&B" becomes "A&&B", which the title shows as "A&B".
    result.replace(u'&', QStringLiteral("&&"));
    return result;
}

QLabel* footer(const QString& text, QWidget* parent) {
    QLabel* result = label(text, parent);
    result->setWordWrap(true);
    // Font and colour come from the parent, so the parent must not be null.
    result->setFont(font(parent, captionPixelSize));
    setTextColor(result, secondaryColor(parent->palette()));
    return result;
}

void setSymbol(QLabel* label, const QString& name, int side, const QColor& color) {
    label->setFixedSize(side, side);
    // The label's device pixel ratio at the time of the call sizes the pixmap for the screen's
    // density.
    label->setPixmap(Symbols::pixmap(name, QSize(side, side), color, label->devicePixelRatioF()));
}

QLabel* symbol(const QString& name, int side, const QColor& color, QWidget* parent) {
    auto* result = new QLabel(parent);
    setSymbol(result, name, side, color);
    return result;
}

QGroupBox* section(const QString& title, QWidget* parent) {
    auto* box = new QGroupBox(literalTitle(title), parent);
    // The layout is installed on the box, which sectionLayout() relies on.
    auto* layout = new QVBoxLayout(box);
    layout->setSpacing(6);
    return box;
}

QVBoxLayout* sectionLayout(QGroupBox* section) {
    // The cast is valid only for a box made by section().
    return static_cast<QVBoxLayout*>(section->layout());
}

QScrollArea* scrollArea(QWidget* parent) {
    auto* area = new QScrollArea(parent);
    // A resizable widget follows the area's size, so rows take the page width.
    area->setWidgetResizable(true);
    // Tab goes to the controls in it, and the area scrolls to each.
    area->setFocusPolicy(Qt::NoFocus);
    return area;
}

QScrollArea* form(QWidget* parent, QWidget** content, QVBoxLayout** layout) {
    QScrollArea* area = scrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    // With no horizontal scroll bar, the rows have to fit the page width.
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget(area);
    auto* rows = new QVBoxLayout(inner);
    rows->setSpacing(12);
    area->setWidget(inner);
    *content = inner;
    *layout = rows;
    return area;
}

} // namespace SettingsStyle
