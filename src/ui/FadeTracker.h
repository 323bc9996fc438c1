#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QUuid>

class QTimer;

// Per-row amounts between 0 and 1 that ease towards their targets over a
// fixed time (a row's hover highlight, a task's done look), so a painted list
// can animate a few rows without a widget per row. Rows at rest are not
// stored: value() then answers the caller's resting value.
class FadeTracker final : public QObject {
    Q_OBJECT

public:
    FadeTracker(int durationMs, QObject* parent = nullptr);

    // Eases the row from where it is (or from `from` when it is at rest) to `target`.
    void fadeTo(const QUuid& row, double target, double from);
    // Puts the row at rest at once.
    void settle(const QUuid& row);
    // The row's amount now; `resting` for a row that is not fading.
    double value(const QUuid& row, double resting) const;
    bool isFading(const QUuid& row) const { return m_rows.contains(row); }

public Q_SLOTS:
    // One animation step; driven by the tracker's own frame timer.
    void tick();

Q_SIGNALS:
    // The amounts moved: repaint.
    void changed();

private:
    struct Fade {
        double from;
        double target;
        qint64 startMs;
    };

    int m_durationMs;
    QHash<QUuid, Fade> m_rows;
    QTimer* m_frame;
    QElapsedTimer m_clock;
};
