#include "features/todo/TodoRowContent.h"

#include "extensions/NotchColors.h"
#include "views/components/ElidedLabel.h"
#include "views/components/SymbolButton.h"

#include <QHBoxLayout>
#include <QVariantAnimation>

namespace {

QColor mix(const QColor& from, const QColor& to, double t) {
    const auto lerp = [t](double a, double b) { return a + (b - a) * t; };
    return QColor::fromRgbF(static_cast<float>(lerp(from.redF(), to.redF())),
                            static_cast<float>(lerp(from.greenF(), to.greenF())),
                            static_cast<float>(lerp(from.blueF(), to.blueF())),
                            static_cast<float>(lerp(from.alphaF(), to.alphaF())));
}

} // namespace

TodoRowContent::TodoRowContent(const TodoItem& item, std::function<void()> onToggle,
                               QWidget* parent)
    : QWidget(parent), m_item(item),
      m_checkButton(new SymbolButton(QStringLiteral("circle"), 14, NotchColors::secondary(), this)),
      m_title(new ElidedLabel(this)), m_fade(new QVariantAnimation(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 3, 4, 3);
    row->setSpacing(8);

    m_checkButton->setObjectName(QStringLiteral("checkButton"));
    row->addWidget(m_checkButton, 0, Qt::AlignVCenter);
    connect(m_checkButton, &QAbstractButton::clicked, this, [onToggle = std::move(onToggle)] {
        if (onToggle)
            onToggle();
    });

    QFont font = m_title->font();
    font.setPixelSize(12);
    m_title->setFont(font);
    m_title->setMaxLines(1);
    m_title->setText(m_item.title);
    row->addWidget(m_title, 1, Qt::AlignVCenter);

    m_fade->setDuration(toggleMs);
    m_fade->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_fade, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { applyLook(value.toDouble()); });
    applyLook(m_item.isCompleted ? 1 : 0);
}

void TodoRowContent::setItem(const TodoItem& item) {
    const bool markChanged = item.isCompleted != m_item.isCompleted;
    m_item = item;
    m_title->setText(item.title);
    if (!markChanged)
        return;
    const double target = item.isCompleted ? 1 : 0;
    const double from = m_fade->state() == QAbstractAnimation::Running
                            ? m_fade->currentValue().toDouble()
                            : 1 - target;
    m_fade->stop();
    if (!isVisible()) {
        applyLook(target);
        return;
    }
    m_fade->setStartValue(from);
    m_fade->setEndValue(target);
    m_fade->start();
}

void TodoRowContent::applyLook(double done) {
    m_checkButton->setSymbol(done >= 0.5 ? QStringLiteral("checkmark.circle.fill")
                                         : QStringLiteral("circle"));
    m_checkButton->setTint(mix(NotchColors::secondary(), NotchColors::systemGreen(), done));
    m_title->setColor(mix(Qt::white, NotchColors::tertiary(), done));
    QColor strike = NotchColors::tertiary();
    strike.setAlphaF(strike.alphaF() * done);
    m_title->setStrikeColor(strike);
}
