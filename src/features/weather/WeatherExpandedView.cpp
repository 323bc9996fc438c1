/*
 * Builds the expanded weather panel. A gradient background follows the condition code. Above it
 * sits either a reading (symbol, temperature, description, place and three measurement chips) or,
 * without one, a status line. A bottom row holds the place pager, the refresh button and the
 * update age. Four manager signals all lead to refresh, which picks reading or status and restates
 * the pager and the age. showAge arms a single-shot timer that rewrites the age while the panel is
 * visible; show and hide events restart and stop it. The const accessors read back what is shown.
 */
#include "features/weather/WeatherExpandedView.h"

#include "features/weather/WeatherManager.h"
#include "support/DecimalText.h"
#include "support/LocaleText.h"
#include "support/Symbols.h"
#include "ui/ActivityIndicator.h"
#include "ui/ElidedLabel.h"
#include "ui/ShownWatch.h"
#include "ui/SymbolButton.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Opacity runs from 0 to 1 and becomes the colour's alpha.
QColor whiteAt(double opacity) {
    QColor color(Qt::white);
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

// Starts from the application font, so only size and weight differ from the rest of the interface.
QFont fontOf(int pixelSize, int weight = QFont::Normal) {
    QFont font = QGuiApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

// Plain text keeps a value such as a place name containing "<" from being read as markup; the
// colour goes through the palette's WindowText role.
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

// Components are fractions from 0 to 1, not 0 to 255.
QColor rgb(double r, double g, double b) {
    return QColor::fromRgbF(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b));
}

// The gradient, clipped to a rounded rectangle, with the condition symbol
// large and faint behind the texts, beside the chips and never behind them.
class WeatherContent final : public QWidget {
public:
    using QWidget::QWidget;

    // Repaints, because both the gradient and the watermark depend on these three values.
    void setCondition(qint64 code, bool isDay, const QString& icon) {
        m_code = code;
        m_isDay = isDay;
        m_icon = icon;
        update();
    }
    // The widget filters the chips' own events so that it can repaint when they move or resize.
    void setChips(QList<QWidget*> chips) {
        m_chips = std::move(chips);
        // The symbol follows the chips when a longer value widens them.
        for (QWidget* chip : std::as_const(m_chips))
            chip->installEventFilter(this);
        update();
    }

    // 60 points right of and 5 above the centre, moved right as far as the
    // chips reach (and a gap), and made smaller where the panel's inner edge
    // leaves less room; none when less than half of it is left.
    QRect symbolRect() const {
        // Example: with a side of 80 in a 400 by 150 widget, the centre is (260, 70), so the
        // symbol starts at left 220 before the chips push it right.
        const int side = WeatherExpandedView::watermarkSize;
        const QPointF centre = QRectF(rect()).center() + QPointF(60, -5);
        int left = static_cast<int>(std::lround(centre.x() - side / 2.0));
        for (const QWidget* chip : m_chips) {
            // The chips sit in the reading's row, inside this widget.
            if (chip->isVisibleTo(this))
                left = std::max(left, chip->mapTo(this, QPoint(chip->width(), 0)).x() +
                                          WeatherExpandedView::chipGap);
        }
        // The room left before the right content margin; the symbol never crosses into it.
        const int room = width() - WeatherExpandedView::contentMargin - left;
        // The height also caps the side, so a short panel gets a smaller square.
        const int fitted = std::min({side, room, height()});
        // With a side of 80, a fitted size of 39 or less gives an empty rectangle and no symbol.
        if (fitted < side / 2)
            return {};
        // The top is worked out from the fitted size, so a shrunk symbol stays centred on the same
        // height.
        const int top = static_cast<int>(std::lround(centre.y() - fitted / 2.0));
        return {left, top, fitted, fitted};
    }

protected:
    // The event is passed on unchanged; this only repaints so the watermark follows a moved or
    // widened chip.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
            update();
        return QWidget::eventFilter(watched, event);
    }

    // The gradient and the watermark share one rounded outline.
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
        // Saving and restoring keeps the gradient's opacity from carrying over to the watermark.
        painter.save();
        painter.setOpacity(WeatherExpandedView::gradientOpacity);
        painter.fillPath(outline, gradient);
        painter.restore();
        // An empty icon, as the status view sets, leaves the gradient alone.
        if (m_icon.isEmpty())
            return;

        const QRect symbol = symbolRect();
        if (symbol.isEmpty())
            return;
        painter.save();
        // The clip keeps the faint symbol inside the rounded corners.
        painter.setClipPath(outline);
        painter.setOpacity(WeatherExpandedView::watermarkOpacity);
        Symbols::paint(painter, symbol, m_icon, Qt::white);
        painter.restore();
    }

private:
    qint64 m_code = 0;
    bool m_isDay = true;
    QString m_icon;
    QList<QWidget*> m_chips;
};

// A chip's symbol, glyphSide points square with a point of room on every
// side so that no edge of the glyph is cut, rendered for the pixel ratio of
// whatever it is painted on and placed at whole device pixels.
class ChipSymbol final : public QWidget {
public:
    static constexpr int glyphSide = 9;
    static constexpr int room = 1;

    // A glyph of 9 plus one point on each side gives a fixed 11 by 11 widget.
    ChipSymbol(const QString& symbol, QWidget* parent) : QWidget(parent), m_symbol(symbol) {
        setObjectName(QStringLiteral("symbol"));
        setFixedSize(glyphSide + 2 * room, glyphSide + 2 * room);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The device painted on: a screen's backing store, or an image of any
        // ratio when the widget is rendered into one.
        const QPaintDevice* device =
            painter.paintEngine() ? painter.paintEngine()->paintDevice() : nullptr;
        // The ratio comes from the device actually painted on, so rendering into an image at ratio
        // 2 gets a glyph drawn at ratio 2.
        const qreal ratio = device ? device->devicePixelRatioF() : devicePixelRatioF();
        const QPixmap glyph =
            Symbols::pixmap(m_symbol, QSize(glyphSide, glyphSide), whiteAt(0.5), ratio);
        if (glyph.isNull())
            return;
        const QSize pixels = glyph.size();
        // Example: width 11 at ratio 1.5 is 16.5 device pixels; a 13-pixel glyph gives floor(1.75)
        // = 1, drawn at 1/1.5 points, which lands on device pixel 1.
        const double x = std::floor((width() * ratio - pixels.width()) / 2);
        const double y = std::floor((height() * ratio - pixels.height()) / 2);
        painter.drawPixmap(QPointF(x / ratio, y / ratio), glyph);
    }

private:
    QString m_symbol;
};

// A measurement: a small symbol beside its value over its label, on a faint
// rounded background.
class WeatherChip final : public QWidget {
public:
    // The value label is 11-pixel medium at 0.9 opacity; the caption under it is 8-pixel at 0.4.
    WeatherChip(const QString& name, const QString& symbol, const QString& label, QWidget* parent)
        : QWidget(parent) {
        setObjectName(name);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(8, 4, 8, 4);
        row->setSpacing(4);
        row->addWidget(new ChipSymbol(symbol, this), 0, Qt::AlignVCenter);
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

    // The accessible name joins caption and value, for example "Humid: 64%".
    void setValue(const QString& value) {
        m_value->setText(value);
        setAccessibleName(m_label + QStringLiteral(": ") + value);
    }
    QString value() const { return m_value->text(); }

protected:
    // Only the background is painted here; the symbol and labels are child widgets drawn on top of
    // it.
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

    // Unchanged input is ignored. The accessible name counts from one: current 0 of 3 reads "Place
    // 1 of 3".
    void setPages(int count, int current) {
        if (count == m_count && current == m_current)
            return;
        m_count = count;
        m_current = current;
        setAccessibleName(QStringLiteral("Place %1 of %2").arg(current + 1).arg(count));
        // The size hint depends on the count, so the layout must ask for it again.
        updateGeometry();
        update();
    }
    int count() const { return m_count; }
    int current() const { return m_current; }

    QSize sizeHint() const override {
        // Three dots take 3·4 + 2·3 = 18 points; zero dots would give -3 and are clamped to 0.
        return {std::max(0, m_count * side + (m_count - 1) * gap), side};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        // Dots are centred in the height, and dot i starts at x = i·7.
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

// All three control buttons share this setup: 16 by 16, a 9-point symbol at 0.4 white, a tooltip
// equal to the accessible name, and focus by Tab only.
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

// Without a clock, the current UTC time is used.
WeatherExpandedView::WeatherExpandedView(WeatherManager* manager, Clock now, QWidget* parent)
    : QWidget(parent), m_manager(manager),
      m_now(now ? std::move(now) : Clock([] { return QDateTime::currentDateTimeUtc(); })),
      m_ageTimer(new QTimer(this)) {
    setObjectName(QStringLiteral("weatherExpandedView"));
    // The outer layout has no margins, so the gradient widget fills the whole view.
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);

    auto* content = new WeatherContent(this);
    m_content = content;
    m_content->setObjectName(QStringLiteral("weatherContent"));
    auto* rows = new QVBoxLayout(m_content);
    // contentMargin is also the right edge the watermark must stay clear of in symbolRect.
    rows->setContentsMargins(contentMargin, contentMargin, contentMargin, contentMargin);
    rows->setSpacing(6);
    stack->addWidget(m_content);

    // The reading: two rows.
    m_reading = new QWidget(m_content);
    m_reading->setObjectName(QStringLiteral("weatherReading"));
    auto* readingRows = new QVBoxLayout(m_reading);
    readingRows->setContentsMargins(0, 0, 0, 0);
    readingRows->setSpacing(6);
    rows->addWidget(m_reading);

    // Row 1: symbol and temperature; description and place.
    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    m_icon = new QLabel(m_content);
    m_icon->setObjectName(QStringLiteral("conditionIcon"));
    m_icon->setFixedSize(26, 26);
    // The symbol aligns to the top so it lines up with the top of the large temperature figure.
    top->addWidget(m_icon, 0, Qt::AlignTop);
    auto* reading = new QHBoxLayout;
    reading->setSpacing(1);
    m_temperature = textLabel(QStringLiteral("temperature"), 32, QFont::Thin, 1, m_content);
    reading->addWidget(m_temperature, 0, Qt::AlignTop);
    // The degree sign is its own smaller, fainter label, moved down 2 pixels, rather than part of
    // the temperature text.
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
    // The place is elided to one line of at most 260 pixels, so a long name cannot push the
    // temperature aside.
    m_place = new ElidedLabel(m_content);
    m_place->setObjectName(QStringLiteral("place"));
    m_place->setFont(fontOf(10));
    m_place->setColor(whiteAt(0.5));
    m_place->setMaxLines(1);
    m_place->setMaximumWidth(260);
    names->addWidget(m_place, 0, Qt::AlignRight);
    names->addStretch(1);
    top->addLayout(names);
    readingRows->addLayout(top);

    // Row 2: the chips.
    auto* chips = new QHBoxLayout;
    chips->setSpacing(chipGap);
    // Stretches on both sides centre the three chips in their row.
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
    readingRows->addLayout(chips);
    // Runs after the chips exist, so their moves and resizes reach the watermark.
    content->setChips({m_feelsChip, m_humidityChip, m_windChip});

    // Without a reading, the status line in its place: a progress sign or a
    // symbol, what is going on and what to do, and the place.
    m_status = new QWidget(m_content);
    m_status->setObjectName(QStringLiteral("weatherStatus"));
    auto* status = new QHBoxLayout(m_status);
    status->setContentsMargins(0, 12, 0, 12);
    status->setSpacing(8);
    auto* spinner = new ActivityIndicator(14, m_status);
    spinner->setObjectName(QStringLiteral("loadingIndicator"));
    spinner->setColor(whiteAt(0.8));
    m_loadingIndicator = spinner;
    status->addWidget(spinner, 0, Qt::AlignVCenter);
    m_statusSymbol = new QLabel(m_status);
    m_statusSymbol->setObjectName(QStringLiteral("statusSymbol"));
    m_statusSymbol->setFixedSize(18, 18);
    status->addWidget(m_statusSymbol, 0, Qt::AlignVCenter);
    // The texts stay together, in the middle of the height.
    auto* statusTexts = new QVBoxLayout;
    statusTexts->setSpacing(2);
    // The stretches above and below keep the two status texts together in the middle.
    statusTexts->addStretch(1);
    m_statusText = textLabel(QStringLiteral("statusText"), 12, QFont::Medium, 0.9, m_status);
    statusTexts->addWidget(m_statusText);
    m_statusDetail = textLabel(QStringLiteral("statusDetail"), 10, QFont::Normal, 0.5, m_status);
    statusTexts->addWidget(m_statusDetail);
    statusTexts->addStretch(1);
    status->addLayout(statusTexts);
    status->addStretch(1);
    m_statusPlace = new ElidedLabel(m_status);
    m_statusPlace->setObjectName(QStringLiteral("statusPlace"));
    m_statusPlace->setFont(fontOf(10));
    m_statusPlace->setColor(whiteAt(0.5));
    m_statusPlace->setMaxLines(1);
    m_statusPlace->setMaximumWidth(260);
    status->addWidget(m_statusPlace, 0, Qt::AlignVCenter);
    rows->addWidget(m_status);

    // Row 3: the place pager, the refresh button and the age.
    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(0);
    // The pager sits in its own widget so refresh can hide it as a whole.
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

    // The buttons only call the manager; what is shown changes later, through the manager's
    // signals.
    connect(previous, &QAbstractButton::clicked, m_manager,
            &WeatherManager::cycleToPreviousLocation);
    connect(next, &QAbstractButton::clicked, m_manager, &WeatherManager::cycleToNextLocation);
    connect(refreshButton, &QAbstractButton::clicked, m_manager, &WeatherManager::refreshWeather);

    // Each of these signals leads to a full refresh that reads the manager's current state, so
    // their order does not matter.
    connect(m_manager, &WeatherManager::weatherChanged, this, &WeatherExpandedView::refresh);
    connect(m_manager, &WeatherManager::isLoadingChanged, this, &WeatherExpandedView::refresh);
    connect(m_manager, &WeatherManager::savedLocationsChanged, this, &WeatherExpandedView::refresh);
    connect(m_manager, &WeatherManager::currentLocationIndexChanged, this,
            &WeatherExpandedView::refresh);

    // Single-shot, because showAge computes each next wait afresh.
    m_ageTimer->setSingleShot(true);
    connect(m_ageTimer, &QTimer::timeout, this, &WeatherExpandedView::showAge);
    // Fills every label before the first show.
    refresh();
    ShownWatch::attach(this, m_manager->watchers());
}

// Example: an update at 12:00 read at 11:59, at 12:00 itself, or an invalid time all give "Updated
// just now".
QString WeatherExpandedView::updatedAgoString(const QDateTime& lastUpdated, const QDateTime& now) {
    // A time still to come reads as just now.
    if (!lastUpdated.isValid() || !(lastUpdated < now))
        return QStringLiteral("Updated just now");
    return QStringLiteral("Updated ") + LocaleText::relative(lastUpdated, now);
}

// Codes 0 to 2 have separate day and night pairs; the other listed codes ignore isDay. Any
// unlisted code, including the -1 that showStatus passes, gets the default pair.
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
    // The reading and the status are never both visible; the age only shows with a reading.
    m_reading->setVisible(weather.hasReading);
    m_status->setVisible(!weather.hasReading);
    m_updatedAgo->setVisible(weather.hasReading);
    if (weather.hasReading)
        showReading(weather);
    else
        showStatus(weather);

    const qsizetype cities = m_manager->savedLocations().size();
    // The pager is hidden when there are no saved cities.
    m_locationControls->setVisible(cities > 0);
    // One dot more than the saved cities: 2 saved cities give 3 dots. The current dot is the
    // manager's index.
    static_cast<PageDots*>(m_pageDots)
        ->setPages(static_cast<int>(cities + 1),
                   static_cast<int>(m_manager->currentLocationIndex()));
    // Runs after the switch, since a reading that appears or disappears changes whether the age is
    // shown.
    showAge();
}

void WeatherExpandedView::showReading(const WeatherData& weather) {
    // Whole numbers as printf's "%.0f" writes them; "--" for a value no place has.
    const auto whole = [](double value, bool plausible) {
        return plausible ? DecimalText::fixed(value, 0) : QStringLiteral("--");
    };
    const QString icon = weather.conditionIcon();
    static_cast<WeatherContent*>(m_content)->setCondition(weather.weatherCode, weather.isDay, icon);
    // The pixmap is only rendered again when the icon name changes, at the device pixel ratio
    // current at that moment.
    if (icon != m_iconName) {
        m_iconName = icon;
        m_icon->setPixmap(Symbols::pixmap(icon, QSize(26, 26), Qt::white, devicePixelRatioF()));
    }
    m_icon->setAccessibleName(weather.conditionDescription());
    const QString temperature =
        whole(weather.temperature, WeatherData::isPlausibleTemperature(weather.temperature));
    m_temperature->setText(temperature);
    m_temperature->setAccessibleName(temperature + QStringLiteral(" degrees"));
    m_description->setText(weather.conditionDescription());
    m_place->setText(m_manager->currentLocationName());
    m_place->setAccessibleName(m_place->text());

    // The degree sign is added even to a missing value, giving "--°".
    static_cast<WeatherChip*>(m_feelsChip)
        ->setValue(
            whole(weather.feelsLike, WeatherData::isPlausibleTemperature(weather.feelsLike)) +
            QStringLiteral("°"));
    static_cast<WeatherChip*>(m_humidityChip)
        ->setValue(WeatherData::isPlausibleHumidity(weather.humidity)
                       ? LocaleText::percent(weather.humidity, 0)
                       : QStringLiteral("--%"));
    // Wind speed is shown as a bare whole number with no unit.
    static_cast<WeatherChip*>(m_windChip)
        ->setValue(whole(weather.windSpeed, WeatherData::isPlausibleWindSpeed(weather.windSpeed)));
}

void WeatherExpandedView::showStatus(const WeatherData& weather) {
    // Loading only counts when there is a place, so a view with no place shows the location symbol
    // even during a load.
    const bool hasPlace = !weather.locationName.isEmpty();
    const bool loading = hasPlace && m_manager->isLoading();
    QString symbol;
    if (!hasPlace) {
        symbol = QStringLiteral("location.fill");
        // The own position is missing; with saved cities there is somewhere to go.
        if (m_manager->savedLocations().isEmpty()) {
            m_statusText->setText(QStringLiteral("No place yet"));
            m_statusDetail->setText(QStringLiteral("Add a city in Settings › Features"));
        } else {
            m_statusText->setText(QStringLiteral("No position available"));
            m_statusDetail->setText(QStringLiteral("Step to a saved city with the arrows"));
        }
    } else if (loading) {
        m_statusText->setText(QStringLiteral("Loading weather..."));
        m_statusDetail->clear();
    } else {
        symbol = QStringLiteral("cloud.fill");
        m_statusText->setText(QStringLiteral("Weather unavailable"));
        m_statusDetail->clear();
    }
    // An empty detail is hidden, so the main status text stays centred alone.
    m_statusDetail->setVisible(!m_statusDetail->text().isEmpty());
    // The spinner and the status symbol are never both visible.
    m_loadingIndicator->setVisible(loading);
    m_statusSymbol->setVisible(!loading);
    // As with the condition icon, the status symbol is only rendered again when its name changes.
    if (symbol != m_statusSymbolName) {
        m_statusSymbolName = symbol;
        m_statusSymbol->setPixmap(
            Symbols::pixmap(symbol, QSize(18, 18), whiteAt(0.6), devicePixelRatioF()));
    }
    m_statusPlace->setVisible(hasPlace);
    // The status place is cleared when there is no place, so placeText never returns an old name.
    m_statusPlace->setText(hasPlace ? m_manager->currentLocationName() : QString());
    m_statusPlace->setAccessibleName(m_statusPlace->text());
    // The neutral colours, and no condition behind the texts.
    static_cast<WeatherContent*>(m_content)->setCondition(-1, true, QString());
}

// Each call sets the text and re-arms the timer, so a new reading restarts the schedule.
void WeatherExpandedView::showAge() {
    const QDateTime now = m_now();
    const WeatherData& weather = m_manager->weather();
    const QDateTime updated = weather.lastUpdated;
    // Only a reading has an age.
    m_updatedAgo->setText(weather.hasReading ? updatedAgoString(updated, now) : QString());
    // The text changes when the next whole minute since the update is reached.
    m_ageTimer->stop();
    // A hidden view, a missing reading or an invalid time leave the timer stopped.
    if (!isVisible() || !weather.hasReading || !updated.isValid())
        return;
    const qint64 elapsed = updated.msecsTo(now);
    // The timer fires at 30 s, then every 60 s after that. Example: 10 s elapsed gives 20 000 ms;
    // 95 s gives 60 000 − 65 000 % 60 000 = 55 000, firing at 150 s. An update 10 minutes in the
    // future gives 630 000 ms.
    const qint64 wait = elapsed < 30000 ? 30000 - elapsed : 60000 - (elapsed - 30000) % 60000;
    // The extra 5 ms lands the tick just past the boundary. The clamp keeps the wait between 5 ms
    // and one hour, so a far-future update does not overflow the int.
    m_ageTimer->start(static_cast<int>(std::clamp<qint64>(wait + 5, 5, 3600000)));
}

void WeatherExpandedView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The timer was stopped while hidden, so showing the view updates the text and arms the timer
    // again.
    showAge();
}

void WeatherExpandedView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_ageTimer->stop();
}

// isHidden reflects the widget's own hidden flag, so these checks work even when the whole view is
// not on screen.
bool WeatherExpandedView::isShowingLoading() const {
    return !m_status->isHidden() && !m_loadingIndicator->isHidden();
}

bool WeatherExpandedView::isShowingReading() const {
    return !m_reading->isHidden();
}

QString WeatherExpandedView::temperatureText() const {
    return m_temperature->text();
}

QString WeatherExpandedView::descriptionText() const {
    return m_description->text();
}

// The reading's place comes first; without a reading, the status place counts only while it is
// shown.
QString WeatherExpandedView::placeText() const {
    if (!m_reading->isHidden())
        return m_place->text();
    return m_statusPlace->isHidden() ? QString() : m_statusPlace->text();
}

QString WeatherExpandedView::statusText() const {
    return m_status->isHidden() ? QString() : m_statusText->text();
}

QString WeatherExpandedView::statusDetailText() const {
    return m_status->isHidden() || m_statusDetail->isHidden() ? QString() : m_statusDetail->text();
}

// The chip is found by object name, such as "windChip"; an unknown name gives an empty string.
QString WeatherExpandedView::chipValue(const QString& chipName) const {
    const auto* chip = findChild<const QWidget*>(chipName);
    return chip ? static_cast<const WeatherChip*>(chip)->value() : QString();
}

QString WeatherExpandedView::updatedAgoText() const {
    return m_updatedAgo->text();
}

int WeatherExpandedView::pageDotCount() const {
    // A hidden pager counts as no dots, even though the dots widget keeps its count.
    return m_locationControls->isHidden() ? 0 : static_cast<const PageDots*>(m_pageDots)->count();
}

QRect WeatherExpandedView::conditionSymbolRect() const {
    return static_cast<const WeatherContent*>(m_content)->symbolRect();
}

int WeatherExpandedView::currentPageDot() const {
    return static_cast<const PageDots*>(m_pageDots)->current();
}
