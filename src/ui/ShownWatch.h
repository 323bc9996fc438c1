#pragma once

#include <QObject>
#include <QPointer>

class QWidget;
class Watchers;

// Counts a view into a manager's watchers while the view is on screen: from
// its show event (the view shown, or an ancestor) to its hide event, or to
// its end while still shown. The view owns the watch.
class ShownWatch final : public QObject {
    Q_OBJECT
public:
    // A view shown already counts at once. Nothing without watchers.
    static ShownWatch* attach(QWidget* view, Watchers* watchers);
    ~ShownWatch() override;

    bool isCounted() const { return m_counted; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ShownWatch(QWidget* view, Watchers* watchers);
    void setCounted(bool counted);

    QPointer<Watchers> m_watchers;
    bool m_counted = false;
};
