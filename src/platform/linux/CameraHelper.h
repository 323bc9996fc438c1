#pragma once

#include <cstdint>

// What the program and its camera helper "tarvelo-camera" share. The helper
// is a small executable beside the program that holds the camera layer over
// Qt Multimedia (QtCameraDevice): the media framework (GStreamer and its
// plugins) lives in that process alone, which the program starts when the
// camera is first needed and ends a while after the capture stopped
// (HelperCameraDevice).
//
// The two talk over the helper's standard input and output. Every message is
// one line of ASCII words separated by single spaces and ended by '\n'; a
// frame line is followed by the frame's pixels.
//
// Program to helper:
//   start <run>        starts capturing; <run> tags what the capture sends
//   stop               ends the capture and releases the camera
//   (end of input)     the helper ends the capture and exits
//
// Helper to program:
//   status <camera> <authorization>
//                      <camera> is 1 when the machine has a camera, else 0;
//                      <authorization> a CameraDevice::AuthorizationStatus
//                      number. Sent once when the helper is ready, and
//                      again whenever the cameras change.
//   frame <run> <width> <height> <bytes>
//                      followed by <bytes> bytes: width x height pixels,
//                      rows top to bottom, each pixel 0xffRRGGBB as a 32-bit
//                      number in the machine's byte order (QImage's RGB32).
//   failed <run> <text>
//                      the capture could not start or ended on its own; the
//                      rest of the line says why
namespace CameraHelper {

// The executable, beside the program's.
inline constexpr char fileName[] = "tarvelo-camera";

// The largest frame either side sends or takes, in pixels on each side.
inline constexpr int maxFrameSide = 4096;
inline constexpr int bytesPerPixel = 4;
// The longest line either side takes, '\n' included.
inline constexpr int maxLineLength = 1024;

// The pixel bytes that follow a frame line of this size; 0 for a size
// outside 1..maxFrameSide on either side.
constexpr std::int64_t frameBytes(std::int64_t width, std::int64_t height) {
    if (width < 1 || height < 1 || width > maxFrameSide || height > maxFrameSide)
        return 0;
    return width * height * bytesPerPixel;
}

} // namespace CameraHelper
