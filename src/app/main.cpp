#include "models/NotchState.h"
#include "support/UserDefaults.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvelo"));
    QApplication::setApplicationVersion(QStringLiteral(TARVELO_VERSION));
    QApplication::setQuitOnLastWindowClosed(false);

    UserDefaults defaults;
    NotchState state(&defaults);
    return QApplication::exec();
}
