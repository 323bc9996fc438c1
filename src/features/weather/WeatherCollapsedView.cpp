#include "features/weather/WeatherCollapsedView.h"

#include "extensions/NotchColors.h"
#include "features/weather/WeatherManager.h"
#include "support/Symbols.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>

WeatherCollapsedView::WeatherCollapsedView(WeatherManager* manager, QWidget* parent)
    : QWidget(parent), m_manager(manager), m_symbol(new QLabel(this)),
      m_temperature(new QLabel(this)) {
    setObjectName(QStringLiteral("weatherCollapsedView"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    row->addStretch(1);
    m_symbol->setObjectName(QStringLiteral("weatherSymbol"));
    m_symbol->setFixedSize(captionPixelSize + 2, captionPixelSize + 2);
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);

    m_temperature->setObjectName(QStringLiteral("weatherTemperature"));
    m_temperature->setTextFormat(Qt::PlainText);
    QFont font = QGuiApplication::font();
    font.setPixelSize(captionPixelSize);
    m_temperature->setFont(font);
    QPalette palette = m_temperature->palette();
    palette.setColor(QPalette::WindowText, NotchColors::accent());
    m_temperature->setPalette(palette);
    row->addWidget(m_temperature, 0, Qt::AlignVCenter);
    row->addStretch(1);

    connect(m_manager, &WeatherManager::weatherChanged, this, &WeatherCollapsedView::refresh);
    refresh();
}

QString WeatherCollapsedView::temperatureText() const {
    return m_temperature->text();
}

void WeatherCollapsedView::refresh() {
    const WeatherData& weather = m_manager->weather();
    const QString symbol = weather.conditionIcon();
    if (symbol != m_symbolName) {
        m_symbolName = symbol;
        const int side = captionPixelSize + 2;
        m_symbol->setPixmap(
            Symbols::pixmap(symbol, QSize(side, side), NotchColors::accent(), devicePixelRatioF()));
    }
    m_temperature->setText(weather.temperatureString());
    setAccessibleName(QStringLiteral("Weather: %1, %2")
                          .arg(weather.temperatureString(), weather.conditionDescription()));
}
