#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>

// A button drawn as a bare symbol in one colour: no bezel, no highlight of its
// own. The symbol is `symbolSize` points square, centred in the button; a
// disabled button draws it at half opacity.
class SymbolButton final : public QAbstractButton {
    Q_OBJECT

public:
    SymbolButton(const QString& symbol, double symbolSize, const QColor& tint,
                 QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);
    QColor tint() const { return m_tint; }
    void setTint(const QColor& tint);
    double symbolSize() const { return m_symbolSize; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    double m_symbolSize;
    QColor m_tint;
};
