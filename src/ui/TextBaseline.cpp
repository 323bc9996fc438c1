/*
 * Finds the y of a widget's first line of text so that neighbouring views can align on it.
 * ownBaseline checks, in order, the explicit property, an ElidedLabel and a plain QLabel. `of`
 * tries the view itself, then its visible descendants, and maps the first hit into the view's
 * coordinates.
 */
#include "ui/TextBaseline.h"

#include "ui/ElidedLabel.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QVariant>

namespace {

std::optional<double> ownBaseline(const QWidget* widget) {
    const QVariant named = widget->property(TextBaseline::property);
    // The named property wins even on a label.
    if (named.isValid())
        return named.toDouble();
    if (const auto* elided = qobject_cast<const ElidedLabel*>(widget)) {
        if (elided->text().isEmpty())
            return std::nullopt;
        // An ElidedLabel's first line is taken to start at its top, so the baseline is the ascent
        // alone.
        return QFontMetricsF(elided->font()).ascent();
    }
    const auto* label = qobject_cast<const QLabel*>(widget);
    if (!label || label->text().isEmpty())
        return std::nullopt;
    // One line, placed as QLabel places it in its contents.
    const QFontMetricsF metrics(label->font());
    // The contents rect is shrunk by the label's margin on every side.
    const QRectF inside =
        QRectF(label->contentsRect())
            .adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
    double top = inside.top();
    const Qt::Alignment vertical = label->alignment() & Qt::AlignVertical_Mask;
    // Example: inside top 0 and height 40, line height 16, ascent 12. Bottom-aligned gives 24+12 =
    // 36, top-aligned 12, centred 12+12 = 24.
    if (vertical & Qt::AlignBottom)
        top = inside.bottom() - metrics.height();
    else if (!(vertical & Qt::AlignTop))
        top += (inside.height() - metrics.height()) / 2;
    return top + metrics.ascent();
}

} // namespace

std::optional<double> TextBaseline::of(const QWidget* view) {
    if (!view)
        return std::nullopt;
    if (const std::optional<double> own = ownBaseline(view))
        return own;
    // findChildren is recursive, and the first visible descendant that has text decides.
    for (const QWidget* child : view->findChildren<const QWidget*>()) {
        // Children hidden relative to the view are skipped, so an invisible label cannot set the
        // baseline.
        if (!child->isVisibleTo(view))
            continue;
        if (const std::optional<double> own = ownBaseline(child))
            return child->mapTo(view, QPoint(0, 0)).y() + *own;
    }
    return std::nullopt;
}
