#pragma once

#include <QAction>
#include <QFontMetricsF>
#include <QEvent>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <QWidget>

// What tests read off the widgets a user sees.
namespace WidgetProbes {

// What the widget and its children paint, over `ground`.
inline QImage painted(QWidget& widget, const QColor& ground = Qt::transparent) {
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(ground);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The entries of a menu, "-" for a separator.
inline QStringList menuTexts(const QMenu* menu) {
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// Whether the font's ten figures share one width, so that a changing
// number keeps its width.
inline bool figuresKeepTheirWidth(const QFont& font) {
    const QFontMetricsF metrics(font);
    const qreal zero = metrics.horizontalAdvance(QLatin1Char('0'));
    for (char figure = '1'; figure <= '9'; ++figure) {
        if (metrics.horizontalAdvance(QLatin1Char(figure)) != zero)
            return false;
    }
    return zero > 0;
}
// Counts the paint events a widget gets while the counter lives.
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(QWidget* widget) : m_widget(widget) { widget->installEventFilter(this); }
    ~PaintCounter() override {
        if (m_widget)
            m_widget->removeEventFilter(this);
    }
    int count() const { return m_count; }
    void reset() { m_count = 0; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        m_count += event->type() == QEvent::Paint;
        return false;
    }

private:
    QPointer<QWidget> m_widget;
    int m_count = 0;
};

} // namespace WidgetProbes
