/*
 * Builds and keeps up the hovering bar of the collapsed notch: two wings beside a gap over the
 * camera notch, plus an optional bottom row, holding widget views made on demand by the
 * HoverWidgetViews factory. updateZones is driven by notch state, hover layout and visibility
 * signals. It builds the bar when hovering starts, fades it out when hovering stops, and otherwise
 * calls fillZones. fillZones gathers candidates per zone, creates and measures their views, hands
 * the widths to HoverLayoutManager, and places the ones that fit. alignWingTexts then puts the
 * wing texts on one baseline. m_views caches views, and m_placed marks those placed in the latest
 * pass.
 */
#include "shell/NotchCollapsedView.h"

#include "core/HoverLayoutManager.h"
#include "models/NotchState.h"
#include "shell/HoverWidgetVisibility.h"
#include "shell/NotchContentView.h"
#include "support/SafeNumber.h"
#include "support/UserDefaults.h"
#include "ui/OpacityTransition.h"
#include "ui/TextBaseline.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScopedValueRollback>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The inner margins a wing view came with, before its text was aligned.
const char* const kBaseMargins = "hoverBarBaseMargins";
// Set on a view whose minimum width this bar decides.
const char* const kImposedMinimum = "hoverBarMinimum";

// Rounds a layout constant to whole pixels, with 0 as SafeNumber's fallback.
int points(double value) {
    return SafeNumber::roundToInt(value, 0);
}

// The bottom row: its entries side by side, and a thin capsule in the gap
// after every entry that has a separator.
class BottomRow final : public QWidget {
public:
    explicit BottomRow(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("bottomRow"));
    }

    // Each entry pairs a widget in this row with whether a separator follows it. The capsules move
    // with the widgets, so the row repaints.
    void setEntries(QList<QPair<QWidget*, bool>> entries) {
        m_entries = std::move(entries);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        QColor colour(Qt::white);
        colour.setAlphaF(static_cast<float>(NotchCollapsedView::separatorOpacity));
        constexpr double width = NotchCollapsedView::separatorWidth;
        constexpr double height = NotchCollapsedView::separatorHeight;
        for (const auto& [entry, hasSeparator] : m_entries) {
            if (!hasSeparator || !entry)
                continue;
            // Trailing-aligned on the entry, then moved into the gap.
            const QRectF frame(entry->geometry());
            // The capsule's right edge is aligned with the entry's right edge, then moved by
            // separatorOffset. Example: an entry at x 40, width 60, with separator width 2 puts
            // the capsule at 98 plus the offset, vertically centred on the entry.
            const QRectF capsule(frame.x() + frame.width() - width +
                                     NotchCollapsedView::separatorOffset,
                                 frame.center().y() - height / 2, width, height);
            QPainterPath path;
            // A radius of half the width makes both ends fully round.
            path.addRoundedRect(capsule, width / 2, width / 2);
            painter.fillPath(path, colour);
        }
    }

private:
    QList<QPair<QWidget*, bool>> m_entries;
};

void clearLayout(QBoxLayout* layout) {
    // Removes items until none are left. The widgets stay parented to their zone, and fillZones
    // shows, hides or deletes them.
    while (QLayoutItem* item = layout->takeAt(0))
        delete item; // the item, not its widget
}

} // namespace

NotchCollapsedView::NotchCollapsedView(const Managers& managers, HoverWidgetViews widgets,
                                       WidgetFilter shouldShowWidget, QWidget* parent)
    : QWidget(parent), m_managers(managers), m_widgets(std::move(widgets)),
      m_shouldShowWidget(std::move(shouldShowWidget)) {
    setObjectName(QStringLiteral("NotchCollapsedView"));
    // With no filter given, the shared rule is used, capturing a copy of managers.
    if (!m_shouldShowWidget) {
        m_shouldShowWidget = [managers](const QString& id) {
            return HoverWidgetVisibility::isVisible(managers, id);
        };
    }
    NotchState* state = m_managers.notchState;
    connect(state, &NotchState::expandedStateChanged, this, &NotchCollapsedView::updateZones);
    connect(state, &NotchState::notchSizeChanged, this, &NotchCollapsedView::updateZones);
    connect(m_managers.hoverLayoutManager, &HoverLayoutManager::placementsChanged, this,
            &NotchCollapsedView::updateZones);
    connect(m_managers.hoverLayoutManager, &HoverLayoutManager::widgetWidthsChanged, this,
            &NotchCollapsedView::updateZones);
    connect(state, &NotchState::currentScreenChanged, this, &NotchCollapsedView::updateZones);
    // Visibility changes go through the same updateZones as layout changes. This object is the
    // context, so the connections end with it.
    HoverWidgetVisibility::observe(m_managers, this, [this] { updateZones(); });
    // Run once so a view created while already hovering shows its bar at once.
    updateZones();
}

QStringList NotchCollapsedView::shownWidgetIDs(const QList<HoverWidgetPlacement>& placements,
                                               const WidgetFilter& shouldShow) {
    QStringList ids;
    for (const HoverWidgetPlacement& placement : placements) {
        // Keeps the first occurrence of each id in placement order and drops ids the filter
        // rejects. A null filter shows nothing. Example: placements a, b, a with b rejected give
        // [a].
        if (!ids.contains(placement.id) && shouldShow && shouldShow(placement.id))
            ids.append(placement.id);
    }
    return ids;
}

QList<NotchCollapsedView::BottomRowEntry>
NotchCollapsedView::bottomRowEntries(const QList<HoverWidgetPlacement>& placements,
                                     const WidgetFilter& shouldShow) {
    const QStringList ids = shownWidgetIDs(placements, shouldShow);
    QList<BottomRowEntry> entries;
    for (qsizetype index = 0; index < ids.size(); ++index)
        entries.append({ids[index], index < ids.size() - 1});
    return entries;
}

double NotchCollapsedView::notchGapWidth(double notchWidth) {
    // A non-finite notch width counts as 0, and the result is never negative. Example: a NaN width
    // gives max(0, notchGapExtra).
    return std::max(0.0, SafeNumber::finiteOr(notchWidth, 0) + notchGapExtra);
}

bool NotchCollapsedView::shouldShowWidget(const QString& id) const {
    // A view needs both a factory for the id and the filter's approval.
    return m_widgets.contains(id) && m_shouldShowWidget(id);
}

void NotchCollapsedView::advanceAnimations(double seconds) {
    // Leaving bars are stepped along with the current one so their fade-outs progress. Pointers
    // already cleared by deletion are skipped.
    QList<QPointer<QWidget>> layouts = m_leavingLayouts;
    layouts.append(m_bar.root);
    for (const QPointer<QWidget>& layout : layouts) {
        if (layout)
            OpacityTransition::of(layout)->advance(seconds);
    }
}

void NotchCollapsedView::setLayoutFade(LayoutFade fade) {
    m_layoutFade = std::move(fade);
}

void NotchCollapsedView::updateZones() {
    // Drops leaving bars that were deleted at the end of their fade.
    m_leavingLayouts.removeAll(nullptr);
    // Any state other than hovering removes the bar. The first hovering update builds it, and
    // later ones only refill it.
    if (m_managers.notchState->expandedState() != NotchExpandedState::hovering) {
        removeHoveringLayout();
        return;
    }
    if (!m_bar.root)
        buildHoveringLayout();
    fillZones();
}

void NotchCollapsedView::buildHoveringLayout() {
    auto* root = new QWidget(this);
    root->setObjectName(QStringLiteral("hoveringLayout"));
    root->setGeometry(rect());
    // Clears every pointer left from an earlier bar before the new one is filled in.
    m_bar = HoverBar{};
    m_bar.root = root;

    m_bar.column = new QVBoxLayout(root);
    m_bar.column->setSpacing(0);

    auto* band = new QHBoxLayout;
    band->setContentsMargins(0, 0, 0, 0);
    band->setSpacing(0);

    m_bar.leftWing = new QWidget(root);
    m_bar.leftWing->setObjectName(QStringLiteral("leftWing"));
    m_bar.leftWing->setMaximumHeight(points(wingMaximumHeight));
    m_bar.leftWing->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_bar.leftLayout = new QHBoxLayout(m_bar.leftWing);
    m_bar.leftLayout->setContentsMargins(0, 0, 0, 0);
    m_bar.leftLayout->setSpacing(points(leftWingSpacing));

    m_bar.gap = new QWidget(root);
    m_bar.gap->setObjectName(QStringLiteral("notchGap"));

    m_bar.rightWing = new QWidget(root);
    m_bar.rightWing->setObjectName(QStringLiteral("rightWing"));
    m_bar.rightWing->setMaximumHeight(points(wingMaximumHeight));
    m_bar.rightWing->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_bar.rightLayout = new QHBoxLayout(m_bar.rightWing);
    // The right wing alone has trailing padding, keeping its widgets off the bar's right edge.
    m_bar.rightLayout->setContentsMargins(0, 0, points(rightWingTrailingPadding), 0);
    m_bar.rightLayout->setSpacing(points(rightWingSpacing));

    // Equal stretch: the room beside the gap is split evenly, so the gap
    // sits over the camera notch.
    band->addWidget(m_bar.leftWing, 1);
    band->addWidget(m_bar.gap, 0);
    band->addWidget(m_bar.rightWing, 1);
    m_bar.column->addLayout(band);
    // The stretch pushes the bottom row to the foot of the column, below the band.
    m_bar.column->addStretch(1);

    m_bar.bottomRow = new BottomRow(root);
    for (QWidget* zone : {m_bar.leftWing, m_bar.rightWing, m_bar.bottomRow})
        zone->installEventFilter(this);
    m_bar.bottomLayout = new QHBoxLayout(m_bar.bottomRow);
    m_bar.bottomLayout->setContentsMargins(0, 0, 0, 0);
    m_bar.bottomLayout->setSpacing(points(bottomRowSpacing));
    m_bar.column->addWidget(m_bar.bottomRow, 0, Qt::AlignHCenter);

    OpacityTransition* fade = OpacityTransition::of(root);
    // Starts fully transparent so the caller's fade hook, or the spring fade-in, brings it up from
    // 0. m_layoutFade gets true here and false in removeHoveringLayout.
    fade->setImmediately(0);
    if (m_layoutFade)
        m_layoutFade(root, true);
    else
        fade->fadeIn(NotchContentView::sizeSpring(m_managers.defaults));
}

void NotchCollapsedView::removeHoveringLayout() {
    // Views are descendants of the root, so they go with it, and the caches are simply emptied.
    m_views.clear();
    m_placed.clear();
    if (!m_bar.root) {
        m_bar = HoverBar{};
        return;
    }
    QWidget* leaving = m_bar.root;
    // The root moves to m_leavingLayouts so its fade keeps being stepped while a new bar may
    // already be built.
    m_bar = HoverBar{};
    m_leavingLayouts.append(leaving);
    if (m_layoutFade)
        m_layoutFade(leaving, false);
    else
        OpacityTransition::of(leaving)->fadeOut(NotchContentView::sizeSpring(m_managers.defaults),
                                                OpacityTransition::AtZero::Delete);
}

QWidget* NotchCollapsedView::viewFor(const QString& id, QWidget* parent) {
    // Reuses the cached view for the id. A null factory result is not cached, so the next pass
    // asks the factory again.
    if (QWidget* existing = m_views.value(id))
        return existing;
    QWidget* view = m_widgets.makeWidget(id, m_managers, parent);
    if (view) {
        view->setObjectName(QStringLiteral("hoverWidget.") + id);
        m_views.insert(id, view);
    }
    return view;
}

QWidget* NotchCollapsedView::widgetView(const QString& id) const {
    return m_placed.contains(id) ? m_views.value(id) : nullptr;
}

void NotchCollapsedView::measureViews() {
    QHash<QString, HoverLayoutManager::MeasuredWidth> widths;
    for (auto it = m_views.cbegin(); it != m_views.cend(); ++it) {
        QWidget* view = it.value();
        if (!view)
            continue;
        view->ensurePolished();
        // What the view asks for itself: the width this bar gave it at
        // least (below) does not count.
        const int own = view->property(kImposedMinimum).toBool() ? 0 : view->minimumWidth();
        const QSize hint = view->sizeHint();
        const int natural =
            std::min(std::max(hint.isValid() ? hint.width() : 0, own), view->maximumWidth());
        int minimum = natural;
        // Only a view allowed to shrink reports a smaller minimum, taken from its minimum size
        // hint and never above natural. Other views report natural as their minimum.
        if (view->sizePolicy().horizontalPolicy() & QSizePolicy::ShrinkFlag) {
            const QSize least = view->minimumSizeHint();
            minimum = std::min(natural, std::max(least.isValid() ? least.width() : 0, own));
        }
        widths.insert(it.key(), {double(natural), double(minimum)});
    }
    // The manager receives the whole set of current views' widths on each call.
    m_managers.hoverLayoutManager->setMeasuredWidths(widths);
}

void NotchCollapsedView::fillZones() {
    // Re-entry guard: a nested updateZones during this pass returns here. The flag also keeps
    // eventFilter from re-measuring, and is reset on scope exit.
    if (m_filling)
        return;
    const QScopedValueRollback filling(m_filling, true);
    HoverLayoutManager* layout = m_managers.hoverLayoutManager;
    const WidgetFilter shown = [this](const QString& id) { return shouldShowWidget(id); };

    // Every widget with something to show has a view in its zone, measured
    // before the rule decides which of them fit.
    QStringList left = shownWidgetIDs(layout->widgetsFor(HoverWidgetPosition::leftWing), shown);
    QStringList right = shownWidgetIDs(layout->widgetsFor(HoverWidgetPosition::rightWing), shown);
    QStringList bottom = shownWidgetIDs(layout->widgetsFor(HoverWidgetPosition::bottomRow), shown);
    // An id placed in several zones keeps only the first of left, right and bottom. Example: an id
    // placed in left and bottom is only a left candidate.
    for (const QString& id : left)
        right.removeAll(id);
    for (const QString& id : left + right)
        bottom.removeAll(id);
    const QStringList candidates = left + right + bottom;

    clearLayout(m_bar.leftLayout);
    clearLayout(m_bar.rightLayout);
    clearLayout(m_bar.bottomLayout);
    m_placed.clear();
    // Views that are no longer candidates are hidden and deleted later through the event loop.
    // Null entries are erased.
    for (auto it = m_views.begin(); it != m_views.end();) {
        if (!candidates.contains(it.key()) || !it.value()) {
            if (it.value()) {
                it.value()->hide();
                it.value()->deleteLater();
            }
            it = m_views.erase(it);
        } else {
            ++it;
        }
    }
    // Chooses the parent zone from the de-duplicated id lists.
    const auto containerOf = [&](const QString& id) {
        if (left.contains(id))
            return m_bar.leftWing;
        return right.contains(id) ? m_bar.rightWing : m_bar.bottomRow;
    };
    for (const QString& id : candidates)
        viewFor(id, containerOf(id));
    // Every candidate is measured before the layout decides which fit, so the decision sees each
    // view's current content.
    measureViews();

    // The manager picks, per zone, the candidates that fit and the width each gets.
    const HoverLayoutManager::HoverBarLayout bar = HoverWidgetVisibility::hoverBarLayout(
        m_managers, QSet<QString>(candidates.begin(), candidates.end()));
    auto addTo = [this, &bar](QHBoxLayout* zone, const QString& id) {
        QWidget* view = m_views.value(id);
        if (!view)
            return static_cast<QWidget*>(nullptr);
        // Never narrower than the rule counted it (a text at its readable
        // width), nor wider than it asks to be.
        const HoverLayoutManager::MeasuredWidth measured =
            m_managers.hoverLayoutManager->measuredWidth(id);
        // needed is the smaller of the width the layout allotted and the natural width, rounded
        // up. An id missing from bar.widths gives 0. Example: allotted 72.3 and natural 90 give
        // 73.
        const int needed =
            SafeNumber::toInt(std::ceil(std::min(bar.widths.value(id), measured.natural)), 0);
        // Once this bar has set a minimum, it rewrites it every pass so it can shrink as well as
        // grow. A view's own larger minimum is left alone. The property tells measureViews to
        // ignore the imposed value.
        if (view->property(kImposedMinimum).toBool() || view->minimumWidth() < needed) {
            view->setProperty(kImposedMinimum, true);
            view->setMinimumWidth(needed);
        }
        // Centred in its row; a view that expands vertically takes the
        // row's full height.
        const bool fillsRow = view->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag;
        zone->addWidget(view, 0, fillsRow ? Qt::Alignment() : Qt::AlignVCenter);
        view->show();
        m_placed.insert(id);
        return view;
    };
    for (const QString& id : bar.leftWing)
        addTo(m_bar.leftLayout, id);
    // Left views pack from the left edge and right views toward the right edge, with the stretches
    // taking the space between.
    m_bar.leftLayout->addStretch(1);
    m_bar.rightLayout->addStretch(1);
    for (const QString& id : bar.rightWing)
        addTo(m_bar.rightLayout, id);

    QList<QPair<QWidget*, bool>> entries;
    // Bottom order comes from the placements, filtered to what the layout kept, so separators are
    // decided among kept ids only.
    const QList<BottomRowEntry> bottomEntries =
        bottomRowEntries(layout->widgetsFor(HoverWidgetPosition::bottomRow),
                         [&bar](const QString& id) { return bar.bottomRow.contains(id); });
    for (const BottomRowEntry& entry : bottomEntries) {
        if (QWidget* view = addTo(m_bar.bottomLayout, entry.id))
            entries.append({view, entry.hasSeparator});
    }
    // A view that could not be created drops out of entries, so the last remaining entry is forced
    // to have no separator.
    if (!entries.isEmpty())
        entries.last().second = false;
    static_cast<BottomRow*>(m_bar.bottomRow)->setEntries(entries);
    // Candidates the layout did not fit keep their view and measurement, but are hidden.
    for (auto it = m_views.cbegin(); it != m_views.cend(); ++it) {
        if (it.value() && !m_placed.contains(it.key()))
            it.value()->hide();
    }

    const bool hasBottomRow = !entries.isEmpty();
    m_bar.bottomRow->setVisible(hasBottomRow);
    // The gap tracks the current notch width plus notchGapExtra.
    m_bar.gap->setFixedWidth(points(notchGapWidth(m_managers.notchState->notchSize().width())));
    // Bottom padding is applied only while the bottom row is shown.
    m_bar.column->setContentsMargins(points(sidePadding), points(bandTopPadding),
                                     points(sidePadding),
                                     hasBottomRow ? points(bottomRowBottomPadding) : 0);
    // All layouts are activated now so geometry is current when alignWingTexts maps view
    // positions.
    m_bar.column->activate();
    m_bar.leftLayout->activate();
    m_bar.rightLayout->activate();
    m_bar.bottomLayout->activate();
    alignWingTexts();
}

void NotchCollapsedView::alignWingTexts() {
    if (!m_bar.root)
        return;
    // Each view is centred in its wing and sets its text in its own way: the
    // texts are put on one baseline, the left wing's first. A view moves
    // within itself, as far as its margins allow: what its layout adds
    // above, it takes below.
    std::optional<double> reference;
    for (QBoxLayout* wing : {static_cast<QBoxLayout*>(m_bar.leftLayout),
                             static_cast<QBoxLayout*>(m_bar.rightLayout)}) {
        for (int i = 0; i < wing->count(); ++i) {
            QWidget* view = wing->itemAt(i)->widget();
            QLayout* inner = view ? view->layout() : nullptr;
            if (!inner)
                continue;
            // Base margins are recorded once per view, before any shift, and reused on every later
            // pass.
            if (!view->property(kBaseMargins).isValid())
                view->setProperty(kBaseMargins, QVariant::fromValue(inner->contentsMargins()));
            const QMargins base = view->property(kBaseMargins).value<QMargins>();
            // shifted is how far an earlier pass moved the view, so the baseline is compared as if
            // unshifted.
            const int shifted = inner->contentsMargins().top() - base.top();
            const std::optional<double> baseline = TextBaseline::of(view);
            int shift = 0;
            if (baseline) {
                const double unshifted =
                    view->mapTo(m_bar.root, QPoint(0, 0)).y() + *baseline - shifted;
                if (reference)
                    shift = std::clamp(SafeNumber::roundToInt(*reference - unshifted, 0),
                                       -base.top(), base.bottom());
                else
                    reference = unshifted;
            }
            // A view with no baseline gets shift 0, which restores its base margins.
            if (shift != shifted) {
                inner->setContentsMargins(base.left(), base.top() + shift, base.right(),
                                          base.bottom() - shift);
                inner->activate();
            }
        }
    }
}

bool NotchCollapsedView::eventFilter(QObject* watched, QEvent* event) {
    // A view asks for another size (a new title, a new event): measured
    // again, and laid out again when that changes the bar.
    if (event->type() == QEvent::LayoutRequest && m_bar.root && !m_filling &&
        (watched == m_bar.leftWing || watched == m_bar.rightWing || watched == m_bar.bottomRow)) {
        // Only the measurements are refreshed here; fillZones is not called directly.
        measureViews();
        // Once the wing has laid its views out again.
        QMetaObject::invokeMethod(this, &NotchCollapsedView::alignWingTexts, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void NotchCollapsedView::resizeEvent(QResizeEvent*) {
    if (m_bar.root) {
        // The bar root always covers the whole view, so the layouts and baselines are redone on
        // each resize.
        m_bar.root->setGeometry(rect());
        m_bar.column->activate();
        alignWingTexts();
    }
}

void NotchCollapsedView::mousePressEvent(QMouseEvent* event) {
    // Only the hovering bar answers taps; the collapsed notch is bare.
    const bool hovering =
        m_managers.notchState->expandedState() == NotchExpandedState::hovering && m_bar.root;
    // An ignored press passes to the parent, and m_pressed is cleared so a later release is not
    // taken as a tap.
    if (!hovering || event->button() != Qt::LeftButton) {
        m_pressed = false;
        event->ignore();
        return;
    }
    m_pressed = true;
    event->accept();
}

void NotchCollapsedView::mouseReleaseEvent(QMouseEvent* event) {
    // A tap needs the left-button press and release both on this view, the release inside its
    // rect, while the notch is still hovering.
    const bool tapped = m_pressed && event->button() == Qt::LeftButton &&
                        rect().contains(event->position().toPoint()) &&
                        m_managers.notchState->expandedState() == NotchExpandedState::hovering;
    m_pressed = false;
    if (!tapped) {
        event->ignore();
        return;
    }
    event->accept();
    // The empty-space tap opens the panel on whatever panel was shown last.
    m_managers.notchState->setExpandedState(NotchExpandedState::expanded);
}
