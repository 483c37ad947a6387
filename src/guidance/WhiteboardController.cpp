#include "WhiteboardController.h"

#include "app/Logging.h"
#include "app/PelloSettings.h"
#include "app/QmlModule.h"
#include "computer/ScreenSnapshot.h"
#include "guidance/WhiteboardModel.h"
#include "notch/NotchGeometry.h"
#include "notch/OverlayWindows.h"

#include <QJsonArray>
#include <QQmlEngine>
#include <QQuickView>

using namespace Qt::StringLiterals;

WhiteboardController::WhiteboardController(PelloSettings &settings, platform::Screens &screens,
                                           OwnWindows &ownWindows, Timing timing, bool window, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_screens(screens)
    , m_ownWindows(ownWindows)
    , m_timing(timing)
    , m_withWindow(window)
    , m_model(new WhiteboardModel(this))
{
    m_orderOut.setSingleShot(true);
    m_orderOut.setInterval(m_timing.closeOrderOut);
    connect(&m_orderOut, &QTimer::timeout, this, &WhiteboardController::orderOut);
    m_clearDone.setSingleShot(true);
    m_clearDone.setInterval(m_timing.clearFade);
    connect(&m_clearDone, &QTimer::timeout, m_model, &WhiteboardModel::dropLeaving);
    // The view's close button; the connection ends with the controller.
    connect(m_model, &WhiteboardModel::closeRequested, this, &WhiteboardController::close);
}

WhiteboardController::~WhiteboardController() = default;

QRectF WhiteboardController::boardFrame(const platform::ScreenInfo &screen)
{
    const QRectF visible = screen.availableFrame;
    const QSizeF size(std::min(0.72 * visible.width(), 1040.0), std::min(0.76 * visible.height(), 700.0));
    return {visible.center() - QPointF(size.width() / 2, size.height() / 2), size};
}

QQuickWindow *WhiteboardController::window() const
{
    return m_window.get();
}

bool WhiteboardController::isOpen() const
{
    return m_model->shown();
}

void WhiteboardController::createWindow()
{
    m_window = std::make_unique<QQuickView>();
    QmlModule::install(*m_window->engine());
    QSurfaceFormat format = m_window->format();
    format.setAlphaBufferSize(8);
    m_window->setFormat(format);
    m_window->setColor(Qt::transparent);
    m_window->setTitle(u"Pello Whiteboard"_s);
    m_window->setResizeMode(QQuickView::SizeRootObjectToView);
    m_window->setInitialProperties(
        {{u"whiteboard"_s, QVariant::fromValue(m_model)}, {u"settings"_s, QVariant::fromValue(&m_settings)}});
    m_window->setSource(QUrl(u"qrc:/qt/qml/Pello/guidance/qml/WhiteboardView.qml"_s));
    if (m_window->status() == QQuickView::Error)
        qCWarning(lcGuidance) << "the whiteboard view did not load:" << m_window->errors();
    OverlayWindows::configure(m_window.get(), OverlayWindows::whiteboardLevel);
    // Ordered out, the window gives back its graphics context and scene graph.
    m_window->setPersistentGraphics(false);
    m_window->setPersistentSceneGraph(false);
    m_ownWindows.add(m_window.get());
    connect(m_window.get(), &QWindow::activeChanged, this, &WhiteboardController::handFocusBack);
}

void WhiteboardController::open(const QString &title)
{
    const platform::ScreenInfo screen = NotchGeometry::preferredScreen(m_screens).value_or(
        platform::ScreenInfo{u"none"_s, QRect(0, 0, 1440, 900), QRect(0, 0, 1440, 900), true, 1.0, std::nullopt});
    m_frame = boardFrame(screen);
    m_model->setBoard(QRectF(QPointF(windowMargins.left(), windowMargins.top()), m_frame.size()));

    if (m_withWindow && !m_window)
        createWindow();
    if (m_window) {
        const quintptr active = OverlayWindows::activeWindow();
        if (active && !m_ownWindows.nativeIds().contains(active))
            m_previousWindow = active;
        m_window->setGeometry(m_frame.toAlignedRect().marginsAdded(windowMargins));
        OverlayWindows::orderFront(m_window.get());
        // Clicks reach the board itself; around it they pass to what is beneath.
        OverlayWindows::setInputRegion(m_window.get(), QRegion(m_model->board().toAlignedRect()));
    }
    if (!m_windowShown) {
        m_windowShown = true;
        Q_EMIT windowShownChanged();
    }

    m_model->setTitle(title);
    // Opened again while it was closing: the board comes back as it was. Otherwise it starts empty.
    const bool closing = m_orderOut.isActive();
    m_orderOut.stop();
    if (!m_model->shown()) {
        if (!closing)
            m_model->removeAll();
        m_model->setShown(true);
    }
}

void WhiteboardController::draw(const QJsonArray &items)
{
    if (!m_model->shown())
        open(m_model->title());
    QList<WhiteboardItem> parsed;
    for (qsizetype i = 0; i < items.size(); ++i) {
        // A dropped item still takes its place in the schedule.
        if (std::optional<WhiteboardItem> item = WhiteboardItem::parse(items.at(i).toObject(), int(i)))
            parsed.append(*item);
    }
    m_model->append(parsed);
}

void WhiteboardController::clear()
{
    m_model->fadeOutAll();
    m_clearDone.start();
}

void WhiteboardController::close()
{
    m_model->setShown(false);
    m_orderOut.start();
}

void WhiteboardController::orderOut()
{
    if (m_model->shown())
        return;
    if (m_window)
        m_window->hide();
    m_previousWindow = 0;
    m_model->removeAll();
    if (m_windowShown) {
        m_windowShown = false;
        Q_EMIT windowShownChanged();
    }
}

void WhiteboardController::handFocusBack()
{
    // The board never wants the keyboard; should a window manager hand it over anyway, it goes back.
    if (!m_window || !m_window->isActive() || !m_previousWindow)
        return;
    OverlayWindows::activate(m_previousWindow);
}
