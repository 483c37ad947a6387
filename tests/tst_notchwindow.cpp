#include "app/PelloSettings.h"
#include "app/PelloState.h"
#include "computer/ScreenSnapshot.h"
#include "guidance/EdgeGlowController.h"
#include "notch/NotchWindowController.h"
#include "notch/OverlayWindows.h"
#include "panel/PanelActions.h"
#include "platform/Screens.h"
#include "support/ClickTarget.h"

#include <QGuiApplication>
#include <QProcess>
#include <QQuickView>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
bool xdotool(const QStringList &arguments)
{
    return QProcess::execute(u"xdotool"_s, arguments) == 0;
}
} // namespace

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
        OwnWindows own;
        PanelActions actions;
        const auto screens = platform::createScreens();
        const platform::ScreenInfo screen = *screens->preferredScreen();

        ClickTarget beneath;
        beneath.setGeometry(screen.frame.adjusted(0, 0, 0, -200));
        beneath.show();
        QVERIFY(QTest::qWaitForWindowExposed(&beneath));

        NotchWindowController notch(state, settings, *screens, own, actions);
        notch.show();
        QVERIFY(QTest::qWaitForWindowExposed(notch.window()));
        QVERIFY(own.nativeIds().contains(notch.window()->winId()));
        const QRectF frame = notch.windowFrame();
        // No top panel on the test desktop: the assumed notch is 190 x 24.
        QCOMPARE(notch.layout().notch(), QSizeF(190, 24));
        QCOMPARE(frame, QRectF(screen.frame.x() + (screen.frame.width() - 980) / 2.0, 0, 980, 644));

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
        QTRY_COMPARE(OverlayWindows::activeWindow(), beneath.winId());
        state.setPanel(PelloPanel::Chat);
        QTRY_COMPARE(QGuiApplication::focusWindow(), notch.window());
        QCOMPARE(notch.previousWindow(), beneath.winId());
        // Switching to the settings while we are in front keeps the remembered window.
        state.setPanel(PelloPanel::Settings);
        QCoreApplication::processEvents();
        QCOMPARE(notch.previousWindow(), beneath.winId());

        // A click inside the shape keeps the panel.
        const QPointF inside = notch.visibleRect().center();
        QVERIFY(xdotool({u"mousemove"_s, QString::number(int(inside.x())), QString::number(int(inside.y())),
                         u"click"_s, u"1"_s}));
        QTest::qWait(100); // nothing to wait for: the panel must simply still be open afterwards
        QVERIFY(state.panel());

        const int before = beneath.presses.size();
        QVERIFY(xdotool({u"mousemove"_s, u"20"_s, QString::number(int(frame.bottom()) + 10), u"click"_s, u"1"_s}));
        QTRY_VERIFY(!state.panel());
        QTRY_COMPARE(QGuiApplication::focusWindow(), &beneath);
        QCOMPARE(beneath.presses.size(), before + 1);
    }

    // The glow draws along the screen's edges and nothing in the middle; withdrawn, its window is unmapped.
    void edgeGlowOnScreen()
    {
        QTemporaryDir dir;
        PelloSettings settings(nullptr, std::make_unique<QSettings>(dir.filePath(u"s.ini"_s), QSettings::IniFormat));
        PelloState state;
        OwnWindows own;
        const auto screens = platform::createScreens();
        EdgeGlowController glow(state, settings, *screens, own);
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
