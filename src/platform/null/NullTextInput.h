#pragma once

#include "platform/TextInput.h"

namespace platform {

// Headless stand-in: available, and every key goes nowhere.
class NullTextInput : public TextInput
{
public:
    [[nodiscard]] bool isAvailable() const override { return true; }
    void typeText(const QString &) override {}
    void pressBackspace(int) override {}
    void pressChord(Qt::KeyboardModifiers, char32_t) override {}
};

} // namespace platform
