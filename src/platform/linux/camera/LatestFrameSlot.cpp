/*
 * Thins out a stream of video frames to at most one per frameInterval, converts each kept frame to
 * a QImage and emits frameReady on the slot's thread. Frames enter through offer or through a
 * function from offerFunction that holds the shared State, so that function may outlive the slot.
 * offerTo admits a frame only while the slot is open, idle and past the interval, convert turns it
 * into an image, and deliver, queued to the owner, emits it. Each close or destruction bumps the
 * generation, so conversions started before it are thrown away.
 */
#include "platform/linux/camera/LatestFrameSlot.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QThreadPool>
#include <QVideoFrame>

struct LatestFrameSlot::State {
    explicit State(std::chrono::milliseconds interval) : frameInterval(interval) {}

    const std::chrono::milliseconds frameInterval;
    QMutex mutex;
    // Everything below is guarded by mutex.
    LatestFrameSlot* owner = nullptr; // cleared when the slot is destroyed
    bool open = false;
    quint64 generation = 0; // bumped by every close
    bool busy = false;      // a frame is being converted or waits for delivery
    QElapsedTimer sinceLastTaken;
    QImage ready;
    quint64 readyGeneration = 0;
};

LatestFrameSlot::LatestFrameSlot(std::chrono::milliseconds frameInterval, QObject* parent)
    : QObject(parent), m_state(std::make_shared<State>(frameInterval)) {
    m_state->owner = this;
}

LatestFrameSlot::~LatestFrameSlot() {
    const QMutexLocker lock(&m_state->mutex);
    m_state->owner = nullptr;
    m_state->open = false;
    ++m_state->generation;
}

void LatestFrameSlot::open() {
    const QMutexLocker lock(&m_state->mutex);
    m_state->open = true;
    // An invalid timer lets the first frame after opening through at once.
    m_state->sinceLastTaken.invalidate();
}

void LatestFrameSlot::close() {
    const QMutexLocker lock(&m_state->mutex);
    m_state->open = false;
    ++m_state->generation;
    m_state->ready = QImage();
}

bool LatestFrameSlot::isOpen() const {
    const QMutexLocker lock(&m_state->mutex);
    return m_state->open;
}

LatestFrameSlot::Offer LatestFrameSlot::offerFunction() const {
    return [state = m_state](const QVideoFrame& frame) { offerTo(state, frame); };
}

void LatestFrameSlot::offer(const QVideoFrame& frame) const {
    offerTo(m_state, frame);
}

void LatestFrameSlot::offerTo(const std::shared_ptr<State>& state, const QVideoFrame& frame) {
    if (!frame.isValid())
        return;
    quint64 generation = 0;
    {
        const QMutexLocker lock(&state->mutex);
        if (!state->open || state->busy)
            return;
        // With a 100 ms interval, a frame taken at 0 ms blocks one at 60 ms, and one at 110 ms is
        // taken only if busy has already been cleared.
        if (state->sinceLastTaken.isValid() &&
            std::chrono::nanoseconds(state->sinceLastTaken.nsecsElapsed()) < state->frameInterval)
            return;
        state->busy = true;
        state->sinceLastTaken.start();
        generation = state->generation;
    }
    QCoreApplication* app = QCoreApplication::instance();
    // Conversion is moved off the main thread so it does not block it; frames offered on other
    // threads are converted on the calling thread.
    if (app && QThread::currentThread() == app->thread())
        QThreadPool::globalInstance()->start(
            [state, frame, generation] { convert(state, frame, generation); });
    else
        convert(state, frame, generation);
}

void LatestFrameSlot::convert(const std::shared_ptr<State>& state, QVideoFrame frame,
                              quint64 generation) {
    const QImage image = frame.toImage();
    const QMutexLocker lock(&state->mutex);
    // Every early exit clears busy, so a dropped conversion never stops later frames.
    if (image.isNull() || !state->owner || generation != state->generation) {
        state->busy = false;
        return;
    }
    state->ready = image;
    state->readyGeneration = generation;
    // Queued to the slot: dropped by Qt when the slot is destroyed first.
    QMetaObject::invokeMethod(
        state->owner, [state] { deliver(state); }, Qt::QueuedConnection);
}

void LatestFrameSlot::deliver(const std::shared_ptr<State>& state) {
    QImage image;
    LatestFrameSlot* owner = nullptr;
    {
        const QMutexLocker lock(&state->mutex);
        // busy is cleared before the checks, so the next frame can be taken even when this one is
        // discarded.
        state->busy = false;
        if (!state->open || state->readyGeneration != state->generation || state->ready.isNull())
            return;
        image = std::exchange(state->ready, QImage());
        owner = state->owner;
    }
    if (owner)
        Q_EMIT owner->frameReady(image);
}
