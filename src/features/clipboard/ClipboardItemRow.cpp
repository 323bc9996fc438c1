/*
 * Lays out and paints one clipboard row for a list view from the model's display, id, content
 * type, source app and timestamp roles. All geometry comes from static helpers that cut the row
 * rect down step by step: the body without the bottom gap, the inner rect inside the padding, the
 * two buttons at its right edge, and the text column between the symbol and the buttons.
 * ClipboardListView hit-tests clicks with the same helpers, so clicks land where things are drawn.
 * sizeHint and paint both wrap the preview through previewLines, so a row's height matches the
 * lines it draws, while hover and highlight strength are read from the view at paint time.
 */
#include "features/clipboard/ClipboardItemRow.h"

#include "core/AppConstants.h"
#include "features/clipboard/ClipboardListModel.h"
#include "features/clipboard/ClipboardListView.h"
#include "support/LocaleText.h"
#include "support/Symbols.h"
#include "ui/ElidedLabel.h"
#include "ui/Fonts.h"
#include "ui/KeyboardFocus.h"
#include "ui/ScrollBarStyle.h"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// Pixel sizes of the row layout; the button rects and the text column below are derived from them.
constexpr int kSidePadding = 8;
constexpr int kVerticalPadding = 6;
constexpr int kSymbolFrame = 18;
constexpr int kSymbolSide = 12;
constexpr int kSpacing = 8;
constexpr int kButtonSide = 16;
constexpr int kButtonSymbol = 11;

// Rounds the font's line spacing up to whole pixels so stacked lines never overlap; a spacing of
// 13.2 becomes 14.
int lineHeight(const QFont& font) {
    return static_cast<int>(std::ceil(QFontMetricsF(font).lineSpacing()));
}

} // namespace

// The preview font (size 11) and the meta font (size 9) are fixed at construction and used both to
// measure and to draw.
ClipboardItemRow::ClipboardItemRow(QObject* parent)
    : QStyledItemDelegate(parent), m_previewFont(Fonts::systemFont(11)),
      m_metaFont(Fonts::systemFont(9)) {}

QString ClipboardItemRow::symbolName(ClipboardContentType type) {
    switch (type) {
    case ClipboardContentType::text:
        return QStringLiteral("doc.text");
    case ClipboardContentType::url:
        return QStringLiteral("link");
    case ClipboardContentType::email:
        return QStringLiteral("envelope");
    case ClipboardContentType::code:
        return QStringLiteral("chevron.left.forwardslash.chevron.right");
    case ClipboardContentType::number:
        return QStringLiteral("number");
    }
    // A value outside the listed types, such as an int from the role that matches no enumerator,
    // falls back to the text symbol.
    return QStringLiteral("doc.text");
}

QRect ClipboardItemRow::bodyRect(const QRect& rowRect) {
    // Drops rowSpacing (4 px) from the bottom, so the gap between rows is neither drawn nor
    // clickable.
    return rowRect.adjusted(0, 0, 0, -rowSpacing);
}

QRect ClipboardItemRow::innerRect(const QRect& rowRect) {
    // For a 300 by 50 row at the origin, the body is 300 by 46 and the inner rect spans x 8 to 291
    // and y 6 to 39.
    return bodyRect(rowRect).adjusted(kSidePadding, kVerticalPadding, -kSidePadding,
                                      -kVerticalPadding);
}

QRect ClipboardItemRow::deleteButtonRect(const QRect& rowRect) {
    const QRect inner = innerRect(rowRect);
    // A kButtonSide square at the inner rect's right edge, centred vertically; in the example
    // above the centre y is (6+39)/2 = 22, giving x 276 to 291 and y 14 to 29.
    return {inner.right() + 1 - kButtonSide, inner.center().y() - kButtonSide / 2, kButtonSide,
            kButtonSide};
}

QRect ClipboardItemRow::copyButtonRect(const QRect& rowRect) {
    // The same square moved left by one button plus the spacing (24 px), which gives x 252 to 267
    // in that example.
    return deleteButtonRect(rowRect).translated(-(kButtonSide + kSpacing), 0);
}

QRect ClipboardItemRow::textRect(const QRect& rowRect) {
    // The buttons' place stays free, so the preview does not reflow on hover.
    const QRect inner = innerRect(rowRect);
    // The column starts past the symbol frame and the spacing and ends kSpacing before the copy
    // button; in the example that is 34 to 244, a width of 210, and max(1, ...) keeps the width
    // positive in very narrow rows.
    const int left = inner.left() + kSymbolFrame + kSpacing;
    const int right = copyButtonRect(rowRect).left() - kSpacing;
    return {left, inner.top(), std::max(1, right - left), inner.height()};
}

int ClipboardItemRow::metaHeight() const {
    return lineHeight(m_metaFont);
}

QStringList ClipboardItemRow::previewLines(const QString& preview, int rowWidth) const {
    // The height of 100 only serves to form a rect: the text width depends on the row width alone,
    // and maxPreviewLines is passed on as the line limit.
    const int width = textRect(QRect(0, 0, rowWidth, 100)).width();
    return ElidedLabel::layoutLines(preview, m_previewFont, width, maxPreviewLines);
}

QSize ClipboardItemRow::sizeHint(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    // The width comes from ScrollBarStyle::rowWidth when the option's widget is a view, otherwise
    // from the option rect.
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    const int width = view ? ScrollBarStyle::rowWidth(view) : option.rect.width();
    const int lines =
        std::max<int>(1, previewLines(index.data(Qt::DisplayRole).toString(), width).size());
    // The height counts at least one line even for an empty preview, then a 2 px gap and the meta
    // line, never less than a button, plus padding and the row gap; two 14 px lines and a 12 px
    // meta line give 28+2+12 = 42, then 42+12+4 = 58.
    const int texts = lines * lineHeight(m_previewFont) + 2 + metaHeight();
    return {width, std::max(texts, kButtonSide) + 2 * kVerticalPadding + rowSpacing};
}

void ClipboardItemRow::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    // Either cast fails when the row is drawn for another widget or model; then there is no hover
    // highlight and no buttons, and ages use the system clock.
    const auto* view = qobject_cast<const ClipboardListView*>(option.widget);
    const auto* model = dynamic_cast<const ClipboardListModel*>(index.model());
    const QUuid id = index.data(ListRoles::id).toUuid();
    const QColor secondary = AppConstants::Theme::secondaryTextColor();
    const QRect row = option.rect;

    // The painter is saved here and restored at the end, so the clip, pen, brush and font set for
    // this row do not carry over to others.
    painter->save();
    painter->setClipRect(row);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::TextAntialiasing, true);

    // The highlight strength comes from the view's fade, at most 0.08 alpha at full strength, with
    // min clamping any value above 1.
    const double highlight = view ? view->highlight(id) : 0.0;
    if (highlight > 0) {
        QColor fill(Qt::white);
        fill.setAlphaF(0.08 * std::min(1.0, highlight));
        QPainterPath path;
        path.addRoundedRect(QRectF(bodyRect(row)), cornerRadius, cornerRadius);
        painter->fillPath(path, fill);
    }
    // The focus ring follows the body rect, so it lines up with the highlight.
    if (option.state & QStyle::State_HasFocus) {
        KeyboardFocus::paintRing(*painter, QRectF(bodyRect(row)), cornerRadius,
                                 KeyboardFocus::ringColor(option.widget));
    }

    const QRect inner = innerRect(row);
    // The symbol is centred in the 18 px frame at the inner left, 3 px in for a 12 px symbol, with
    // a half-pixel nudge down.
    const auto type =
        static_cast<ClipboardContentType>(index.data(ClipboardListModel::contentTypeRole).toInt());
    Symbols::paint(*painter,
                   QRectF(inner.left() + (kSymbolFrame - kSymbolSide) / 2.0,
                          inner.center().y() - kSymbolSide / 2.0 + 0.5, kSymbolSide, kSymbolSide),
                   symbolName(type), secondary);

    // The preview over the source and age, centred as a block.
    const QRect texts = textRect(row);
    const QStringList lines = previewLines(index.data(Qt::DisplayRole).toString(), row.width());
    const QFontMetricsF previewMetrics(m_previewFont);
    // The block height is the same sum sizeHint uses, and half the spare height above it centres
    // the block vertically.
    const double blockHeight = lines.size() * lineHeight(m_previewFont) + 2 + metaHeight();
    double top = texts.top() + (texts.height() - blockHeight) / 2;
    painter->setFont(m_previewFont);
    painter->setPen(Qt::white);
    for (const QString& line : lines) {
        // Each line's baseline is its top plus the ascent; stepping by the rounded line height
        // matches the height sizeHint reserved.
        painter->drawText(QPointF(texts.left(), top + previewMetrics.ascent()), line);
        top += lineHeight(m_previewFont);
    }
    top += 2;
    // The model's clock is used when there is one, so painted ages agree with the model's
    // accessible text.
    const QDateTime now = model ? model->now() : QDateTime::currentDateTimeUtc();
    const QString age =
        LocaleText::relative(index.data(ClipboardListModel::timestampRole).toDateTime(), now);
    const QFontMetricsF metaMetrics(m_metaFont);
    const double baseline = top + metaMetrics.ascent();
    double x = texts.left();
    const double right = texts.right() + 1;
    painter->setPen(secondary);
    painter->setFont(m_metaFont);
    // The source app name is elided to leave at least 60 px for the dot and the age; max(0, ...)
    // keeps the width from going negative in narrow rows.
    const QString app =
        metaMetrics.elidedText(index.data(ClipboardListModel::sourceAppRole).toString(),
                               Qt::ElideRight, std::max(0.0, right - x - 60));
    painter->drawText(QPointF(x, baseline), app);
    x += metaMetrics.horizontalAdvance(app) + 4;
    // The separator is a dot of its own, centred on the lower-case letters
    // beside it: a font's middle dot may sit anywhere up to cap height.
    const double dot = std::max(2.0, metaMetrics.xHeight() * 0.4);
    // The pen is off so the dot is a plain filled circle, its diameter 40% of the x-height but at
    // least 2 px, centred half an x-height above the baseline; the brush is cleared afterwards so
    // later drawing is not filled.
    painter->setPen(Qt::NoPen);
    painter->setBrush(secondary);
    painter->drawEllipse(QPointF(x + dot / 2, baseline - metaMetrics.xHeight() / 2), dot / 2,
                         dot / 2);
    painter->setBrush(Qt::NoBrush);
    x += dot + 4;
    painter->setPen(secondary);
    // The age gets whatever width remains in the text column, elided at the right.
    painter->drawText(QPointF(x, baseline),
                      metaMetrics.elidedText(age, Qt::ElideRight, std::max(0.0, right - x)));

    // Buttons appear only on the hovered row and only for a non-null id, the same hover test
    // partAt in the list uses to accept button clicks.
    if (view && !id.isNull() && id == view->hoveredId()) {
        QColor copyTint(Qt::white);
        copyTint.setAlphaF(0.7);
        QColor deleteTint(255, 59, 48);
        deleteTint.setAlphaF(0.7);
        // Centres the 11 px symbol in the 16 px button with the same half-pixel offset as the type
        // symbol.
        const auto symbolIn = [](const QRect& button) {
            return QRectF(button.center().x() - kButtonSymbol / 2.0 + 0.5,
                          button.center().y() - kButtonSymbol / 2.0 + 0.5, kButtonSymbol,
                          kButtonSymbol);
        };
        Symbols::paint(*painter, symbolIn(copyButtonRect(row)), QStringLiteral("doc.on.doc"),
                       copyTint);
        Symbols::paint(*painter, symbolIn(deleteButtonRect(row)), QStringLiteral("trash"),
                       deleteTint);
    }
    painter->restore();
}

// Returning false leaves every event to ClipboardListView, which turns presses and releases into
// copy and delete requests.
bool ClipboardItemRow::editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&,
                                   const QModelIndex&) {
    // The list handles the pointer and keys itself.
    return false;
}
