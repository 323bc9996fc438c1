#pragma once

#include "platform/SmcKeyBlock.h"

#include <cstdint>

// A connection to the machine's system management controller, which answers
// sensor keys. A caller opens it, makes its calls and closes it again.
class SmcConnection {
public:
    virtual ~SmcConnection() = default;

    // False when there is no controller to talk to; nothing else is called then.
    virtual bool open() = 0;
    // One call of the controller's structure method `selector` with an input
    // block; on success `output` holds the reply. False when the call fails.
    virtual bool callStructureMethod(std::uint32_t selector, const SmcKeyBlock& input,
                                     SmcKeyBlock& output) = 0;
    virtual void close() = 0;
};
