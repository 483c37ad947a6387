/*
 * Builds the Qt Quick views of the floating windows and shows them, using a window system and a
 * screen list that it only refers to and does not own. chooseRendering runs once, before the
 * application exists, and switches every Qt Quick window to the software renderer when the
 * platform picks it. create configures each transparent view, loads its QML and applies its input
 * mode. orderFrontClickThrough then shows click-through views with an empty input shape.
 */
#include "FloatingWindows.h"

#include "app/QmlModule.h"
#include "base/Logging.h"
#include "notch/NotchGeometry.h"
#include "platform/WindowSystem.h"

#include <QQmlEngine>
#include <QQuickView>
#include <QQuickWindow>
#include <QSGRendererInterface>

FloatingWindows::FloatingWindows(platform::WindowSystem &system, const platform::Screens &screens)
    : m_system(system)
    , m_screens(screens)
{
}

platform::Rendering FloatingWindows::chooseRendering()
{
    const platform::Rendering rendering = platform::chooseRendering();
    if (rendering == platform::Rendering::Software) {
        // The views replace the effects this renderer cannot draw (see GraphicsInfo in their QML).
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        // Set only when the environment names no integration, so an explicit value still wins.
        if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
            qputenv("QT_XCB_GL_INTEGRATION", "none");
        qCInfo(lcNotch) << "OpenGL draws on the CPU here: windows use Qt Quick's software renderer";
    }
    return rendering;
}

void FloatingWindows::orderFrontClickThrough(QQuickView *window) const
{
    m_system.orderFront(window);
    // An empty region means that no point of the window takes input.
    m_system.setInputRegion(window, QRegion());
}

platform::ScreenInfo FloatingWindows::screen() const
{
    return NotchGeometry::floatingScreen(m_screens);
}

std::unique_ptr<QQuickView> FloatingWindows::create(const Window &window) const
{
    auto view = std::make_unique<QQuickView>();
    QmlModule::install(*view->engine());
    // An 8-bit alpha channel together with the transparent clear colour lets the desktop show
    // through wherever the QML draws nothing.
    QSurfaceFormat format = view->format();
    format.setAlphaBufferSize(8);
    view->setFormat(format);
    view->setColor(Qt::transparent);
    view->setTitle(window.title);
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    // With no explicit geometry, the view covers the whole frame of the floating screen.
    view->setGeometry(window.geometry.value_or(screen().frame));
    // Initial properties must be set before setSource, so that the root object is created with
    // them.
    view->setInitialProperties(window.properties);
    view->setSource(window.source);
    if (view->status() == QQuickView::Error)
        qCWarning(lcNotch) << window.title << "did not load:" << view->errors();
    m_system.configure(view.get(), window.level);
    switch (window.input) {
    case Input::ClickThrough:
        view->setFlag(Qt::WindowTransparentForInput);
        break;
    // Shaped adds nothing here: its input follows the window system's input region.
    case Input::Shaped:
        break;
    case Input::Focusable:
        m_system.setAcceptsKeyboard(view.get(), true);
        break;
    }
    if (!window.keepGraphics) {
        // Both flags are cleared together, so a hidden view gives back its graphics context and
        // its scene graph.
        view->setPersistentGraphics(false);
        view->setPersistentSceneGraph(false);
    }
    return view;
}
