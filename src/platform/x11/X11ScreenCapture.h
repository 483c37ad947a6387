#pragma once

#include "platform/ScreenCapture.h"

#include <QString>

#include <memory>

namespace platform {

// Composes the viewable top-level windows bottom to top with XRender from their off-screen pixmaps
// (XComposite), so excluded windows leave no hole and nothing flickers; scales on the server and reads the
// result through shared memory. Without Composite or XRender it reads the root window instead, which then
// includes every window. Uses its own X connection, opened on construction.
class X11ScreenCapture : public ScreenCapture
{
public:
    enum class Method {
        Composite,
        RootImage,
    };

    // `display` empty: $DISPLAY. `preferred` RootImage forces the fallback (for comparison and tests).
    explicit X11ScreenCapture(QString display = {}, Method preferred = Method::Composite);
    ~X11ScreenCapture() override;
    X11ScreenCapture(const X11ScreenCapture &) = delete;
    X11ScreenCapture &operator=(const X11ScreenCapture &) = delete;

    [[nodiscard]] std::optional<QImage> capture(QRect area, QSize outputSize, QList<quintptr> excluded) override;

    [[nodiscard]] bool isConnected() const;
    // The method in use: Composite only when the server has Composite and XRender.
    [[nodiscard]] Method method() const;

private:
    struct Connection;
    std::unique_ptr<Connection> m_x;
};

} // namespace platform
