/*
 * Maps a real-valued range onto integer slider positions by counting in fixed-point units of 10 to
 * the power of the decimals, so each position stands for exactly the lower bound plus a whole
 * number of steps. The constructor builds the title, the slider and an optional value label.
 * refresh() pulls the value through the read callback and places the slider with its signals
 * blocked; a move by the user goes through moved(), which writes the value of that position and
 * then refreshes. forKey() binds read and write to one user defaults key and refreshes the row
 * whenever that key changes.
 */
#include "settings/SettingsSlider.h"

#include "settings/SettingsStyle.h"
#include "support/LocaleText.h"
#include "support/SafeNumber.h"
#include "support/UserDefaults.h"
#include "ui/Accessibility.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace {
const QString kNoValue = QStringLiteral("—");
}

SettingsSlider::SettingsSlider(const QString& title, int titleWidth, Range range, double fallback,
                               Formatter text, int textWidth, std::function<double()> read,
                               std::function<void(double)> write, QWidget* parent)
    : QWidget(parent), m_fallback(fallback), m_text(std::move(text)), m_read(std::move(read)),
      m_write(std::move(write)) {
    // Capping at 6 keeps m_scale at most 1,000,000; decimals 2 gives m_scale 100.
    const int decimals = std::clamp(range.decimals, 0, 6);
    for (int i = 0; i < decimals; ++i)
        m_scale *= 10;
    // Rounds to whole units of the scale, so the bounds and step are compared as integers: with
    // m_scale 100, 0.25 becomes 25.
    const auto units = [this](double value) {
        return static_cast<long long>(SafeNumber::roundToInt(value * double(m_scale), 0));
    };
    m_lowerUnits = units(range.lower);
    // A step of zero, or one that rounds to zero units, still counts as one unit, so the division
    // below never divides by zero.
    m_stepUnits = std::max(1LL, units(range.step));
    // The highest position, rounded down: lower 0, upper 1, step 0.3 at one decimal gives (10 - 0)
    // / 3 = 3, so the top position is 0.9 and the upper bound is never reached. An upper bound
    // below the lower gives 0.
    m_positions =
        static_cast<int>(std::max(0LL, (units(range.upper) - m_lowerUnits) / m_stepUnits));

    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    QLabel* titleLabel = SettingsStyle::label(title, this);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    titleLabel->setFixedWidth(titleWidth);
    m_layout->addWidget(titleLabel);

    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setRange(0, m_positions);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(1);
    m_layout->addWidget(m_slider, 1);

    if (m_text && textWidth > 0) {
        m_valueLabel = SettingsStyle::label(QString(), this);
        m_valueLabel->setObjectName(QStringLiteral("valueLabel"));
        m_valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Fixed-pitch digits at the row's point size keep the text from changing width as the
        // value changes. The font is set before widestValueText() measures with it.
        QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        digits.setPointSizeF(font().pointSizeF());
        m_valueLabel->setFont(digits);
        m_valueLabel->setFixedWidth(std::max(textWidth, widestValueText()));
        m_layout->addWidget(m_valueLabel);
    }

    // A screen reader reads the slider by its title and its value as the row
    // shows it ("24h"), not by the position of its track.
    m_accessibleText = m_text ? m_text : decimalText(decimals, QString());
    const double step = double(m_stepUnits) / double(m_scale);
    Accessibility::describe(
        m_slider, {.role = QAccessible::Slider,
                   .name = [title] { return title; },
                   .value = [this] { return valueAt(m_slider->value()); },
                   .range =
                       [this] {
                           // The range reported is the values of the first and last positions,
                           // which can stop short of range.upper.
                           return Accessibility::Range{valueAt(0), valueAt(m_positions)};
                       },
                   .setValue = [this](double value) { m_slider->setValue(positionFor(value)); },
                   .step = step,
                   .valueText = [this] { return m_accessibleText(m_read()); }});

    // refresh() blocks the slider's signals, and the connection comes only after it, so showing
    // the stored value never writes it back.
    refresh();
    connect(m_slider, &QSlider::valueChanged, this, &SettingsSlider::moved);
}

SettingsSlider* SettingsSlider::forKey(UserDefaults* defaults, const QString& key,
                                       const QString& title, int titleWidth, Range range,
                                       double fallback, Formatter text, int textWidth,
                                       QWidget* parent) {
    auto* row = new SettingsSlider(
        title, titleWidth, range, fallback, std::move(text), textWidth,
        [defaults, key, fallback] { return defaults->numberValue(key).value_or(fallback); },
        [defaults, key](double value) { defaults->setDouble(key, value); }, parent);
    row->setObjectName(key);
    // The row is the connection's context, so the connection ends with the row; changes to other
    // keys are ignored.
    connect(defaults, &UserDefaults::changed, row, [row, key](const QString& changed) {
        if (changed == key)
            row->refresh();
    });
    return row;
}

SettingsSlider::Formatter SettingsSlider::decimalText(int decimals, const QString& suffix) {
    return [decimals, suffix](double value) {
        if (!std::isfinite(value))
            return kNoValue;
        return LocaleText::number(value, decimals) + suffix;
    };
}

SettingsSlider::Formatter SettingsSlider::wholeNumberText(const QString& suffix) {
    return [suffix](double value) {
        // An empty result, for a value that is not finite or does not fit, shows the dash.
        const auto whole = SafeNumber::toInt64(value);
        return whole ? QString::number(*whole) + suffix : kNoValue;
    };
}

int SettingsSlider::widestValueText() const {
    const QFontMetrics metrics(m_valueLabel->font());
    int widest = 0;
    // Measures the text of every position, so the cost grows with the number of steps in the
    // range.
    for (int position = 0; position <= m_positions; ++position)
        widest = std::max(widest, metrics.horizontalAdvance(m_text(valueAt(position))));
    // A pixel for the last glyph's overhang.
    return widest + 1;
}

void SettingsSlider::alignValueColumns(QWidget* page) {
    // findChildren searches all descendants, not only direct children. Rows without a value label
    // take no part, and the width is 0 when no row has one.
    const QList<SettingsSlider*> rows = page->findChildren<SettingsSlider*>();
    int width = 0;
    for (const SettingsSlider* row : rows) {
        if (row->m_valueLabel)
            width = std::max(width, row->m_valueLabel->minimumWidth());
    }
    for (SettingsSlider* row : rows) {
        if (row->m_valueLabel)
            row->m_valueLabel->setFixedWidth(width);
    }
}

double SettingsSlider::valueAt(int position) const {
    const long long clamped = std::clamp(position, 0, m_positions);
    // With lower 0.5, step 0.25 and two decimals, the units are 50 and 25, so position 3 gives (50
    // + 75) / 100 = 1.25. Positions out of range are clamped first.
    return double(m_lowerUnits + clamped * m_stepUnits) / double(m_scale);
}

int SettingsSlider::positionFor(double value) const {
    const double usable = std::isfinite(value) ? value : m_fallback;
    // Fractional steps from the lower bound: 1.3 in that same range gives (130 - 50) / 25 = 3.2,
    // which is rounded to position 3. Values past either end are clamped to 0 or m_positions.
    const double steps = (usable * double(m_scale) - double(m_lowerUnits)) / double(m_stepUnits);
    return SafeNumber::roundToInt(SafeNumber::clamp(steps, 0, m_positions, 0), 0);
}

void SettingsSlider::refresh() {
    const double value = m_read();
    {
        // Without the blocker, setValue would emit valueChanged, run moved(), and write the value
        // again.
        const QSignalBlocker blocker(m_slider);
        m_slider->setValue(positionFor(value));
    }
    if (m_valueLabel)
        m_valueLabel->setText(m_text(value));
    const QString spoken = m_accessibleText(value);
    // The change is announced only when the spoken text differs, with the value of the snapped
    // position.
    if (spoken != m_slider->accessibleDescription()) {
        m_slider->setAccessibleDescription(spoken);
        Accessibility::valueChanged(m_slider, valueAt(m_slider->value()));
    }
}

void SettingsSlider::addTrailingWidget(QWidget* widget) {
    m_layout->addWidget(widget);
}

void SettingsSlider::moved(int position) {
    m_write(valueAt(position));
    // Reading back after the write makes the slider, label and spoken text show what read returns,
    // not the raw position.
    refresh();
}
