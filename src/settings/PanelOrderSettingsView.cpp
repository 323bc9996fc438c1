/*
 * Builds the panel order page: one reorderable list inside a scroll area, filled from the
 * manager's sorted panels, with a reset button. Drags and Ctrl+arrow moves arrive as rowMoved and
 * are passed to the manager's reorder. The eye button calls toggleVisibility. panelOrderChanged
 * triggers rebuild. Unlike the hover page, each rebuild creates every row again, because panelRow
 * bakes the state into the row. The old rows are deleted later, and keyboard focus is carried
 * across by the panel identifier and the object name of the focused control.
 */
#include "settings/PanelOrderSettingsView.h"

#include "settings/ReorderableRowList.h"
#include "settings/SettingsStyle.h"
#include "support/Symbols.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int kSymbolSide = 14;
constexpr int kSymbolColumn = 16;
constexpr int kEyeSide = 13;
constexpr int kListMinimumHeight = 200;
} // namespace

PanelOrderSettingsView::PanelOrderSettingsView(const Managers& managers,
                                               const SettingsContext& context, QWidget* parent)
    : QWidget(parent), m_managers(managers) {
    Q_UNUSED(context);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);

    QLabel* title = SettingsStyle::label(QStringLiteral("Panel Order"), this);
    title->setFont(SettingsStyle::font(this, 13, QFont::DemiBold));
    layout->addWidget(title);
    layout->addWidget(SettingsStyle::footer(
        QStringLiteral("Drag to reorder. Toggle visibility with the eye icon."), this));

    QScrollArea* area = SettingsStyle::scrollArea(this);
    area->setMinimumHeight(kListMinimumHeight);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(area);
    auto* column = new QVBoxLayout(content);
    m_list = new ReorderableRowList(content);
    m_list->setObjectName(QStringLiteral("panelList"));
    // The destination is a place counted before the move, as the list reports it; moving row 1
    // down one place gives (1, 3).
    connect(m_list, &ReorderableRowList::rowMoved, this, [this](int source, int destination) {
        m_managers.panelOrderManager->reorder({source}, destination);
    });
    column->addWidget(m_list);
    column->addStretch(1);
    area->setWidget(content);
    layout->addWidget(area, 1);

    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    auto* reset = new QPushButton(QStringLiteral("Reset to Defaults"), this);
    reset->setObjectName(QStringLiteral("resetButton"));
    reset->setAutoDefault(false);
    reset->setFont(SettingsStyle::font(this, 11));
    connect(reset, &QPushButton::clicked, m_managers.panelOrderManager,
            &PanelOrderManager::resetToDefaults);
    footer->addWidget(reset);
    layout->addLayout(footer);

    connect(m_managers.panelOrderManager, &PanelOrderManager::panelOrderChanged, this,
            &PanelOrderSettingsView::rebuild);
    rebuild();
}

void PanelOrderSettingsView::rebuild() {
    // This is a copy, so the old rows can still be found after setRows replaces the list's own
    // list.
    const QList<QWidget*> old = m_list->rows();
    // The keyboard focus in a row goes to the same control of that panel's
    // new row, so a row moved or shown from the keyboard keeps it.
    QString focusedPanel;
    QString focusedControl;
    if (QWidget* focus = QApplication::focusWidget()) {
        for (QWidget* row : old) {
            // Matches a focus on the row itself or on any control inside it.
            if (row == focus || row->isAncestorOf(focus)) {
                focusedPanel = row->objectName();
                // An empty control name means that the row itself gets the focus back; this also
                // happens when the focused control has no object name.
                focusedControl = focus == row ? QString() : focus->objectName();
                // Set aside first, so that it does not hop to another control.
                focus->clearFocus();
                break;
            }
        }
    }
    QList<QWidget*> rows;
    for (const PanelOrderManager::PanelEntry& entry :
         m_managers.panelOrderManager->allPanelsSorted())
        rows.append(panelRow(entry));
    // setRows only takes the old rows out of the list and does not delete them, which the loop
    // below does.
    m_list->setRows(rows);
    // Deleted later: one of them may be sending the signal that led here.
    for (QWidget* row : old) {
        row->hide();
        row->deleteLater();
    }
    // When the focus was not in the list, no focus is given back.
    if (focusedPanel.isEmpty())
        return;
    for (QWidget* row : rows) {
        if (row->objectName() != focusedPanel)
            continue;
        // findChild searches the row's whole subtree and takes the first match. When no control
        // has that name, the focus falls back to the row.
        QWidget* control =
            focusedControl.isEmpty() ? nullptr : row->findChild<QWidget*>(focusedControl);
        (control ? control : row)->setFocus(Qt::OtherFocusReason);
        break;
    }
}

// Builds a row whose colours, icon, tooltip and accessible text all come from the entry as it is
// now. A change of visibility is shown only when rebuild makes a new row.
QWidget* PanelOrderSettingsView::panelRow(const PanelOrderManager::PanelEntry& entry) {
    PanelOrderManager* manager = m_managers.panelOrderManager;
    const QString id = entry.id;
    // An identifier unknown to ActivePanels gets its raw id as the name and the "questionmark"
    // symbol.
    const auto panel = ActivePanels::fromRawValue(id);
    const QPalette& colors = palette();
    const QColor accent = SettingsStyle::accentColor(colors);
    const QColor secondary = SettingsStyle::secondaryColor(colors);

    // An identifier that names no panel is shown as it is stored.
    const QString name = panel ? ActivePanels::label(*panel) : id;
    auto* row = new QWidget;
    row->setObjectName(id);
    row->setAccessibleName(name);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(10);

    QLabel* symbol =
        SettingsStyle::symbol(panel ? ActivePanels::icon(*panel) : QStringLiteral("questionmark"),
                              kSymbolSide, entry.isVisible ? accent : secondary, row);
    symbol->setObjectName(QStringLiteral("symbolLabel"));
    symbol->setFixedWidth(kSymbolColumn);
    symbol->setAlignment(Qt::AlignCenter);
    layout->addWidget(symbol);

    QLabel* nameLabel = SettingsStyle::label(name, row);
    nameLabel->setObjectName(QStringLiteral("nameLabel"));
    SettingsStyle::setTextColor(nameLabel,
                                entry.isVisible ? SettingsStyle::primaryColor(colors) : secondary);
    layout->addWidget(nameLabel);
    layout->addStretch(1);

    auto* eye = new QToolButton(row);
    eye->setObjectName(QStringLiteral("visibilityButton"));
    eye->setAutoRaise(true);
    eye->setIconSize(QSize(kEyeSide, kEyeSide));
    eye->setIcon(entry.isVisible ? Symbols::icon(QStringLiteral("eye.fill"), accent)
                                 : Symbols::icon(QStringLiteral("eye.slash"), secondary));
    eye->setToolTip(entry.isVisible ? QStringLiteral("Hide panel") : QStringLiteral("Show panel"));
    // Read by what it does to which panel; the description says the same,
    // in place of the tooltip that every eye shares.
    const QString action =
        (entry.isVisible ? QStringLiteral("Hide ") : QStringLiteral("Show ")) + name;
    eye->setAccessibleName(action);
    eye->setAccessibleDescription(action);
    // The identifier is captured by value, so the handler stays valid while the row lives; the
    // manager is the context object of the connection.
    connect(eye, &QToolButton::clicked, manager, [manager, id] { manager->toggleVisibility(id); });
    layout->addWidget(eye);
    return row;
}
