#include "features/weather/WeatherHoverIndicator.h"

#include "features/weather/WeatherManager.h"
#include "support/Symbols.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>

WeatherHoverIndicator::WeatherHoverIndicator(WeatherManager* manager, QWidget* parent)
    : QWidget(parent), m_manager(manager), m_symbol(new QLabel(this)),
      m_temperature(new QLabel(this)) {
    setObjectName(QStringLiteral("weatherHoverIndicator"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    row->setSizeConstraint(QLayout::SetFixedSize);

    m_symbol->setObjectName(QStringLiteral("weatherSymbol"));
    m_symbol->setFixedSize(pointSize, pointSize);
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);

    m_temperature->setObjectName(QStringLiteral("weatherTemperature"));
    m_temperature->setTextFormat(Qt::PlainText);
    QFont font = QGuiApplication::font();
    font.setPixelSize(pointSize);
    font.setWeight(QFont::Medium);
    m_temperature->setFont(font);
    QPalette palette = m_temperature->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    m_temperature->setPalette(palette);
    row->addWidget(m_temperature, 0, Qt::AlignVCenter);

    connect(m_manager, &WeatherManager::weatherChanged, this, &WeatherHoverIndicator::refresh);
    refresh();
}

QString WeatherHoverIndicator::temperatureText() const {
    return m_temperature->text();
}

void WeatherHoverIndicator::refresh() {
    const WeatherData& weather = m_manager->weather();
    const QString symbol = weather.conditionIcon();
    if (symbol != m_symbolName) {
        m_symbolName = symbol;
        m_symbol->setPixmap(
            Symbols::pixmap(symbol, QSize(pointSize, pointSize), Qt::white, devicePixelRatioF()));
    }
    m_temperature->setText(weather.temperatureString());
    setAccessibleName(QStringLiteral("Weather: %1, %2")
                          .arg(weather.temperatureString(), weather.conditionDescription()));
}
