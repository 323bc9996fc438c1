#pragma once

#include <QPointer>
#include <QWidget>

class MirrorManager;
class QAbstractButton;
class QLabel;
class Workspace;

// The mirror panel. With camera access it shows the live picture, filling
// the panel with its aspect ratio kept, in a rounded frame and flipped left
// to right while mirroring is on, with a round button in the bottom-right
// corner that switches the flip; until the first frame it shows a spinner and
// "Starting camera...", and so it does while the camera is being started
// (the access answer still to come). A capture that could not be set up or
// ended on its own shows "Camera Unavailable" with a "Try Again" button that
// starts it again. Without access it shows a notice with a
// button that opens the camera privacy settings; on a machine without a
// camera the notice says "No camera detected" and offers no button.
//
// The camera runs only while the panel is on screen: showing the panel starts
// the capture, once the panel has drawn its first frame (setting up the
// capture never holds up the panel's appearance); hiding or destroying it
// stops the capture, unless another mirror panel of the same manager is
// still on screen.
class MirrorExpandedView final : public QWidget {
    Q_OBJECT

public:
    MirrorExpandedView(MirrorManager* manager, Workspace* workspace, QWidget* parent = nullptr);
    ~MirrorExpandedView() override;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* makeCameraPreview();
    QWidget* makePermissionView();
    void leaveScreen();
    void syncPage();
    void syncFrame();
    void syncMirrorButton();

    QPointer<MirrorManager> m_manager;
    Workspace* m_workspace;
    QWidget* m_cameraPreview = nullptr;
    QWidget* m_permissionView = nullptr;
    QLabel* m_noticeTitle = nullptr;
    QLabel* m_noticeText = nullptr;
    QWidget* m_openSettingsButton = nullptr;
    QWidget* m_waiting = nullptr;
    QWidget* m_failure = nullptr;
    QAbstractButton* m_mirrorButton = nullptr;
    // The manager whose capture this panel counts in while on screen.
    const MirrorManager* m_shownFor = nullptr;
    // Shown, with the start of the capture still to come.
    bool m_startPending = false;
};
