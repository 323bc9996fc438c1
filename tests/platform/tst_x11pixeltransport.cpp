#include "harness/TestEnvironment.h"
#include "platform/linux/X11PixelTransport.h"

#include <QProcess>

class TestX11PixelTransport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { qunsetenv(X11PixelTransport::variable); }

    // The connection is made without shared memory while the guard stands;
    // a program started afterwards does not inherit the setting.
    void setsItForTheConnectionOnly() {
        qunsetenv(X11PixelTransport::variable);
        {
            X11PixelTransport guard;
            QCOMPARE(qgetenv(X11PixelTransport::variable), QByteArray("1"));
        }
        QVERIFY(!qEnvironmentVariableIsSet(X11PixelTransport::variable));
        QVERIFY(!QProcessEnvironment::systemEnvironment().contains(
            QLatin1String(X11PixelTransport::variable)));
    }

    // The user's own value stays, through the guard and after it.
    void keepsTheUsersSetting() {
        qputenv(X11PixelTransport::variable, "0");
        {
            X11PixelTransport guard;
            QCOMPARE(qgetenv(X11PixelTransport::variable), QByteArray("0"));
        }
        QCOMPARE(qgetenv(X11PixelTransport::variable), QByteArray("0"));
    }
};

TARVELO_TEST_MAIN(TestX11PixelTransport)
#include "tst_x11pixeltransport.moc"
