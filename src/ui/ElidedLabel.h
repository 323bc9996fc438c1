#pragma once

#include <QColor>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QWidget>

// Plain text on at most `maxLines` lines, wrapped at word boundaries (inside a
// word when one does not fit) and cut with an ellipsis at the end of the last
// line when the rest does not fit. Line breaks in the text start new lines.
// The text is never interpreted as markup. Optionally struck through.
// Assistive tools read the whole text (up to a name's length), not the lines
// as cut.
//
// Only what `maxLines` lines can ever show of the text is laid out, and the
// lines are laid out once per text and width, not at every repaint or
// relayout of the window around the label.
class ElidedLabel final : public QWidget {
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    int maxLines() const { return m_maxLines; }
    // At least 1.
    void setMaxLines(int lines);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    // The line through the text; a transparent or invalid colour draws none.
    QColor strikeColor() const { return m_strikeColor; }
    void setStrikeColor(const QColor& color);

    // The part of the text that is laid out: its head, as much as `maxLines`
    // lines can ever show, followed by "…" when the text is longer.
    QString layoutText() const { return m_layoutText; }
    // The lines as drawn at the widget's width, the last one ending in "…"
    // when the text was cut.
    QStringList visibleLines() const;
    static QStringList layoutLines(const QString& text, const QFont& font, double width,
                                   int maxLines);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int heightForLines(int lines) const;
    const QStringList& linesForWidth(int width) const;
    void textOrFontChanged();

    QString m_text;
    QString m_layoutText;
    // Lines by width, for the current text, font and line count.
    mutable QHash<int, QStringList> m_lines;
    mutable double m_naturalWidth = -1;
    int m_maxLines = 1;
    QColor m_color = Qt::white;
    QColor m_strikeColor;
};
