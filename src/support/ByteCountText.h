#pragma once

#include <QString>

#include <cstdint>

// Byte counts as people read them: Qt's data-size text in units of 1024
// bytes with the traditional unit names ("0 bytes", "512 bytes", "1.5 kB",
// "12.3 MB", "15.5 GB"), one decimal, in the user's locale.
namespace ByteCountText {

QString memory(std::uint64_t bytes);

} // namespace ByteCountText
