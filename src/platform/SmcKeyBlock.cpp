/*
 * Packs four-character codes with the first character in the top byte, and reads and writes the
 * block's integers little-endian byte by byte, so results do not depend on the host's byte order.
 */
#include "platform/SmcKeyBlock.h"

std::uint32_t SmcKeyBlock::fourCharCode(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    std::uint32_t code = 0;
    // Shorter texts give smaller codes: "AB" gives 0x4142. Bytes past the fourth are ignored.
    for (qsizetype i = 0; i < utf8.size() && i < 4; ++i)
        code = code * 256 + static_cast<std::uint8_t>(utf8[i]);
    return code;
}

std::uint32_t SmcKeyBlock::readUInt32(int offset) const {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | m_bytes[std::size_t(offset + i)];
    return value;
}

void SmcKeyBlock::writeUInt32(int offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        m_bytes[std::size_t(offset + i)] = static_cast<std::uint8_t>(value >> (8 * i));
}
