#pragma once

#include <QColor>
#include <QString>

class QFont;
class QGroupBox;
class QLabel;
class QPalette;
class QScrollArea;
class QVBoxLayout;
class QWidget;

// The look shared by the settings pages: the platform's own palette and
// widgets, with secondary and tertiary texts, captions, footers and symbols.
namespace SettingsStyle {

inline constexpr int captionPixelSize = 11;
inline const QColor green{52, 199, 89};
inline const QColor orange{255, 149, 0};
inline const QColor red{255, 59, 48};

QColor primaryColor(const QPalette& palette);
QColor secondaryColor(const QPalette& palette);
QColor tertiaryColor(const QPalette& palette);
// The platform's accent (selection) colour.
QColor accentColor(const QPalette& palette);

// The widget's font at a pixel size and weight.
QFont font(const QWidget* widget, int pixelSize, int weight = 400);
void setTextColor(QWidget* widget, const QColor& color);

// A label that never reads its text as rich text.
QLabel* label(const QString& text, QWidget* parent);
// A text as a group box, check box or button must be given it to show it as
// it stands: such titles take "&" as a shortcut mark, so each is doubled.
QString literalTitle(const QString& text);
// A wrapped caption in the secondary colour, under a section.
QLabel* footer(const QString& text, QWidget* parent);
// A symbol drawn side x side points in a colour.
QLabel* symbol(const QString& name, int side, const QColor& color, QWidget* parent);
void setSymbol(QLabel* label, const QString& name, int side, const QColor& color);

// A titled group of rows, the title shown as it stands; an empty title draws
// no header.
QGroupBox* section(const QString& title, QWidget* parent);
// The group's vertical layout.
QVBoxLayout* sectionLayout(QGroupBox* section);

// A page's scrolling list of rows, which Tab passes through to its controls
// without stopping at the area itself.
QScrollArea* scrollArea(QWidget* parent);

// A page's scrolling form: returns the scroll area; rows go into *content.
QScrollArea* form(QWidget* parent, QWidget** content, QVBoxLayout** layout);

} // namespace SettingsStyle
