#include "settings/SegmentedPicker.h"

#include "settings/SettingsStyle.h"
#include "ui/Accessibility.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

namespace {

// One option: the platform's button, filled with the accent colour while it
// is the one selected, its title then in the colour made to read on it. The
// platform's own pressed look is barely darker than the rest.
class SegmentButton final : public QPushButton {
public:
    SegmentButton(const QString& title, QWidget* parent) : QPushButton(title, parent) {}

protected:
    void paintEvent(QPaintEvent* event) override {
        if (!isChecked()) {
            QPushButton::paintEvent(event);
            return;
        }
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        option.state &= ~(QStyle::State_On | QStyle::State_Sunken);
        option.state |= QStyle::State_Raised;
        painter.drawControl(QStyle::CE_PushButtonBevel, option);
        // Inside the frame, which keeps showing focus.
        painter.setRenderHint(QPainter::Antialiasing, true);
        QPainterPath fill;
        fill.addRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 3, 3);
        painter.fillPath(fill, SettingsStyle::accentColor(option.palette));
        option.palette.setColor(QPalette::ButtonText,
                                option.palette.color(QPalette::HighlightedText));
        option.rect = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
        painter.drawControl(QStyle::CE_PushButtonLabel, option);
    }
};

} // namespace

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
        auto* button = new SegmentButton(options[i].first, this);
        button->setObjectName(options[i].second);
        button->setCheckable(true);
        button->setAutoDefault(false);
        button->installEventFilter(this);
        // Read as what it is, one choice of a group; Qt announces the
        // changes of its checked state.
        const QString title = options[i].first;
        Accessibility::describe(button, {.role = QAccessible::RadioButton,
                                         .name = [title] { return title; },
                                         .state =
                                             [button](QAccessible::State& state) {
                                                 state.checkable = true;
                                                 state.checked = button->isChecked();
                                             },
                                         .press = [button] { button->click(); }});
        m_group->addButton(button, i);
        segments->addWidget(button);
    }
    layout->addLayout(segments);
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) {
        if (id >= 0 && id < m_options.size())
            Q_EMIT picked(m_options[id].second);
    });
    connect(m_group, &QButtonGroup::idToggled, this, [this] { updateTabStop(); });
    Accessibility::describe(
        this,
        {.role = QAccessible::Grouping, .name = [label] { return label; }, .hasChildren = true});
    updateTabStop();
}

void SegmentedPicker::updateTabStop() {
    // One stop for Tab, like a group of radio buttons: the checked option,
    // or the first while none is; the arrow keys go to the others.
    const int stop = std::max(0, m_group->checkedId());
    for (int i = 0; i < m_options.size(); ++i)
        m_group->button(i)->setFocusPolicy(i == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

bool SegmentedPicker::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const int current = m_group->id(qobject_cast<QAbstractButton*>(watched));
    if (current < 0 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return QWidget::eventFilter(watched, event);
    const bool reversed = layoutDirection() == Qt::RightToLeft;
    int step = 0;
    switch (key->key()) {
    case Qt::Key_Left:
        step = reversed ? 1 : -1;
        break;
    case Qt::Key_Right:
        step = reversed ? -1 : 1;
        break;
    case Qt::Key_Up:
        step = -1;
        break;
    case Qt::Key_Down:
        step = 1;
        break;
    default:
        return QWidget::eventFilter(watched, event);
    }
    // The arrows pick the next option, and stop at either end.
    const int next = current + step;
    if (next >= 0 && next < m_options.size()) {
        QAbstractButton* button = m_group->button(next);
        button->setFocus(Qt::TabFocusReason);
        button->click();
    }
    return true;
}

void SegmentedPicker::setSelection(const QString& rawValue) {
    // Unchecking every button is only possible while the group is not exclusive.
    m_group->setExclusive(false);
    for (int i = 0; i < m_options.size(); ++i)
        m_group->button(i)->setChecked(m_options[i].second == rawValue);
    m_group->setExclusive(true);
    updateTabStop();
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
