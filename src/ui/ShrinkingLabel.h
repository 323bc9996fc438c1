#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// One line of plain text, centred. When the text is wider than the label it
// is drawn smaller, down to `minimumScale` of the font's size, and what
// still does not fit is cut with an ellipsis at the end. Line breaks in the
// text show as spaces. Assistive tools read the whole text.
class ShrinkingLabel final : public QWidget {
    Q_OBJECT

public:
    explicit ShrinkingLabel(QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    double minimumScale() const { return m_minimumScale; }
    // Kept within 0.1...1.
    void setMinimumScale(double scale);

    // The pixel size the text is drawn at for the label's width, and the text
    // as drawn (ending in "…" when cut).
    double shownPixelSize() const;
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QFont shownFont() const;
    QString oneLine() const;

    QString m_text;
    QColor m_color = Qt::white;
    double m_minimumScale = 0.7;
};
