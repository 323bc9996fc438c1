#pragma once

#include <QString>

#include <array>
#include <cstdint>

// The 80-byte record that is both the input and the output of every call to
// the system management controller. Integers are little-endian; the offsets
// are those of the controller's own structure.
class SmcKeyBlock {
public:
    static constexpr int size = 80;
    static constexpr int keyOffset = 0;
    static constexpr int dataSizeOffset = 28;
    static constexpr int dataTypeOffset = 32;
    static constexpr int commandOffset = 42;
    static constexpr int valueOffset = 48;
    static constexpr int valueSize = 32;

    // The commands a request carries.
    static constexpr std::uint8_t readKeyCommand = 5;
    static constexpr std::uint8_t readKeyInfoCommand = 9;

    // The controller's one structure method, the one every call uses.
    static constexpr std::uint32_t structureMethodSelector = 2;

    using Bytes = std::array<std::uint8_t, size>;

    SmcKeyBlock() { m_bytes.fill(0); }
    explicit SmcKeyBlock(const Bytes& bytes) : m_bytes(bytes) {}

    // The first four bytes of the UTF-8 form packed into one integer, the
    // first character in the most significant byte: "TC0P" is 0x54433050.
    static std::uint32_t fourCharCode(const QString& text);

    std::uint32_t key() const { return readUInt32(keyOffset); }
    void setKey(std::uint32_t key) { writeUInt32(keyOffset, key); }
    std::uint32_t dataSize() const { return readUInt32(dataSizeOffset); }
    void setDataSize(std::uint32_t size) { writeUInt32(dataSizeOffset, size); }
    std::uint32_t dataType() const { return readUInt32(dataTypeOffset); }
    void setDataType(std::uint32_t type) { writeUInt32(dataTypeOffset, type); }
    std::uint8_t command() const { return m_bytes[commandOffset]; }
    void setCommand(std::uint8_t command) { m_bytes[commandOffset] = command; }
    // Byte `index` (0...31) of the value.
    std::uint8_t valueByte(int index) const { return m_bytes[std::size_t(valueOffset + index)]; }
    void setValueByte(int index, std::uint8_t byte) {
        m_bytes[std::size_t(valueOffset + index)] = byte;
    }

    const Bytes& bytes() const { return m_bytes; }

    bool operator==(const SmcKeyBlock&) const = default;

private:
    std::uint32_t readUInt32(int offset) const;
    void writeUInt32(int offset, std::uint32_t value);

    Bytes m_bytes;
};
