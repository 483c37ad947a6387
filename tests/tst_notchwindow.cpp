#include "app/PelloSettings.h"
#include "app/PelloState.h"
#include "guidance/EdgeGlowController.h"
#include "guidance/ScreenOverlayController.h"
#include "notch/FloatingWindows.h"
#include "notch/NotchWindowController.h"
#include "panel/PanelActions.h"
#include "platform/Screens.h"
#include "platform/WindowSystem.h"
#include "support/ClickTarget.h"
#include "support/Xdotool.h"

#include <QGuiApplication>
#include <QProcess>
#include <QQuickView>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// What the desktop shows there, all windows composed.
QImage onScreen(const QRect &area)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Pixels in `image` that are not black, as "x,y" for the failure message; empty when all are black.
QString notBlack(const QImage &image)
{
    QStringList found;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const QRgb p = image.pixel(x, y); qRed(p) > 3 || qGreen(p) > 3 || qBlue(p) > 3)
                found.append(u"%1,%2"_s.arg(x).arg(y));
    return found.mid(0, 5).join(u' ');
}
} // namespace

// Where the X server has a window, whatever the window manager did with it: its client area in root
// coordinates.
QRect placed(const QWindow *window)
{
    QProcess xdotool;
    xdotool.start(u"xdotool"_s, {u"getwindowgeometry"_s, QString::number(window->winId())});
    xdotool.waitForFinished(5000);
    const QString out = QString::fromUtf8(xdotool.readAllStandardOutput());
    const QString position = out.section(u"Position: "_s, 1).section(u' ', 0, 0);
    const QString size = out.section(u"Geometry: "_s, 1).section(u'\n', 0, 0).trimmed();
    return {position.section(u',', 0, 0).toInt(), position.section(u',', 1, 1).toInt(),
            size.section(u'x', 0, 0).toInt(), size.section(u'x', 1, 1).toInt()};
}

// The window states the window manager keeps for the window (a task list reads them).
QString windowStates(const QWindow *window)
{
    QProcess xprop;
    xprop.start(u"xprop"_s, {u"-id"_s, QString::number(window->winId()), u"_NET_WM_STATE"_s});
    xprop.waitForFinished(5000);
    return QString::fromUtf8(xprop.readAllStandardOutput());
}

// The active window as the window manager has it, or without one the window with the keyboard focus.
quintptr activeWindow()
{
    for (const QString &query : {u"getactivewindow"_s, u"getwindowfocus"_s}) {
        QProcess xdotool;
        xdotool.start(u"xdotool"_s, {query});
        xdotool.waitForFinished(5000);
        if (const quintptr window = xdotool.readAllStandardOutput().trimmed().toULongLong(); window > 1)
            return window;
    }
    return 0;
}

// The notch window on the test desktop: click-through, hover and focus, driven by xdotool.
class TestNotchWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != u"xcb" || QStandardPaths::findExecutable(u"xdotool"_s).isEmpty())
            QSKIP("needs the X11 test desktop and xdotool");
    }

    void clickThroughHoverAndFocus()
    {
        QTemporaryDir dir;
        PelloSettings settings(nullptr, std::make_unique<QSettings>(dir.filePath(u"s.ini"_s), QSettings::IniFormat));
        PelloState state;
        PanelActions actions;
        const auto screens = platform::createScreens();
        const auto system = platform::createWindowSystem();
        FloatingWindows windows(*system, *screens);
        const platform::ScreenInfo screen = *screens->preferredScreen();

        ClickTarget beneath;
        beneath.setGeometry(screen.frame.adjusted(0, 0, 0, -200));
        beneath.show();
        QVERIFY(QTest::qWaitForWindowExposed(&beneath));

        NotchWindowController notch(state, settings, windows, actions);
        notch.show();
        QVERIFY(QTest::qWaitForWindowExposed(notch.window()));
        QVERIFY(system->ownWindows().nativeIds().contains(notch.window()->winId()));
        const QRectF frame = notch.windowFrame();
        // The assumed notch is 190 wide and as high as a top panel, at least 24 (the bare desktop has none).
        QCOMPARE(notch.layout().notch(), QSizeF(190, std::max(24, screen.availableFrame.top() - screen.frame.top())));
        QCOMPARE(frame.topLeft(), QPointF(screen.frame.x() + (screen.frame.width() - 980) / 2.0, screen.frame.y()));
        QCOMPARE(frame.width(), 980.0);

        // An empty part of the large window passes the click to the window beneath.
        QVERIFY(xdotool({u"mousemove"_s, u"10"_s, u"900"_s}));
        const QPoint empty = (frame.topLeft() + QPointF(40, 300)).toPoint();
        QVERIFY(xdotool({u"mousemove"_s, QString::number(empty.x()), QString::number(empty.y()), u"click"_s, u"1"_s}));
        QTRY_COMPARE(beneath.presses.size(), 1);
        QVERIFY(!state.hovering());

        // Beside the shape, within the 6-point margin, counts as hovering.
        const QRectF closed = notch.visibleRect();
        QVERIFY(xdotool({u"mousemove"_s, QString::number(int(closed.right()) + 5), u"10"_s}));
        QTRY_VERIFY(state.hovering());
        QCOMPARE(notch.visibleRect().width(), 410.0); // hint: 190 + 220
        QVERIFY(xdotool({u"mousemove"_s, u"10"_s, u"900"_s}));
        QTRY_VERIFY(!state.hovering());

        // Opening a panel takes focus; a click outside closes it and gives focus back.
        beneath.requestActivate();
        QTRY_COMPARE(QGuiApplication::focusWindow(), &beneath);
        QTRY_COMPARE(system->activeWindow(), beneath.winId());
        state.setPanel(PelloPanel::Chat);
        QTRY_COMPARE(QGuiApplication::focusWindow(), notch.window());
        QCOMPARE(notch.previousWindow(), beneath.winId());
        // Switching to the settings while we are in front keeps the remembered window.
        state.setPanel(PelloPanel::Settings);
        QCoreApplication::processEvents();
        QCOMPARE(notch.previousWindow(), beneath.winId());

        // A click inside the shape keeps the panel.
        const QPointF inside = notch.visibleRect().center();
        QVERIFY(xdotool(
            {u"mousemove"_s, QString::number(int(inside.x())), QString::number(int(inside.y())), u"click"_s, u"1"_s}));
        QTest::qWait(100); // nothing to wait for: the panel must simply still be open afterwards
        QVERIFY(state.panel());

        const int before = beneath.presses.size();
        QVERIFY(xdotool({u"mousemove"_s, u"20"_s, QString::number(int(frame.bottom()) + 10), u"click"_s, u"1"_s}));
        QTRY_VERIFY(!state.panel());
        QTRY_COMPARE(QGuiApplication::focusWindow(), &beneath);
        QCOMPARE(beneath.presses.size(), before + 1);
    }

    // The notch stays above the edge glow and the agent's marks, though both appear after it.
    void notchAboveGlowAndOverlay()
    {
        QTemporaryDir dir;
        PelloSettings settings(nullptr, std::make_unique<QSettings>(dir.filePath(u"s.ini"_s), QSettings::IniFormat));
        PelloState state;
        PanelActions actions;
        const auto screens = platform::createScreens();
        const auto system = platform::createWindowSystem();
        FloatingWindows windows(*system, *screens);
        const platform::ScreenInfo screen = *screens->preferredScreen();
        QVERIFY(xdotool({u"mousemove"_s, u"10"_s, u"900"_s})); // away from the notch: it stays closed

        ClickTarget beneath(screen.frame.adjusted(0, 0, 0, -200));
        beneath.show();
        QVERIFY(QTest::qWaitForWindowExposed(&beneath));
        NotchWindowController notch(state, settings, windows, actions);
        notch.show();
        QVERIFY(QTest::qWaitForWindowExposed(notch.window()));
        // Inside the closed shape, clear of its antialiased outline.
        const QRect inside = notch.visibleRect().toAlignedRect().adjusted(10, 3, -10, -4);
        QTRY_COMPARE(notBlack(onScreen(inside)), QString()); // a window manager maps it a moment later

        EdgeGlowController glow(state, settings, windows);
        glow.update(true);
        QVERIFY(QTest::qWaitForWindowExposed(glow.window()));
        QTRY_COMPARE(glow.model()->reveal(), 1.0);
        QTest::qWait(100); // the last frame
        // Beside the notch the glow tints the window beneath blue; over the notch nothing shows.
        const QRgb beside = onScreen(QRect(inside.right() + 40, 4, 1, 1)).pixel(0, 0);
        QVERIFY2(qBlue(beside) > qRed(beside) + 40, "the glow runs along the top edge");
        QCOMPARE(notBlack(onScreen(inside)), QString());

        // The agent's highlight across the notch and its cursor on it.
        ScreenOverlayController::Timing timing;
        timing.pointHide = timing.shapeHide = std::chrono::seconds(60);
        ScreenOverlayController overlay(settings, windows, nullptr, timing);
        const QRectF mark = QRectF(inside).adjusted(-60, 0, 60, 0).translated(-QPointF(screen.frame.topLeft()));
        overlay.add(OverlayShape::highlight(mark));
        overlay.point(0.5, (inside.center().y() - screen.frame.y()) / double(screen.frame.height()), u"Hier"_s);
        QVERIFY(QTest::qWaitForWindowExposed(overlay.window()));
        QTest::qWait(1000); // the shape draws itself on, the cursor glides in
        const QRgb edge = onScreen(QRect(inside.left() - 60, inside.center().y(), 1, 1)).pixel(0, 0);
        QVERIFY2(qBlue(edge) > qRed(edge) + 40, "the highlight's edge beside the notch");
        QCOMPARE(notBlack(onScreen(inside)), QString());
    }

    // What a desktop's window manager and top panel make of our windows: the notch at the top centre drawn
    // over the panel, the overlay and the glow over the whole screen from its true origin, none of them in a
    // task list, and none taking the focus from the application in front.
    void placedByTheWindowManager()
    {
        QTemporaryDir dir;
        PelloSettings settings(nullptr, std::make_unique<QSettings>(dir.filePath(u"s.ini"_s), QSettings::IniFormat));
        PelloState state;
        PanelActions actions;
        const auto screens = platform::createScreens();
        const auto system = platform::createWindowSystem();
        FloatingWindows windows(*system, *screens);
        const platform::ScreenInfo screen = *screens->preferredScreen();
        QVERIFY(xdotool({u"mousemove"_s, u"10"_s, u"900"_s})); // away from the notch: it stays closed

        ClickTarget front(screen.frame.adjusted(100, 200, -100, -200));
        front.show();
        QVERIFY(QTest::qWaitForWindowExposed(&front));
        front.requestActivate();
        QTRY_COMPARE(activeWindow(), front.winId());

        NotchWindowController notch(state, settings, windows, actions);
        notch.show();
        EdgeGlowController glow(state, settings, windows);
        glow.update(true);
        ScreenOverlayTiming timing;
        timing.pointHide = timing.shapeHide = std::chrono::seconds(60);
        ScreenOverlayController overlay(settings, windows, nullptr, timing);
        overlay.add(OverlayShape::highlight(QRectF(200, 300, 300, 80)));
        overlay.point(0.5, 0.6, u"Hier"_s);
        QTRY_VERIFY(overlay.window());
        for (QWindow *window : {static_cast<QWindow *>(notch.window()), static_cast<QWindow *>(glow.window()),
                                static_cast<QWindow *>(overlay.window())})
            QVERIFY(QTest::qWaitForWindowExposed(window));

        QTRY_COMPARE(placed(notch.window()), notch.windowFrame().toAlignedRect());
        QTRY_COMPARE(placed(overlay.window()), screen.frame);
        QTRY_COMPARE(placed(glow.window()), screen.frame);
        // Over the panel's strip the closed notch is black, clear of its antialiased outline.
        QTRY_COMPARE(notBlack(onScreen(notch.visibleRect().toAlignedRect().adjusted(10, 3, -10, -4))), QString());
        for (QWindow *window : {static_cast<QWindow *>(notch.window()), static_cast<QWindow *>(glow.window()),
                                static_cast<QWindow *>(overlay.window())}) {
            const QString states = windowStates(window);
            QVERIFY2(states.contains(u"_NET_WM_STATE_SKIP_TASKBAR"_s) && states.contains(u"_NET_WM_STATE_SKIP_PAGER"_s),
                     qPrintable(window->objectName() + u": "_s + states));
        }
        QTest::qWait(300); // a focus change would have arrived by now
        QCOMPARE(activeWindow(), front.winId());
        QCOMPARE(QGuiApplication::focusWindow(), &front);
    }

    // The glow draws along the screen's edges and nothing in the middle; withdrawn, its window is unmapped.
    void edgeGlowOnScreen()
    {
        QTemporaryDir dir;
        PelloSettings settings(nullptr, std::make_unique<QSettings>(dir.filePath(u"s.ini"_s), QSettings::IniFormat));
        PelloState state;
        const auto screens = platform::createScreens();
        const auto system = platform::createWindowSystem();
        FloatingWindows windows(*system, *screens);
        EdgeGlowController glow(state, settings, windows);
        QVERIFY(!glow.window()->isVisible());

        glow.update(true);
        QVERIFY(QTest::qWaitForWindowExposed(glow.window()));
        QTRY_COMPARE(glow.model()->reveal(), 1.0);
        QTest::qWait(100);
        const QImage image = glow.window()->grabWindow();
        const int w = image.width(), h = image.height();
        for (const QPoint edge : {QPoint(2, h / 2), QPoint(w - 3, h / 2), QPoint(w / 4, 2), QPoint(w / 2, h - 3)})
            QVERIFY2(qAlpha(image.pixel(edge)) > 100, qPrintable(u"edge %1,%2"_s.arg(edge.x()).arg(edge.y())));
        QCOMPARE(qAlpha(image.pixel(w / 2, h / 2)), 0);
        QCOMPARE(qAlpha(image.pixel(w / 4, h / 3)), 0);

        glow.update(false);
        QTRY_VERIFY(!glow.window()->isVisible());
        QCOMPARE(glow.model()->reveal(), 0.0);
    }
};

QTEST_MAIN(TestNotchWindow)
#include "tst_notchwindow.moc"
