#include "harness/TestEnvironment.h"
#include "platform/linux/X11InputMonitor.h"

#include <QWidget>
#include <QWindow>

class InputMonitorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ownWindowsCountWithTheirFrame_data();
    void ownWindowsCountWithTheirFrame();
};

void InputMonitorTest::ownWindowsCountWithTheirFrame_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("own");
    QTest::newRow("inside") << "inside" << true;
    QTest::newRow("title bar") << "frame" << true;
    QTest::newRow("beside the frame") << "outside" << false;
    QTest::newRow("window hidden") << "hidden" << false;
}

// A press on the frame of one of our windows (a settings window's title bar)
// is a click in this program, not in another one.
void InputMonitorTest::ownWindowsCountWithTheirFrame() {
    QFETCH(QString, where);
    QFETCH(bool, own);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Tarvelo Settings"));
    window.setGeometry(200, 150, 300, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect frame = window.windowHandle()->frameGeometry();
    const QRect client = window.windowHandle()->geometry();
    // The platform draws a frame around the window.
    QVERIFY(frame.top() < client.top());

    QPoint point = client.center();
    if (where == QLatin1String("frame"))
        point = QPoint(client.center().x(), frame.top());
    else if (where == QLatin1String("outside"))
        point = QPoint(client.center().x(), frame.top() - 1);
    else if (where == QLatin1String("hidden"))
        window.hide();
    QCOMPARE(X11InputMonitor::isOverOwnWindow(point), own);
}

TARVELO_TEST_MAIN(InputMonitorTest)
#include "tst_inputmonitor.moc"
