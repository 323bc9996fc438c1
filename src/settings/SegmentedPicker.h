#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;

// A labelled row of mutually exclusive buttons, one per option, the selected
// one filled with the accent colour. Each option has a title and a raw value;
// a click announces the raw value. A selection that is none of the raw values
// shows no button checked. The options read as radio buttons of a group
// named after the label; Tab stops at the checked one, the arrow keys pick the
// one before or after it.
class SegmentedPicker final : public QWidget {
    Q_OBJECT
public:
    using Option = QPair<QString, QString>; // title, raw value

    SegmentedPicker(const QString& label, const QList<Option>& options, QWidget* parent = nullptr);

    // Checks the option of that raw value (none when unknown); announces nothing.
    void setSelection(const QString& rawValue);
    // The raw value of the checked option; empty when none is checked.
    QString selection() const;
    // The button of an option, by raw value.
    QAbstractButton* button(const QString& rawValue) const;

Q_SIGNALS:
    void picked(const QString& rawValue);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateTabStop();

    QList<Option> m_options;
    QButtonGroup* m_group;
};
