#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLineEdit;
class SymbolButton;

// The input row of a list panel: a one-line text field (12 points, white, on a
// glass background with corner radius 6 and no border, padded 8 at the sides
// and 5 above and below) beside an add button (the symbol "plus.circle.fill",
// 16 points, mint). Return in the field and the button both announce
// submitted(); the button is enabled only while `canSubmit` accepts the text.
class AddFieldRow final : public QWidget {
    Q_OBJECT

public:
    AddFieldRow(const QString& placeholder, std::function<bool(const QString&)> canSubmit,
                QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    SymbolButton* addButton() const { return m_addButton; }

Q_SIGNALS:
    void submitted();

private:
    QLineEdit* m_field;
    SymbolButton* m_addButton;
};
