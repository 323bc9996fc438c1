#include "settings/SettingsView.h"

#include "settings/AppearanceSettingsView.h"
#include "settings/FeatureSettingsView.h"
#include "settings/GeneralSettingsView.h"
#include "settings/HoverLayoutSettingsView.h"
#include "settings/PanelOrderSettingsView.h"
#include "settings/SettingsStyle.h"
#include "settings/SettingsWheelGuard.h"
#include "support/StoreWriter.h"
#include "support/Symbols.h"
#include "support/UserDefaults.h"
#include "ui/ElidedLabel.h"
#include "ui/SaveStatus.h"

#include <QCoreApplication>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>

#include <algorithm>

namespace {

using PageFactory = QWidget* (*)(const Managers&, const SettingsContext&, QWidget*);

template <typename Page>
QWidget* makePage(const Managers& managers, const SettingsContext& context, QWidget* parent) {
    return new Page(managers, context, parent);
}

struct PageRow {
    const char* title;
    const char* symbol;
    PageFactory make;
};

// The pages in tab order; a page joins the window with one row here.
constexpr PageRow kPages[] = {
    {"General", "gear", &makePage<GeneralSettingsView>},
    {"Appearance", "paintbrush", &makePage<AppearanceSettingsView>},
    {"Features", "square.grid.2x2", &makePage<FeatureSettingsView>},
    {"Hover Bar", "rectangle.split.3x1", &makePage<HoverLayoutSettingsView>},
    {"Panels", "list.number", &makePage<PanelOrderSettingsView>},
};

} // namespace

SettingsView::SettingsView(const Managers& managers, const SettingsContext& context,
                           QWidget* parent)
    : QTabWidget(parent) {
    setFixedSize(viewSize);
    setDocumentMode(true);
    const QColor tint = SettingsStyle::primaryColor(palette());
    for (const PageRow& page : kPages) {
        QWidget* view = page.make(managers, context, this);
        addTab(view, Symbols::icon(QString::fromLatin1(page.symbol), tint),
               QString::fromUtf8(page.title));
    }
    setCurrentIndex(0);
    // The wheel scrolls the pages rather than changing the controls it passes.
    new SettingsWheelGuard(this);
    // Esc closes the window, as it does a dialog; an open list of a picker
    // takes it first and closes only itself.
    auto* close = new QShortcut(QKeySequence::Cancel, this);
    close->setContext(Qt::WindowShortcut);
    connect(close, &QShortcut::activated, this, [this] { window()->close(); });

    if (managers.defaults) {
        m_saveStatus = new ElidedLabel(this);
        m_saveStatus->setObjectName(QStringLiteral("saveStatus"));
        m_saveStatus->setFont(SettingsStyle::font(this, SettingsStyle::captionPixelSize));
        m_saveStatus->setColor(SettingsStyle::secondaryColor(palette()));
        const StoreWriter* writer = managers.defaults->writer();
        SaveStatus::follow(m_saveStatus, writer);
        connect(writer, &StoreWriter::failureChanged, this, &SettingsView::placeSaveStatus);
        placeSaveStatus();
    }
}

void SettingsView::placeSaveStatus() {
    auto* pages = findChild<QStackedWidget*>(QString(), Qt::FindDirectChildrenOnly);
    if (!pages)
        return;
    if (m_saveStatus->isHidden()) {
        pages->setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        // The pages end above the line, so that it covers nothing of them.
        QStyleOptionTabWidgetFrame option;
        initStyleOption(&option);
        const QRect area = style()->subElementRect(QStyle::SE_TabWidgetTabContents, &option, this);
        constexpr int margin = 12;
        constexpr int padding = 4;
        const int width = std::max(1, area.width() - 2 * margin);
        const int line = m_saveStatus->heightForWidth(width);
        pages->setMaximumHeight(std::max(0, area.height() - line - 2 * padding));
        m_saveStatus->setGeometry(area.left() + margin, area.bottom() + 1 - padding - line, width,
                                  line);
        m_saveStatus->raise();
    }
    // The tab view lays its pages out again, in the room they have now.
    QEvent relayout(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(this, &relayout);
}
