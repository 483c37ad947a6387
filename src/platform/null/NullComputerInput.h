#pragma once

#include "platform/AppLauncher.h"
#include "platform/SyntheticInput.h"

namespace platform {

// Headless stand-in: available, and every event goes nowhere.
class NullSyntheticInput : public SyntheticInput
{
public:
    [[nodiscard]] bool isAvailable() const override { return true; }
    void moveMouse(QPointF) override {}
    void mouseButton(Button, bool, QPointF, int) override {}
    void dragMouse(QPointF) override {}
    void scroll(int, int) override {}
    void typeText(const QString &) override {}
    void key(quint16, quint64, bool) override {}
};

// Headless stand-in: no application is installed and URLs open nowhere.
class NullAppLauncher : public AppLauncher
{
public:
    Result openApp(const QString &) override { return Result::notFound; }
    Result openUrlWith(const QString &, const QUrl &) override { return Result::notFound; }
    void openUrl(const QUrl &) override {}
};

} // namespace platform
