#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QHBoxLayout;
class QSlider;
class UserDefaults;

// A settings row: the title in a fixed-width column, a slider over a closed
// range in fixed steps, and the value's text in a fixed-width column, at
// least as wide as the widest text of a value in the range. Moving
// the slider writes the value at once, as an exact multiple of the step
// counted from the lower bound; refresh() shows the stored value again
// without writing it. A stored value outside the range puts the slider at the
// nearer end; one that is not finite puts it at the fallback.
class SettingsSlider final : public QWidget {
    Q_OBJECT
public:
    struct Range {
        double lower;
        double upper;
        double step;
        int decimals; // of the step and the bounds, at most 6
    };
    using Formatter = std::function<QString(double)>;

    // textWidth 0 (or no formatter) shows no value text; otherwise the value
    // column is at least textWidth wide.
    SettingsSlider(const QString& title, int titleWidth, Range range, double fallback,
                   Formatter text, int textWidth, std::function<double()> read,
                   std::function<void(double)> write, QWidget* parent = nullptr);

    // A slider on a number key of the user defaults, which follows every
    // change of the key; an absent key (or one that is not a number) reads
    // as the fallback.
    static SettingsSlider* forKey(UserDefaults* defaults, const QString& key, const QString& title,
                                  int titleWidth, Range range, double fallback, Formatter text,
                                  int textWidth, QWidget* parent = nullptr);

    // The value with that many decimals in the user's locale, then the
    // suffix; a value that is not finite shows "—".
    static Formatter decimalText(int decimals, const QString& suffix);
    // The value truncated to a whole number, then the suffix; a value that is
    // not finite or too large for a whole number shows "—".
    static Formatter wholeNumberText(const QString& suffix = {});

    // Gives the value columns of every slider row under `page` the width of
    // the widest among them, so all their tracks end at the same x.
    static void alignValueColumns(QWidget* page);

    void refresh();
    // Puts a widget after the value text.
    void addTrailingWidget(QWidget* widget);

    QSlider* slider() const { return m_slider; }
    QLabel* valueLabel() const { return m_valueLabel; }
    // The value written for a slider position, and the position shown for a value.
    double valueAt(int position) const;
    int positionFor(double value) const;

private:
    void moved(int position);
    // The widest text of a value in the range, in the value column's font.
    int widestValueText() const;

    long long m_scale = 1;
    long long m_lowerUnits = 0;
    long long m_stepUnits = 1;
    int m_positions = 0;
    double m_fallback;
    Formatter m_text;
    // What the tools read as the value: the shown text, or the number.
    Formatter m_accessibleText;
    std::function<double()> m_read;
    std::function<void(double)> m_write;
    QHBoxLayout* m_layout = nullptr;
    QSlider* m_slider = nullptr;
    QLabel* m_valueLabel = nullptr;
};
