#include "settings/SettingsView.h"

#include "settings/AppearanceSettingsView.h"
#include "settings/FeatureSettingsView.h"
#include "settings/GeneralSettingsView.h"
#include "settings/HoverLayoutSettingsView.h"
#include "settings/PanelOrderSettingsView.h"
#include "settings/SettingsStyle.h"
#include "settings/SettingsWheelGuard.h"
#include "support/Symbols.h"

#include <QApplication>
#include <QKeyEvent>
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

// Esc pressed while a list or menu is open over the window belongs to that
// list or menu, which closes, and to nothing else. A picker's list closes
// itself as the key comes in but leaves it unclaimed, so the window's own
// Esc would close the window in the same stroke: the key is claimed for the
// list (a menu claims it itself).
class OpenListTakesEscape final : public QObject {
public:
    explicit OpenListTakesEscape(QWidget* view) : QObject(view), m_view(view) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ShortcutOverride &&
            static_cast<QKeyEvent*>(event)->matches(QKeySequence::Cancel) &&
            opensOverView(QApplication::activePopupWidget()))
            event->accept();
        return false;
    }

private:
    bool opensOverView(const QWidget* popup) const {
        for (const QWidget* w = popup; w; w = w->parentWidget()) {
            if (w == m_view)
                return true;
        }
        return false;
    }

    QWidget* m_view;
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
    // Esc closes the window, as it does a dialog; an open list or menu takes
    // it first and closes only itself.
    new OpenListTakesEscape(this);
    auto* close = new QShortcut(QKeySequence::Cancel, this);
    close->setContext(Qt::WindowShortcut);
    connect(close, &QShortcut::activated, this, [this] { window()->close(); });
}
