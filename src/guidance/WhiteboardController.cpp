/*
 * Shows the WhiteboardModel in a window of its own. open sizes the board for the current screen,
 * creates the window once, orders it front and limits clicks to the board; draw parses items into
 * the model; clear fades them and drops them after clearFade. close hides the model, and orderOut,
 * after closeOrderOut, hides the window and empties the board unless it was opened again. The
 * window that had focus is remembered and reactivated if the board ever becomes active.
 */
#include "WhiteboardController.h"

#include "app/PelloSettings.h"
#include "guidance/WhiteboardModel.h"
#include "notch/FloatingWindows.h"
#include "platform/WindowSystem.h"

#include <QJsonArray>
#include <QQuickView>

using namespace Qt::StringLiterals;

WhiteboardController::WhiteboardController(PelloSettings &settings, FloatingWindows &windows, Timing timing,
                                           bool window, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_windows(windows)
    , m_system(windows.system())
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

// Example: an available frame of 1440 × 900 at the origin gives 1036.8 × 684, whose top-left is
// (720 − 518.4, 450 − 342) = (201.6, 108).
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
    FloatingWindows::Window window;
    window.source = QUrl(u"qrc:/qt/qml/Pello/guidance/qml/WhiteboardView.qml"_s);
    window.properties = {{u"whiteboard"_s, QVariant::fromValue(m_model)},
                         {u"settings"_s, QVariant::fromValue(&m_settings)}};
    window.title = u"Pello Whiteboard"_s;
    window.level = platform::WindowSystem::whiteboardLevel;
    // Clicks on the board reach it (its close button); the keyboard never goes to it.
    window.input = FloatingWindows::Input::Shaped;
    window.geometry = m_frame.toAlignedRect().marginsAdded(windowMargins);
    window.keepGraphics = false;
    m_window = m_windows.create(window);
    connect(m_window.get(), &QWindow::activeChanged, this, &WhiteboardController::handFocusBack);
}

void WhiteboardController::open(const QString &title)
{
    // The frame is recomputed on every open, so the board follows the current screen. The board
    // rect is in window coordinates, offset by the left and top margins.
    m_frame = boardFrame(m_windows.screen());
    m_model->setBoard(QRectF(QPointF(windowMargins.left(), windowMargins.top()), m_frame.size()));

    if (m_withWindow && !m_window)
        createWindow();
    if (m_window) {
        const quintptr active = m_system.activeWindow();
        // A window of our own, such as the board itself when reopened, is never recorded, so focus
        // is only handed back to another application.
        if (active && !m_system.ownWindows().nativeIds().contains(active))
            m_previousWindow = active;
        m_window->setGeometry(m_frame.toAlignedRect().marginsAdded(windowMargins));
        m_system.orderFront(m_window.get());
        // Clicks reach the board itself; around it they pass to what is beneath.
        m_system.setInputRegion(m_window.get(), QRegion(m_model->board().toAlignedRect()));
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
    // Drawing on a closed board opens it with the title it last had.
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
    // A second clear within clearFade restarts the timer, so the leaving items drop after the last
    // clear.
    m_clearDone.start();
}

void WhiteboardController::close()
{
    m_model->setShown(false);
    m_orderOut.start();
}

void WhiteboardController::orderOut()
{
    // The board may have been opened again after the timer started.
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

// Connected to activeChanged, so this also runs when the window loses focus; only when it gains
// focus does anything happen.
void WhiteboardController::handFocusBack()
{
    // The board never wants the keyboard; should a window manager hand it over anyway, it goes back.
    if (!m_window || !m_window->isActive() || !m_previousWindow)
        return;
    m_system.activate(m_previousWindow);
}
