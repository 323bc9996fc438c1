/*
 * Draws the volume and brightness overlay: a translucent black fill cut to a fixed notch outline,
 * with a symbol centred above a display-only level bar. The constructor sets the AnimatedSlider to
 * 0..1, connects NotchState's overlay type and value signals to refresh, registers the view with
 * assistive tools as a progress bar, and refreshes once. refresh copies the state into m_type and
 * the bar and announces name and value changes. resizeEvent places the bar and sets the mask, and
 * paintEvent draws the veil and the symbol. advanceAnimations steps the bar directly.
 */
#include "shell/HudOverlayView.h"

#include "core/AppConstants.h"
#include "models/NotchState.h"
#include "support/SafeNumber.h"
#include "support/Symbols.h"
#include "ui/Accessibility.h"
#include "ui/AnimatedSlider.h"

#include <QPainter>

HudOverlayView::HudOverlayView(NotchState* state, QWidget* parent)
    : QWidget(parent), m_state(state), m_levelBar(new AnimatedSlider(this)) {
    // Range 0..1 is the span the level is reported over to assistive tools.
    m_levelBar->setRange(0, 1);
    m_levelBar->setTintColor(Qt::white);
    m_levelBar->setTrackHeight(AppConstants::HUD::sliderHeight);
    m_levelBar->setShowThumb(false);
    // valueEdited is left unconnected: the bar only shows the level.
    connect(m_state, &NotchState::hudTypeChanged, this, &HudOverlayView::refresh);
    connect(m_state, &NotchState::hudValueChanged, this, &HudOverlayView::refresh);
    // One level for assistive tools, named after what it measures.
    Accessibility::describe(this, {.role = QAccessible::ProgressBar,
                                   .name = [this] { return levelName(m_type); },
                                   .value = [this] { return m_levelBar->shownValue(); }});
    // Run once now so m_type and the bar match the state before any signal arrives.
    refresh();
}

QString HudOverlayView::levelName(HUDType type) {
    switch (type) {
    case HUDType::volume:
        return QStringLiteral("Volume");
    case HUDType::brightness:
        return QStringLiteral("Brightness");
    case HUDType::keyboardBacklight:
        return QStringLiteral("Keyboard backlight");
    }
    // Reached only for a value outside the three cases, which takes the brightness name.
    return QStringLiteral("Brightness");
}

QString HudOverlayView::hudIconName(HUDType type, double hudValue) {
    switch (type) {
    case HUDType::volume:
        // A level of 0 or below shows the muted symbol, and any positive level shows the sounding
        // one.
        return hudValue > 0 ? QStringLiteral("speaker.wave.2.fill")
                            : QStringLiteral("speaker.slash.fill");
    case HUDType::brightness:
        return QStringLiteral("sun.max.fill");
    case HUDType::keyboardBacklight:
        return QStringLiteral("keyboard.badge.ellipsis");
    }
    // Same fallback as levelName: an unlisted type shows the brightness symbol.
    return QStringLiteral("sun.max.fill");
}

NotchShape HudOverlayView::outline() {
    return NotchShape{AppConstants::Notch::cornerRadius, 14, AppConstants::Notch::topFlareInset};
}

QString HudOverlayView::iconName() const {
    return hudIconName(m_type, m_state->hudValue());
}

void HudOverlayView::advanceAnimations(double seconds) {
    m_levelBar->advanceAnimations(seconds);
}

void HudOverlayView::refresh() {
    // before and level are captured so the notifications below fire only on real changes.
    const HUDType before = m_type;
    const double level = m_levelBar->shownValue();
    // When the state holds no overlay type, m_type keeps its previous value, so a fading overlay
    // keeps its last symbol and name.
    if (const auto type = m_state->hudType())
        m_type = *type;
    m_levelBar->setValue(m_state->hudValue());
    if (m_type != before)
        Accessibility::nameChanged(this);
    // Compares shownValue, the value assistive tools read, not the raw state value.
    if (m_levelBar->shownValue() != level)
        Accessibility::valueChanged(this, m_levelBar->shownValue());
    update();
}

QRectF HudOverlayView::contentRect() const {
    // Symbol over bar, centred in the whole surface; on a surface smaller
    // than the padded content the content overflows evenly and is cut.
    const double width = AppConstants::HUD::sliderWidth;
    const double height = symbolSize + spacing + AppConstants::HUD::sliderHeight;
    // Example: for content 40 high, a surface 100 high puts its top at 30, and one 20 high puts it
    // at −10.
    return QRectF((this->width() - width) / 2, (this->height() - height) / 2, width, height);
}

void HudOverlayView::resizeEvent(QResizeEvent*) {
    const QRectF content = contentRect();
    // The bar takes the bottom sliderHeight of the content rect, under the symbol and the spacing.
    const QRectF bar(content.left(), content.bottom() - AppConstants::HUD::sliderHeight,
                     content.width(), AppConstants::HUD::sliderHeight);
    // Geometry is rounded to whole pixels, since widget geometry is integral.
    m_levelBar->setGeometry(
        SafeNumber::roundToInt(bar.left(), 0), SafeNumber::roundToInt(bar.top(), 0),
        SafeNumber::roundToInt(bar.width(), 0), SafeNumber::roundToInt(bar.height(), 0));
    // The bar is cut by the outline like the veil.
    setMask(QRegion(outline().path(QRectF(rect())).toFillPolygon().toPolygon()));
}

void HudOverlayView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QColor veil(Qt::black);
    veil.setAlphaF(static_cast<float>(veilOpacity));
    // The same outline path the mask uses, so the veil's edge and the clipped bar coincide.
    painter.fillPath(outline().path(QRectF(rect())), veil);

    const QRectF content = contentRect();
    // The symbol sits at the top of the content, centred across it.
    const QRectF symbol(content.center().x() - symbolSize / 2, content.top(), symbolSize,
                        symbolSize);
    Symbols::paint(painter, symbol, iconName(), Qt::white);
}
