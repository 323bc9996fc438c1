#pragma once

#include <QList>
#include <QObject>

class QSocketNotifier;

// Turns the signals that ask a program to end (SIGTERM from a session
// manager at logout or from kill, SIGINT from Ctrl+C, SIGHUP from a closing
// terminal) into quitRequested(), so that Tarvelo ends through its normal
// quit and runs its termination step. The handler only writes the signal's
// number to a pipe; the event loop reads it. After the first such signal the
// default handling is back, so a second one ends the process at once; and
// once QuitDeadline runs, the first one ends the process within
// QuitDeadline::afterSignalMs even when the event loop never reads the pipe.
//
// One object at a time; destroying it restores the handlers it replaced.
class QuitSignals final : public QObject {
    Q_OBJECT
public:
    static QList<int> signalNumbers();

    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

    // Whether the handlers are in place (false when the pipe could not be made).
    bool isInstalled() const { return m_notifier != nullptr; }

Q_SIGNALS:
    void quitRequested(int signalNumber);

private:
    void readPipe();

    QSocketNotifier* m_notifier = nullptr;
};
