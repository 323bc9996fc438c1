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

#include <QApplication>
#include <QKeyEvent>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>

#include <algorithm>
#include <utility>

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
    // Ctrl+Tab and Ctrl+Shift+Tab turn the page from any control. The tab
    // view hears them only as keys the control holding the keyboard leaves
    // unused, and a drop-down keeps every key that carries text (Ctrl+Tab
    // carries a tab) to look for an item: as shortcuts of the window they
    // come here first. An open list is a window of its own and keeps them.
    const std::pair<QKeySequence, int> turns[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1},
    };
    for (const auto& [keys, step] : turns) {
        auto* turn = new QShortcut(keys, this);
        turn->setContext(Qt::WindowShortcut);
        connect(turn, &QShortcut::activated, this, [this, step = step] { turnPage(step); });
    }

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

void SettingsView::turnPage(int step) {
    if (count() < 2)
        return;
    // As the tab view does it: to the next page that is enabled, round the
    // end, the keyboard going along to the page (to the tab bar if it lands
    // nowhere).
    int page = currentIndex();
    for (int pass = 0; pass < count(); ++pass) {
        page = (page + step + count()) % count();
        if (isTabEnabled(page)) {
            setCurrentIndex(page);
            break;
        }
    }
    if (!QApplication::focusWidget())
        tabBar()->setFocus();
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
