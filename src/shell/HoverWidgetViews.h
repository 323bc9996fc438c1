#pragma once

#include "core/AppConstants.h"
#include "models/NotchEnums.h"

#include <QString>

#include <functional>
#include <map>

class QWidget;
struct Managers;

// The view of each hover widget of the hover bar and the panel a tap on it
// opens. A widget without a row is never shown. A feature joins the hover bar
// by adding its one row to production() (and its rule to
// HoverWidgetVisibility); its view keeps an accessible name that says what
// it shows (see widgetTapTarget).
class HoverWidgetViews {
public:
    // Builds the widget's view, given its parent; called each time the hover
    // bar appears or the widget joins it.
    using Factory = std::function<QWidget*(const Managers& managers, QWidget* parent)>;

    struct Row {
        Factory makeView;
        // The panel a tap on the widget opens.
        ActivePanel panel = ActivePanel::media;
        // Wrapped views become one tap target (widgetTapTarget). An unwrapped
        // view has no padding and handles its own taps, calling
        // NotchState::expandToPanel() where it opens its panel.
        bool wrapped = true;
        // A wrapped view that gives up width when its zone is short of room
        // (its text is then cut); otherwise it keeps its natural width.
        bool shrinks = false;
    };

    static constexpr double tapTargetPadding = AppConstants::HoverBar::tapTargetPadding;

    // The hover widgets of the program.
    static HoverWidgetViews production();

    // Adds a row, replacing any row the id had.
    HoverWidgetViews& add(const QString& id, Row row);

    bool contains(const QString& id) const;
    const Row* row(const QString& id) const;

    // The widget of `id`, wrapped as its row says; nullptr when the id has no
    // row or its factory makes nothing.
    QWidget* makeWidget(const QString& id, const Managers& managers, QWidget* parent) const;

    // Makes `content` one tap target: padded by tapTargetPadding on every
    // side, and a single tap anywhere on the padded rectangle, content
    // included, runs `onTap`. The tap wins over anything inside the content
    // and does not reach the widgets behind it. A content that expands
    // vertically is given the target's full height instead (the padding then
    // counts only in the height the target asks for), and the target takes
    // the full height of the row it is laid out in.
    //
    // Assistive tools see one button, pressed like the tap, whose name is the
    // content's accessible name: a content names itself with what it shows
    // (Accessibility::setName, at every change). A content without a name
    // reads as `fallbackName`.
    static QWidget* widgetTapTarget(QWidget* content, std::function<void()> onTap, QWidget* parent,
                                    const QString& fallbackName = {});

private:
    std::map<QString, Row> m_rows;
};
