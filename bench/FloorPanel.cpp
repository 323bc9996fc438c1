// The floor the benchmark measures Tarvelo against: the least a Qt panel at
// the top centre of the screen does. A black, rounded window of the collapsed
// notch's size, shown like the notch (frameless, on top, past the window
// manager), that reads the clipboard every 0.5 s as the simplest clipboard
// history would. It links the Qt libraries Tarvelo's window needs and
// nothing else.
#include <QApplication>
#include <QClipboard>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace {

class Panel final : public QWidget {
public:
    Panel()
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::BypassWindowManagerHint | Qt::NoDropShadowWindowHint) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TranslucentBackground);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QSize size(200, 32);
        setGeometry(screen.center().x() - size.width() / 2, screen.top(), size.width(),
                    size.height());
        m_poll.setInterval(500);
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            const QString text = QGuiApplication::clipboard()->text();
            if (text != m_last)
                m_last = text;
        });
        m_poll.start();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 10, 10);
        painter.fillPath(path, Qt::black);
    }

private:
    QTimer m_poll;
    QString m_last;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Panel panel;
    panel.show();
    return app.exec();
}
