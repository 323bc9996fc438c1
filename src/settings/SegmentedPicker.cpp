#include "settings/SegmentedPicker.h"

#include "settings/SettingsStyle.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

SegmentedPicker::SegmentedPicker(const QString& label, const QList<Option>& options,
                                 QWidget* parent)
    : QWidget(parent), m_options(options), m_group(new QButtonGroup(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!label.isEmpty())
        layout->addWidget(SettingsStyle::label(label, this));
    layout->addStretch(1);
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    for (int i = 0; i < options.size(); ++i) {
        auto* button = new QPushButton(options[i].first, this);
        button->setObjectName(options[i].second);
        button->setCheckable(true);
        button->setAutoDefault(false);
        m_group->addButton(button, i);
        segments->addWidget(button);
    }
    layout->addLayout(segments);
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) {
        if (id >= 0 && id < m_options.size())
            Q_EMIT picked(m_options[id].second);
    });
}

void SegmentedPicker::setSelection(const QString& rawValue) {
    // Unchecking every button is only possible while the group is not exclusive.
    m_group->setExclusive(false);
    for (int i = 0; i < m_options.size(); ++i)
        m_group->button(i)->setChecked(m_options[i].second == rawValue);
    m_group->setExclusive(true);
}

QString SegmentedPicker::selection() const {
    const int id = m_group->checkedId();
    return id >= 0 && id < m_options.size() ? m_options[id].second : QString();
}

QAbstractButton* SegmentedPicker::button(const QString& rawValue) const {
    for (int i = 0; i < m_options.size(); ++i) {
        if (m_options[i].second == rawValue)
            return m_group->button(i);
    }
    return nullptr;
}
