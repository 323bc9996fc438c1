#include "features/weather/WeatherExpandedView.h"

#include "extensions/NotchColors.h"
#include "features/weather/WeatherManager.h"
#include "support/DecimalText.h"
#include "support/Symbols.h"
#include "ui/ActivityIndicator.h"
#include "ui/ElidedLabel.h"
#include "ui/ShownWatch.h"
#include "ui/SymbolButton.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QColor whiteAt(double opacity) {
    QColor color(Qt::white);
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

QFont fontOf(int pixelSize, int weight = QFont::Normal) {
    QFont font = QGuiApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

QLabel* textLabel(const QString& name, int pixelSize, int weight, double opacity, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setFont(fontOf(pixelSize, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, whiteAt(opacity));
    label->setPalette(palette);
    return label;
}

QColor rgb(double r, double g, double b) {
    return QColor::fromRgbF(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b));
}

// The gradient, clipped to a rounded rectangle, with the condition symbol
// large and faint behind the texts.
class WeatherContent final : public QWidget {
public:
    using QWidget::QWidget;

    void setCondition(qint64 code, bool isDay, const QString& icon) {
        m_code = code;
        m_isDay = isDay;
        m_icon = icon;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        const QRectF area = rect();
        QPainterPath outline;
        outline.addRoundedRect(area, WeatherExpandedView::cornerRadius,
                               WeatherExpandedView::cornerRadius);
        const auto [first, second] = WeatherExpandedView::gradientColors(m_code, m_isDay);
        QLinearGradient gradient(area.topLeft(), area.bottomRight());
        gradient.setColorAt(0, first);
        gradient.setColorAt(1, second);
        painter.save();
        painter.setOpacity(WeatherExpandedView::gradientOpacity);
        painter.fillPath(outline, gradient);
        painter.restore();

        // 60 points right of and 5 above the centre.
        const double side = WeatherExpandedView::watermarkSize;
        const QPointF centre = area.center() + QPointF(60, -5);
        painter.save();
        painter.setClipPath(outline);
        painter.setOpacity(WeatherExpandedView::watermarkOpacity);
        Symbols::paint(painter, QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side),
                       m_icon, Qt::white);
        painter.restore();
    }

private:
    qint64 m_code = 0;
    bool m_isDay = true;
    QString m_icon;
};

// A measurement: a small symbol beside its value over its label, on a faint
// rounded background.
class WeatherChip final : public QWidget {
public:
    WeatherChip(const QString& name, const QString& symbol, const QString& label, QWidget* parent)
        : QWidget(parent) {
        setObjectName(name);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(8, 4, 8, 4);
        row->setSpacing(4);
        auto* icon = new QLabel(this);
        icon->setPixmap(Symbols::pixmap(symbol, QSize(9, 9), whiteAt(0.5), devicePixelRatioF()));
        icon->setFixedSize(9, 9);
        row->addWidget(icon, 0, Qt::AlignVCenter);
        auto* column = new QVBoxLayout;
        column->setSpacing(0);
        m_value = textLabel(QStringLiteral("value"), 11, QFont::Medium, 0.9, this);
        column->addWidget(m_value);
        QLabel* caption = textLabel(QStringLiteral("label"), 8, QFont::Normal, 0.4, this);
        caption->setText(label);
        column->addWidget(caption);
        row->addLayout(column);
        m_label = label;
    }

    void setValue(const QString& value) {
        m_value->setText(value);
        setAccessibleName(m_label + QStringLiteral(": ") + value);
    }
    QString value() const { return m_value->text(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(shape, whiteAt(0.08));
    }

private:
    QLabel* m_value;
    QString m_label;
};

// One dot per place of the ring, the shown one bright.
class PageDots final : public QWidget {
public:
    static constexpr int side = 4;
    static constexpr int gap = 3;

    explicit PageDots(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("pageDots"));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    void setPages(int count, int current) {
        if (count == m_count && current == m_current)
            return;
        m_count = count;
        m_current = current;
        setAccessibleName(QStringLiteral("Place %1 of %2").arg(current + 1).arg(count));
        updateGeometry();
        update();
    }
    int count() const { return m_count; }
    int current() const { return m_current; }

    QSize sizeHint() const override {
        return {std::max(0, m_count * side + (m_count - 1) * gap), side};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        const double top = (height() - side) / 2.0;
        for (int i = 0; i < m_count; ++i) {
            painter.setBrush(whiteAt(i == m_current ? 0.8 : 0.2));
            painter.drawEllipse(QRectF(i * (side + gap), top, side, side));
        }
    }

private:
    int m_count = 0;
    int m_current = 0;
};

SymbolButton* controlButton(const QString& name, const QString& symbol,
                            const QString& accessibleName, QWidget* parent) {
    auto* button = new SymbolButton(symbol, 9, whiteAt(0.4), parent);
    button->setObjectName(name);
    button->setAccessibleName(accessibleName);
    button->setToolTip(accessibleName);
    button->setFixedSize(16, 16);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

} // namespace

WeatherExpandedView::WeatherExpandedView(WeatherManager* manager, Clock now, QWidget* parent)
    : QWidget(parent), m_manager(manager),
      m_now(now ? std::move(now) : Clock([] { return QDateTime::currentDateTimeUtc(); })),
      m_ageTimer(new QTimer(this)) {
    setObjectName(QStringLiteral("weatherExpandedView"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);

    // Loading: a progress sign over its caption, 16 points above and below.
    m_loading = new QWidget(this);
    m_loading->setObjectName(QStringLiteral("loadingView"));
    auto* loading = new QVBoxLayout(m_loading);
    loading->setContentsMargins(0, 16, 0, 16);
    loading->setSpacing(8);
    loading->addStretch(1);
    auto* spinner = new ActivityIndicator(14, m_loading);
    spinner->setColor(whiteAt(0.8));
    loading->addWidget(spinner, 0, Qt::AlignHCenter);
    QLabel* caption = textLabel(QStringLiteral("loadingText"), 10, QFont::Normal, 1, m_loading);
    QPalette tertiary = caption->palette();
    tertiary.setColor(QPalette::WindowText, NotchColors::tertiary());
    caption->setPalette(tertiary);
    caption->setText(QStringLiteral("Loading weather..."));
    loading->addWidget(caption, 0, Qt::AlignHCenter);
    loading->addStretch(1);
    stack->addWidget(m_loading);

    auto* content = new WeatherContent(this);
    m_content = content;
    m_content->setObjectName(QStringLiteral("weatherContent"));
    auto* rows = new QVBoxLayout(m_content);
    rows->setContentsMargins(10, 10, 10, 10);
    rows->setSpacing(6);
    stack->addWidget(m_content);

    // Row 1: symbol and temperature; description and place.
    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    m_icon = new QLabel(m_content);
    m_icon->setObjectName(QStringLiteral("conditionIcon"));
    m_icon->setFixedSize(26, 26);
    top->addWidget(m_icon, 0, Qt::AlignTop);
    auto* reading = new QHBoxLayout;
    reading->setSpacing(1);
    m_temperature = textLabel(QStringLiteral("temperature"), 32, QFont::Thin, 1, m_content);
    reading->addWidget(m_temperature, 0, Qt::AlignTop);
    QLabel* degree = textLabel(QStringLiteral("degree"), 18, QFont::Thin, 0.7, m_content);
    degree->setText(QStringLiteral("°"));
    degree->setContentsMargins(0, 2, 0, 0);
    reading->addWidget(degree, 0, Qt::AlignTop);
    top->addLayout(reading);
    top->addStretch(1);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    names->setContentsMargins(0, 4, 0, 0);
    m_description = textLabel(QStringLiteral("description"), 12, QFont::Medium, 0.9, m_content);
    m_description->setAlignment(Qt::AlignRight);
    names->addWidget(m_description, 0, Qt::AlignRight);
    m_place = new ElidedLabel(m_content);
    m_place->setObjectName(QStringLiteral("place"));
    m_place->setFont(fontOf(10));
    m_place->setColor(whiteAt(0.5));
    m_place->setMaxLines(1);
    m_place->setMaximumWidth(260);
    names->addWidget(m_place, 0, Qt::AlignRight);
    names->addStretch(1);
    top->addLayout(names);
    rows->addLayout(top);

    // Row 2: the chips.
    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    chips->addStretch(1);
    m_feelsChip = new WeatherChip(QStringLiteral("feelsChip"), QStringLiteral("thermometer"),
                                  QStringLiteral("Feels"), m_content);
    m_humidityChip = new WeatherChip(QStringLiteral("humidityChip"), QStringLiteral("humidity"),
                                     QStringLiteral("Humid"), m_content);
    m_windChip = new WeatherChip(QStringLiteral("windChip"), QStringLiteral("wind"),
                                 QStringLiteral("Wind"), m_content);
    chips->addWidget(m_feelsChip);
    chips->addWidget(m_humidityChip);
    chips->addWidget(m_windChip);
    chips->addStretch(1);
    rows->addLayout(chips);

    // Row 3: the place pager, the refresh button and the age.
    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(0);
    m_locationControls = new QWidget(m_content);
    m_locationControls->setObjectName(QStringLiteral("locationControls"));
    auto* pager = new QHBoxLayout(m_locationControls);
    pager->setContentsMargins(0, 0, 0, 0);
    pager->setSpacing(6);
    SymbolButton* previous =
        controlButton(QStringLiteral("previousLocation"), QStringLiteral("chevron.left"),
                      QStringLiteral("Previous place"), m_locationControls);
    pager->addWidget(previous);
    m_pageDots = new PageDots(m_locationControls);
    pager->addWidget(m_pageDots, 0, Qt::AlignVCenter);
    SymbolButton* next =
        controlButton(QStringLiteral("nextLocation"), QStringLiteral("chevron.right"),
                      QStringLiteral("Next place"), m_locationControls);
    pager->addWidget(next);
    bottom->addWidget(m_locationControls);
    bottom->addStretch(1);
    SymbolButton* refreshButton =
        controlButton(QStringLiteral("refreshButton"), QStringLiteral("arrow.clockwise"),
                      QStringLiteral("Refresh weather"), m_content);
    bottom->addWidget(refreshButton);
    m_updatedAgo = textLabel(QStringLiteral("updatedAgo"), 9, QFont::Normal, 0.3, m_content);
    bottom->addWidget(m_updatedAgo, 0, Qt::AlignVCenter);
    rows->addLayout(bottom);

    connect(previous, &QAbstractButton::clicked, m_manager,
            &WeatherManager::cycleToPreviousLocation);
    connect(next, &QAbstractButton::clicked, m_manager, &WeatherManager::cycleToNextLocation);
    connect(refreshButton, &QAbstractButton::clicked, m_manager, &WeatherManager::refreshWeather);

    connect(m_manager, &WeatherManager::weatherChanged, this, &WeatherExpandedView::refresh);
    connect(m_manager, &WeatherManager::isLoadingChanged, this, &WeatherExpandedView::refresh);
    connect(m_manager, &WeatherManager::savedLocationsChanged, this, &WeatherExpandedView::refresh);
    connect(m_manager, &WeatherManager::currentLocationIndexChanged, this,
            &WeatherExpandedView::refresh);

    m_ageTimer->setSingleShot(true);
    connect(m_ageTimer, &QTimer::timeout, this, &WeatherExpandedView::showAge);
    refresh();
    ShownWatch::attach(this, m_manager->watchers());
}

QString WeatherExpandedView::updatedAgoString(const QDateTime& lastUpdated, const QDateTime& now) {
    const qint64 minutes = lastUpdated.isValid() ? lastUpdated.secsTo(now) / 60 : 0;
    if (minutes < 1)
        return QStringLiteral("Updated just now");
    if (minutes == 1)
        return QStringLiteral("Updated 1 min ago");
    return QStringLiteral("Updated %1 min ago").arg(minutes);
}

std::pair<QColor, QColor> WeatherExpandedView::gradientColors(qint64 code, bool isDay) {
    switch (code) {
    case 0:
        return isDay ? std::pair{rgb(0.95, 0.7, 0.2), rgb(0.9, 0.4, 0.1)}
                     : std::pair{rgb(0.1, 0.1, 0.35), rgb(0.05, 0.05, 0.2)};
    case 1:
        return isDay ? std::pair{rgb(0.85, 0.65, 0.2), rgb(0.5, 0.6, 0.8)}
                     : std::pair{rgb(0.1, 0.12, 0.3), rgb(0.08, 0.08, 0.2)};
    case 2:
        return isDay ? std::pair{rgb(0.4, 0.6, 0.85), rgb(0.55, 0.55, 0.7)}
                     : std::pair{rgb(0.12, 0.15, 0.3), rgb(0.1, 0.1, 0.22)};
    case 3:
        return {rgb(0.35, 0.38, 0.45), rgb(0.25, 0.28, 0.35)};
    case 45:
    case 48:
        return {rgb(0.4, 0.42, 0.48), rgb(0.3, 0.32, 0.38)};
    case 51:
    case 53:
    case 55:
        return {rgb(0.3, 0.4, 0.55), rgb(0.2, 0.3, 0.45)};
    case 61:
    case 63:
    case 65:
    case 80:
    case 81:
    case 82:
        return {rgb(0.15, 0.25, 0.5), rgb(0.1, 0.18, 0.38)};
    case 66:
    case 67:
        return {rgb(0.2, 0.35, 0.55), rgb(0.15, 0.2, 0.4)};
    case 71:
    case 73:
    case 75:
    case 77:
    case 85:
    case 86:
        return {rgb(0.5, 0.55, 0.65), rgb(0.35, 0.4, 0.5)};
    case 95:
    case 96:
    case 99:
        return {rgb(0.15, 0.1, 0.3), rgb(0.25, 0.15, 0.4)};
    default:
        return {rgb(0.2, 0.2, 0.25), rgb(0.15, 0.15, 0.2)};
    }
}

void WeatherExpandedView::refresh() {
    const WeatherData& weather = m_manager->weather();
    const bool loading = m_manager->isLoading() && weather.locationName.isEmpty();
    m_loading->setVisible(loading);
    m_content->setVisible(!loading);

    const QString icon = weather.conditionIcon();
    static_cast<WeatherContent*>(m_content)->setCondition(weather.weatherCode, weather.isDay, icon);
    if (icon != m_iconName) {
        m_iconName = icon;
        m_icon->setPixmap(Symbols::pixmap(icon, QSize(26, 26), Qt::white, devicePixelRatioF()));
    }
    m_icon->setAccessibleName(weather.conditionDescription());
    m_temperature->setText(DecimalText::fixed(weather.temperature, 0));
    m_temperature->setAccessibleName(DecimalText::fixed(weather.temperature, 0) +
                                     QStringLiteral(" degrees"));
    m_description->setText(weather.conditionDescription());
    const bool hasPlace = !weather.locationName.isEmpty();
    m_place->setVisible(hasPlace);
    m_place->setText(hasPlace ? m_manager->currentLocationName() : QString());
    m_place->setAccessibleName(m_place->text());

    static_cast<WeatherChip*>(m_feelsChip)
        ->setValue(DecimalText::fixed(weather.feelsLike, 0) + QStringLiteral("°"));
    static_cast<WeatherChip*>(m_humidityChip)->setValue(QString::number(weather.humidity) + u'%');
    static_cast<WeatherChip*>(m_windChip)->setValue(DecimalText::fixed(weather.windSpeed, 0));

    const qsizetype cities = m_manager->savedLocations().size();
    m_locationControls->setVisible(cities > 0);
    static_cast<PageDots*>(m_pageDots)
        ->setPages(static_cast<int>(cities + 1),
                   static_cast<int>(m_manager->currentLocationIndex()));
    showAge();
}

void WeatherExpandedView::showAge() {
    const QDateTime now = m_now();
    const QDateTime updated = m_manager->weather().lastUpdated;
    m_updatedAgo->setText(updatedAgoString(updated, now));
    // The text changes when the next whole minute since the update is reached.
    m_ageTimer->stop();
    if (!isVisible() || !updated.isValid())
        return;
    const qint64 elapsed = updated.msecsTo(now);
    const qint64 wait = elapsed < 0 ? 60000 - elapsed : 60000 - elapsed % 60000;
    m_ageTimer->start(static_cast<int>(std::clamp<qint64>(wait + 5, 5, 3600000)));
}

void WeatherExpandedView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    showAge();
}

void WeatherExpandedView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_ageTimer->stop();
}

bool WeatherExpandedView::isShowingLoading() const {
    return !m_loading->isHidden();
}

QString WeatherExpandedView::temperatureText() const {
    return m_temperature->text();
}

QString WeatherExpandedView::descriptionText() const {
    return m_description->text();
}

QString WeatherExpandedView::placeText() const {
    return m_place->isHidden() ? QString() : m_place->text();
}

QString WeatherExpandedView::chipValue(const QString& chipName) const {
    const auto* chip = findChild<const QWidget*>(chipName);
    return chip ? static_cast<const WeatherChip*>(chip)->value() : QString();
}

QString WeatherExpandedView::updatedAgoText() const {
    return m_updatedAgo->text();
}

int WeatherExpandedView::pageDotCount() const {
    return m_locationControls->isHidden() ? 0 : static_cast<const PageDots*>(m_pageDots)->count();
}

int WeatherExpandedView::currentPageDot() const {
    return static_cast<const PageDots*>(m_pageDots)->current();
}
