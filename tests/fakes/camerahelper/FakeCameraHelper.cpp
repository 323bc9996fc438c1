// A stand-in for the camera helper "tarvelo-camera", speaking its protocol
// (platform/linux/CameraHelper.h) without a camera.
//
//   fake-camera-helper <behaviour> [<journal file>]
//
// Each command it reads, and "exit" when it ends, is appended as a line to
// the journal file. Behaviours:
//   camera      a camera the user may use: on start, 8 x 6 frames every
//               20 ms, coloured rgb(run, index, 0); nothing after stop
//   no-camera   no camera (status 0 1); every start fails
//   frameless   a camera whose start is taken and then nothing ever comes
//   stuck-once  frameless in the first helper, which leaves the file
//               "<journal file>.stuck" behind; camera in every later one
//   stalling    a camera whose start sends five frames as camera does, then
//               nothing more while it runs
//   stalls-once stalling in the first helper, camera in every later one, as
//               stuck-once
//   burst       a camera whose start sends five 2 x 2 frames in one write,
//               coloured rgb(run, 1..5, 0)
//   late        a camera whose stop is followed by a frame and a failure of
//               the run just stopped
//   oversized   a camera whose start announces a 5000 x 5000 frame
//   mismatched  a camera whose start announces 10 x 10 pixels in 7 bytes
//   garbled     a camera whose start is answered by a line of nonsense
//   dies        a camera whose start sends one frame, then the helper exits
//   crashes     a camera whose start makes the helper abort
//   mute        never answers anything
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

QByteArray behaviour;
QString journalPath;
quint64 run = 0;
int frameIndex = 0;
QTimer* frameTimer = nullptr;

void journal(const QByteArray& line) {
    if (journalPath.isEmpty())
        return;
    QFile file(journalPath);
    if (file.open(QIODevice::Append))
        file.write(line + '\n');
}

void writeAll(const QByteArray& data) {
    const char* at = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, at, size_t(left));
        if (written <= 0)
            std::exit(0);
        at += written;
        left -= written;
    }
}

QByteArray frame(quint64 frameRun, int width, int height, quint32 rgb) {
    QByteArray pixels(qsizetype(width) * height * 4, Qt::Uninitialized);
    const quint32 pixel = 0xff000000u | rgb;
    for (qsizetype i = 0; i < pixels.size(); i += 4)
        std::memcpy(pixels.data() + i, &pixel, 4);
    return "frame " + QByteArray::number(frameRun) + ' ' + QByteArray::number(width) + ' ' +
           QByteArray::number(height) + ' ' + QByteArray::number(pixels.size()) + '\n' + pixels;
}

quint32 colour(quint64 frameRun, int index) {
    return quint32((frameRun & 0xff) << 16) | quint32((index & 0xff) << 8);
}

void start(quint64 newRun) {
    run = newRun;
    frameIndex = 0;
    if (behaviour == "no-camera") {
        writeAll("failed " + QByteArray::number(run) + " No camera detected\n");
    } else if (behaviour == "camera" || behaviour == "late" || behaviour == "stalling") {
        frameTimer->start();
    } else if (behaviour == "burst") {
        QByteArray frames;
        for (int i = 1; i <= 5; ++i)
            frames += frame(run, 2, 2, colour(run, i));
        writeAll(frames);
    } else if (behaviour == "oversized") {
        writeAll("frame " + QByteArray::number(run) + " 5000 5000 100000000\n");
    } else if (behaviour == "mismatched") {
        writeAll("frame " + QByteArray::number(run) + " 10 10 7\n");
    } else if (behaviour == "garbled") {
        writeAll("\x01\x02 what is this\n");
    } else if (behaviour == "dies") {
        writeAll(frame(run, 8, 6, colour(run, 0)));
        journal("exit");
        std::exit(3);
    } else if (behaviour == "crashes") {
        std::abort();
    }
}

void stop() {
    frameTimer->stop();
    if (behaviour == "late") {
        writeAll(frame(run, 8, 6, colour(run, 99)));
        writeAll("failed " + QByteArray::number(run) + " The camera went away\n");
    }
    run = 0;
}

void command(const QByteArray& line) {
    journal(line);
    if (behaviour == "mute")
        return;
    if (line.startsWith("start "))
        start(line.mid(6).toULongLong());
    else if (line == "stop")
        stop();
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    behaviour = argc > 1 ? QByteArray(argv[1]) : QByteArray("camera");
    journalPath = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (behaviour == "stuck-once" || behaviour == "stalls-once") {
        QFile marker(journalPath + QStringLiteral(".stuck"));
        if (marker.exists()) {
            behaviour = "camera";
        } else {
            marker.open(QIODevice::WriteOnly);
            behaviour = behaviour == "stuck-once" ? "frameless" : "stalling";
        }
    }

    QTimer frames;
    frames.setInterval(20);
    frameTimer = &frames;
    QObject::connect(&frames, &QTimer::timeout, [] {
        writeAll(frame(run, 8, 6, colour(run, ++frameIndex)));
        if (behaviour == "stalling" && frameIndex == 5)
            frameTimer->stop();
    });

    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&pending, &input] {
        char buffer[256];
        const ssize_t size = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (size <= 0) {
            input.setEnabled(false);
            journal("exit");
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, size);
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            command(line);
        }
    });

    if (behaviour == "no-camera")
        writeAll("status 0 1\n");
    else if (behaviour != "mute")
        writeAll("status 1 3\n");
    return app.exec();
}
