/*
 * Stands in for an SmcConnection for tests. open succeeds only while hasController is set, and
 * callStructureMethod answers from the keys table that setKey fills. Every call's selector and
 * input block are appended to calls before anything else is checked, so even failed calls are
 * recorded. A key-info command for an unknown key succeeds with an empty reply, while any other
 * command for an unknown key fails. close clears isOpen, so later calls are still recorded but
 * fail, and opens and closes count each call.
 */
#pragma once

#include "platform/SmcConnection.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// A controller that answers the keys the test gives it and records every
// call, block for block.
class FakeSmcConnection final : public SmcConnection {
public:
    struct Key {
        std::uint32_t dataSize = 0;
        QString dataType;
        QList<std::uint8_t> valueBytes; // the first value bytes of the read reply
        bool infoFails = false;
        bool readFails = false;
    };

    bool open() override {
        ++opens;
        isOpen = hasController;
        return hasController;
    }
    bool callStructureMethod(std::uint32_t selector, const SmcKeyBlock& input,
                             SmcKeyBlock& output) override {
        // Recorded before the isOpen check, so calls made while closed still show up in calls.
        calls.append({selector, input});
        if (!isOpen)
            return false;
        const auto found = keys.constFind(input.key());
        // The reply starts as a default block, so fields and bytes the key does not set stay at
        // their defaults.
        output = SmcKeyBlock();
        if (input.command() == SmcKeyBlock::readKeyInfoCommand) {
            if (found == keys.cend())
                return true; // not there: a data size of 0
            if (found->infoFails)
                return false;
            output.setDataSize(found->dataSize);
            output.setDataType(SmcKeyBlock::fourCharCode(found->dataType));
            return true;
        }
        if (found == keys.cend() || found->readFails)
            return false;
        // Only as many bytes as valueBytes holds are written into the reply.
        for (int i = 0; i < found->valueBytes.size(); ++i)
            output.setValueByte(i, found->valueBytes[i]);
        return true;
    }
    void close() override {
        ++closes;
        isOpen = false;
    }

    void setKey(const QString& name, Key key) { keys.insert(SmcKeyBlock::fourCharCode(name), key); }

    struct Call {
        std::uint32_t selector;
        SmcKeyBlock input;
    };
    bool hasController = true;
    bool isOpen = false;
    QHash<std::uint32_t, Key> keys;
    QList<Call> calls;
    int opens = 0;
    int closes = 0;
};
