#pragma once

#include <QImage>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

class QVideoFrame;

// Hands camera frames from the media framework's threads to the GUI thread
// without letting them pile up. At most one frame is on its way at a time: a
// frame offered while the previous one is still being converted or waits for
// the GUI thread is dropped, and so is one that comes sooner than the frame
// interval after the last frame taken. The conversion to a QImage runs off
// the GUI thread: on the offering thread, or on a pool thread when the frame
// is offered on the GUI thread.
//
// The slot takes frames only while open; closing it drops every frame that
// is still on its way, so nothing from a closed run is ever delivered.
class LatestFrameSlot final : public QObject {
    Q_OBJECT
public:
    // frameInterval: the shortest time between two frames taken; zero takes
    // every frame the slot is free for.
    explicit LatestFrameSlot(std::chrono::milliseconds frameInterval, QObject* parent = nullptr);
    ~LatestFrameSlot() override;

    // GUI thread.
    void open();
    void close();
    bool isOpen() const;

    // Offers a frame; callable from any thread, also after the slot is gone.
    using Offer = std::function<void(const QVideoFrame&)>;
    Offer offerFunction() const;
    // The same, for callers that hold the slot.
    void offer(const QVideoFrame& frame) const;

Q_SIGNALS:
    // GUI thread; only frames of the run that is open.
    void frameReady(const QImage& frame);

private:
    struct State;
    static void offerTo(const std::shared_ptr<State>& state, const QVideoFrame& frame);
    static void convert(const std::shared_ptr<State>& state, QVideoFrame frame, quint64 generation);
    static void deliver(const std::shared_ptr<State>& state);

    std::shared_ptr<State> m_state;
};
