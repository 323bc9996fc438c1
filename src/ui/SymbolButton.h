#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>

// A button drawn as a bare symbol in one colour: no bezel, no highlight of its
// own. The symbol is `symbolSize` points square, centred in the button; a
// disabled button draws it at half opacity. Tab reaches it; the keyboard
// ring round it is the scope's (KeyboardFocus).
//
// Its label is never drawn: it is what assistive tools read for the button,
// the action a sighted user sees in the symbol ("Play", "Next track"). Give
// every symbol button one, and change it with the symbol when the action
// changes.
class SymbolButton final : public QAbstractButton {
    Q_OBJECT

public:
    SymbolButton(const QString& symbol, double symbolSize, const QColor& tint,
                 QWidget* parent = nullptr);
    SymbolButton(const QString& symbol, double symbolSize, const QColor& tint, const QString& label,
                 QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);
    QColor tint() const { return m_tint; }
    void setTint(const QColor& tint);
    double symbolSize() const { return m_symbolSize; }
    QString label() const { return accessibleName(); }
    void setLabel(const QString& label);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    double m_symbolSize;
    QColor m_tint;
};
