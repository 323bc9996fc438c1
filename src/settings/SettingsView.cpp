#include "settings/SettingsView.h"

#include "settings/AppearanceSettingsView.h"
#include "settings/FeatureSettingsView.h"
#include "settings/GeneralSettingsView.h"
#include "settings/HoverLayoutSettingsView.h"
#include "settings/PanelOrderSettingsView.h"
#include "settings/SettingsStyle.h"
#include "settings/SettingsWheelGuard.h"
#include "support/Symbols.h"

#include <QShortcut>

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
}
