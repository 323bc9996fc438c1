#include "features/time/TimeHoverIndicator.h"

#include "features/time/TimeManager.h"
#include "support/Symbols.h"
#include "ui/Accessibility.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>

TimeHoverIndicator::TimeHoverIndicator(TimeManager* manager, QWidget* parent)
    : QWidget(parent), m_manager(manager) {
    setObjectName(QStringLiteral("timeHoverIndicator"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    row->setSizeConstraint(QLayout::SetFixedSize);

    QColor tint(Qt::white);
    tint.setAlphaF(symbolOpacity);
    auto* symbol = new QLabel(this);
    symbol->setObjectName(QStringLiteral("symbol"));
    symbol->setFixedSize(pointSize, pointSize);
    symbol->setPixmap(Symbols::pixmap(QStringLiteral("clock"), QSize(pointSize, pointSize), tint,
                                      devicePixelRatioF()));
    row->addWidget(symbol, 0, Qt::AlignVCenter);

    m_time = new QLabel(this);
    m_time->setObjectName(QStringLiteral("time"));
    m_time->setTextFormat(Qt::PlainText);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(pointSize);
    mono.setWeight(QFont::Medium);
    m_time->setFont(mono);
    QPalette palette = m_time->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    m_time->setPalette(palette);
    row->addWidget(m_time, 0, Qt::AlignVCenter);

    connect(m_manager, &TimeManager::currentTimeChanged, this, &TimeHoverIndicator::showTime);
    showTime();
}

QString TimeHoverIndicator::timeText() const {
    return m_time->text();
}

void TimeHoverIndicator::showTime() {
    // The text changes once a minute; the other ticks leave the label alone.
    const QString text = m_manager->compactTimeString();
    if (text != m_time->text()) {
        m_time->setText(text);
        Accessibility::setName(this, QStringLiteral("Clock: ") + text);
    }
}
