/*
 * Tests the screen overlay controller without a real window. A fake desktop of two screens, a
 * screenshot provider whose last frame the test sets, and shortened timings feed a
 * ScreenOverlayController that init builds fresh for each test. The tests drive it through point,
 * add, ripple, clear and the ink calls, then read its OverlayModel or wait with QTRY until its
 * timers hide things. The last tests call the ScreenSpace and OverlayPaths functions directly and
 * compare coordinates, curves and SVG text with hand-worked numbers.
 */
#include "agent/ScreenshotProvider.h"
#include "app/PelloSettings.h"
#include "guidance/OverlayPaths.h"
#include "guidance/ScreenOverlayController.h"
#include "guidance/ScreenSpace.h"
#include "notch/FloatingWindows.h"
#include "platform/Screens.h"
#include "platform/null/NullWindowSystem.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {
// A 1512 × 982 primary screen and a 1920 × 1080 one to its right, the mouse wherever the test puts it.
class TwoScreens : public platform::Screens
{
public:
    // Global mouse position. init resets it to (100, 100), on the main screen; inkSamples moves it
    // onto the side screen so that beginInk picks that screen.
    QPoint mouse{100, 100};
    [[nodiscard]] QList<platform::ScreenInfo> screens() const override
    {
        // Each entry holds a name, the frame, an area that leaves out a 32-point strip at the top,
        // a flag set only on the first screen, scale 1.0 and an empty optional.
        return {{u"main"_s, QRect(0, 0, 1512, 982), QRect(0, 32, 1512, 950), true, 1.0, std::nullopt},
                {u"side"_s, QRect(1512, 0, 1920, 1080), QRect(1512, 0, 1920, 1080), false, 1.0, std::nullopt}};
    }
    [[nodiscard]] QPoint mouseLocation() const override { return mouse; }
};

class LastCapture : public ScreenshotProvider
{
public:
    std::optional<QRectF> frame;
    // Never yields an image; these tests only use the frame below.
    QCoro::Task<std::optional<AgentImage>> capture(int, std::optional<QRectF>, QList<QList<QPointF>>) override
    {
        co_return std::nullopt;
    }
    // Empty after init. ensureVisibleChoosesTheScreen sets it so that point moves the overlay to
    // the screen the agent last saw.
    [[nodiscard]] std::optional<QRectF> lastScreenFrame() const override { return frame; }
    [[nodiscard]] bool capturePermitted() const override { return true; }
};

// Same rectangles as TwoScreens reports, compared against screenFrame() and Ink::screen.
const QRectF mainFrame(0, 0, 1512, 982);
const QRectF sideFrame(1512, 0, 1920, 1080);

// Short enough to run in milliseconds, in the same order as the real ones.
ScreenOverlayController::Timing quick()
{
    // The ink times chain: the fade starts after 10 ms, runs 20 ms, and the ink is removed at 40
    // ms, after the fade ends. The tests' qWait values are chosen around these numbers.
    ScreenOverlayController::Timing t;
    t.motionWait = 6ms;
    t.reducedMotionWait = 2ms;
    t.pointHide = 30ms;
    t.shapeHide = 40ms;
    t.hideOrderOut = 15ms;
    t.clearOrderOut = 10ms;
    t.rippleLife = 20ms;
    t.inkFadeDelay = 10ms;
    t.inkFade = 20ms;
    t.inkRemoval = 40ms;
    return t;
}
} // namespace

// The overlay's controller without a window, its coordinate conversions and the outlines it draws.
class TestOverlay : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<PelloSettings> m_settings;
    TwoScreens m_screens;
    platform::NullWindowSystem m_system;
    // Members initialise in declaration order, so m_system and m_screens must stay declared above
    // this line.
    FloatingWindows m_windows{m_system, m_screens};
    LastCapture m_capture;
    // Reset in cleanup, so each test starts with no shapes, ink or running timers.
    std::unique_ptr<ScreenOverlayController> m_overlay;

    // The model belongs to the controller and is only valid between init and cleanup.
    OverlayModel &model() { return *m_overlay->model(); }
    void moveTo(QPointF to, std::optional<QString> label = std::nullopt)
    {
        // moveCursor is a coroutine; waitFor runs the event loop until it finishes, so the cursor
        // has arrived when this returns.
        QCoro::waitFor(m_overlay->moveCursor(to, std::move(label)));
    }
    // A horizontal stroke drawn by hand: `count` samples `step` apart, starting at the screen's (x, y).
    void draw(double x, double y, int count, double step)
    {
        // Points are global. A count of 0 adds nothing, which leaves an empty capture.
        for (int i = 0; i < count; ++i)
            m_overlay->addInk(QPointF(x + i * step, y));
    }

private Q_SLOTS:
    void init()
    {
        m_settings = std::make_unique<PelloSettings>(
            nullptr, std::make_unique<QSettings>(m_dir.filePath(u"s.ini"_s), QSettings::IniFormat));
        // Clears what earlier tests left in the shared fakes, so the screen choice depends only on
        // this test.
        m_capture.frame.reset();
        m_screens.mouse = {100, 100};
        m_overlay = std::make_unique<ScreenOverlayController>(*m_settings, m_windows, &m_capture, quick(), false);
    }
    void cleanup() { m_overlay.reset(); }

    void pointClampsToTheScreen()
    {
        // Fractions clamp to [0, 1] of the 1512 × 982 frame: 1.5 → x 1512 and −0.2 → y 0; 0.25,
        // 0.5 → (378, 491); NaN counts as 0 and 2 clamps to 982.
        m_overlay->point(1.5, -0.2, QString());
        QCOMPARE(model().cursor(), QPointF(1512, 0));
        m_overlay->point(0.25, 0.5, QString());
        QCOMPARE(model().cursor(), QPointF(378, 491));
        m_overlay->point(std::nan(""), 2, QString());
        QCOMPARE(model().cursor(), QPointF(0, 982));
    }

    void firstPointFadesInAtTopCentreThenGlides()
    {
        QList<std::pair<QPointF, bool>> moves;
        connect(&model(), &OverlayModel::cursorChanged, this, [&] {
            moves.append({model().cursor(), model().cursorJumps()});
        });
        QVERIFY(!model().cursorVisible());
        m_overlay->point(0.5, 0.5, QString());
        QVERIFY(model().cursorVisible());
        QCOMPARE(model().transition(), ScreenOverlayController::appearMs);
        // The first point jumps the hidden cursor to top centre (1512 / 2 = 756, y 6) and then
        // glides to (756, 491), which is 0.5 of each side.
        QCOMPARE(moves, (QList<std::pair<QPointF, bool>>{{{756, 6}, true}, {{756, 491}, false}}));
        moves.clear();
        m_overlay->point(0.1, 0.1, QString());
        // Once the cursor is visible, a point is one glide without a jump: 0.1 × 1512 = 151.2, 0.1
        // × 982 = 98.2.
        QCOMPARE(moves, (QList<std::pair<QPointF, bool>>{{{151.2, 98.2}, false}}));
    }

    void cursorLabel_data()
    {
        QTest::addColumn<bool>("labels");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("shown");
        QTest::newRow("on") << true << u"Neu"_s << u"Neu"_s;
        QTest::newRow("off") << false << u"Neu"_s << QString();
        QTest::newRow("empty") << true << QString() << QString();
    }
    void cursorLabel()
    {
        QFETCH(bool, labels);
        QFETCH(QString, label);
        QFETCH(QString, shown);
        m_settings->setPointerLabels(labels);
        // Shows a label first, so the "off" and "empty" rows check that the new point replaces it
        // rather than keeping it.
        m_overlay->point(0.3, 0.3, u"Vorher"_s);
        m_overlay->point(0.5, 0.5, label);
        QCOMPARE(model().cursorLabelText(), shown);
        QCOMPARE(model().cursorLabel().has_value(), !shown.isEmpty());
    }

    void motionWaitFollowsReduceMotion()
    {
        // Default timings and no screenshot provider. motionWait is read from the settings on each
        // call, so the switch to reduced motion shows at once.
        ScreenOverlayController real(*m_settings, m_windows, nullptr, {}, false);
        QCOMPARE(real.motionWait(), 520ms);
        m_settings->setReduceMotion(true);
        QCOMPARE(real.motionWait(), 160ms);
    }

    void seventhShapeDropsTheFirst()
    {
        QList<QUuid> ids;
        // Each circle gets a distinct id, so the comparisons below can tell which one was dropped.
        for (int i = 0; i < 7; ++i) {
            const OverlayShape shape = OverlayShape::circle(QRectF(i * 10, 0, 50, 50), u"Kreis"_s);
            ids.append(shape.id);
            m_overlay->add(shape);
        }
        QCOMPARE(model().shapes().size(), 6);
        QCOMPARE(model().shapes().first().id, ids[1]);
        QCOMPARE(model().shapes().last().id, ids[6]);
        QCOMPARE(model().transition(), 0); // the oldest goes without a fade
    }

    void clearLeavesRipplesAndInk()
    {
        m_overlay->beginInk();
        draw(100, 100, 10, 10);
        moveTo({300, 300}, u"Hier"_s);
        m_overlay->add(OverlayShape::arrow({10, 10}, {200, 200}, std::nullopt));
        m_overlay->ripple({300, 300});
        // clear removes the shapes and the cursor with its label, but keeps the ripple and the
        // ink.
        m_overlay->clear();
        QCOMPARE(model().transition(), ScreenOverlayController::clearMs);
        QVERIFY(model().shapes().isEmpty());
        QVERIFY(!model().cursorVisible());
        QVERIFY(!model().cursorLabel());
        QCOMPARE(model().ripples().size(), 1);
        QCOMPARE(model().ink().first().size(), 10);
        // No hide timer runs after clear; the ripple's own 20 ms life and the open ink capture
        // decide what stays.
        QVERIFY(!m_overlay->hidePending());
        // The ripple runs out; the window stays for the ink.
        QTRY_VERIFY(model().ripples().isEmpty());
        // Longer than hideOrderOut (15 ms), so a hide would already have taken the window away.
        QTest::qWait(20);
        QVERIFY(m_overlay->windowShown());
    }

    void hidesAfterQuietPeriod()
    {
        moveTo({100, 100});
        // moveTo starts the quiet timer: after pointHide (30 ms) the cursor fades with hideMs,
        // then the window goes after hideOrderOut.
        QVERIFY(m_overlay->hidePending());
        QVERIFY(m_overlay->windowShown());
        QTRY_VERIFY(!model().cursorVisible());
        QCOMPARE(model().transition(), ScreenOverlayController::hideMs);
        QTRY_VERIFY(!m_overlay->windowShown());

        m_overlay->ensureVisible();
        // A shape starts the same kind of timer, here with shapeHide (40 ms).
        m_overlay->add(OverlayShape::highlight(QRectF(0, 0, 40, 40)));
        QVERIFY(m_overlay->hidePending());
        QTRY_VERIFY(model().shapes().isEmpty());
        QTRY_VERIFY(!m_overlay->windowShown());
        QVERIFY(!m_overlay->hidePending()); // nothing keeps running
    }

    void staysWhileInkIsDrawn()
    {
        // An open ink capture keeps the window up after the cursor hides; the 30 ms wait is twice
        // hideOrderOut.
        m_overlay->beginInk();
        moveTo({100, 100});
        QTRY_VERIFY(!model().cursorVisible());
        QTest::qWait(30);
        QVERIFY(m_overlay->windowShown());
        QVERIFY(!model().isEmpty());
    }

    void ensureVisibleChoosesTheScreen()
    {
        QCOMPARE(m_overlay->screenFrame(), mainFrame); // the preferred screen at first
        m_overlay->ensureVisible(sideFrame);
        QCOMPARE(m_overlay->screenFrame(), sideFrame);
        m_overlay->ensureVisible();
        QCOMPARE(m_overlay->screenFrame(), sideFrame); // stays where it is
        m_capture.frame = mainFrame;
        m_overlay->point(1, 1, QString());
        QCOMPARE(m_overlay->screenFrame(), mainFrame); // the screen the agent last saw
        QCOMPARE(model().cursor(), QPointF(1512, 982));
        QVERIFY(m_overlay->windowShown());
    }

    void inkSamples()
    {
        // Ignored, because no capture has begun.
        m_overlay->addInk({10, 10}); // no capture
        QVERIFY(model().ink().isEmpty());
        m_screens.mouse = {1600, 500};
        m_overlay->beginInk();
        QCOMPARE(m_overlay->screenFrame(), sideFrame); // the screen under the mouse
        QCOMPARE(model().ink(), (QList<QList<QPointF>>{{}}));
        m_overlay->addInk({1600, 500});
        m_overlay->addInk({1601, 501}); // closer than 2 points
        m_overlay->addInk({1602, 500}); // exactly 2 away
        m_overlay->addInk({1000, 500}); // on the other screen
        m_overlay->addInk({1612, 1080}); // on the bottom edge
        // Samples become screen-local: 1600 → 88. (1601, 501) is √2 from the last kept sample and
        // is dropped; (1602, 500) is exactly 2 away and kept as 90. The other screen's point is
        // dropped, and y 1080 on the bottom edge still counts.
        QCOMPARE(model().ink(), (QList<QList<QPointF>>{{{88, 500}, {90, 500}, {100, 1080}}}));
    }

    void endInkKeepsWhatIsMeaningful_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("step");
        QTest::addColumn<bool>("meaningful");
        // Six gaps of 11 give 66 points of length, more than 60.
        QTest::newRow("long") << 7 << 11.0 << true; // 66 points
        QTest::newRow("exactly 60") << 7 << 10.0 << false; // not more than 60
        QTest::newRow("four points") << 4 << 40.0 << false; // 120 points, but too few samples
        QTest::newRow("nothing") << 0 << 0.0 << false;
    }
    void endInkKeepsWhatIsMeaningful()
    {
        QFETCH(int, count);
        QFETCH(double, step);
        QFETCH(bool, meaningful);
        m_overlay->beginInk();
        // Starts at (151.2, 98.2), which is (0.1, 0.1) of the main frame, so endInk's fractions
        // can be checked exactly.
        draw(151.2, 98.2, count, step);
        const std::optional<Ink> ink = m_overlay->endInk();
        QCOMPARE(ink.has_value(), meaningful);
        if (meaningful) {
            QCOMPARE(ink->screen, mainFrame);
            QCOMPARE(ink->strokes.size(), 1);
            QCOMPARE(ink->strokes[0].size(), count);
            QCOMPARE(ink->strokes[0][0], QPointF(0.1, 0.1));
            QCOMPARE(ink->strokes[0][1], QPointF(162.2 / 1512, 0.1));
        }
        // After endInk, samples no longer reach the model.
        m_overlay->addInk({500, 500}); // capture over
        QCOMPARE(model().ink().first().size(), count);
    }

    void inkFadesAndGoes()
    {
        m_overlay->beginInk();
        draw(100, 100, 10, 10);
        // The ink is still there when it has faded out completely.
        bool inkWhenFaded = false;
        connect(&model(), &OverlayModel::inkOpacityChanged, this,
                [&] { inkWhenFaded = model().inkOpacity() == 0 && !model().ink().isEmpty(); });
        // Ten samples 10 apart make 90 points of length, so endInk returns the ink.
        QVERIFY(m_overlay->endInk());
        // Opacity stays 1 for inkFadeDelay (10 ms) before the fade starts.
        QCOMPARE(model().inkOpacity(), 1.0); // stays a moment
        QTRY_VERIFY(model().ink().isEmpty());
        QVERIFY(inkWhenFaded);
        QVERIFY(!m_overlay->windowShown());
    }

    void newCaptureKeepsItsInk()
    {
        m_overlay->beginInk();
        draw(100, 100, 10, 10);
        m_overlay->endInk();
        QTest::qWait(20); // fading
        // A new capture brings the opacity back to 1 and restarts the stroke, so the first
        // capture's ten samples are gone.
        m_overlay->beginInk();
        QCOMPARE(model().inkOpacity(), 1.0);
        draw(100, 300, 5, 10);
        // The first capture's removal was due at 40 ms after its end; it must not clear the new
        // ink.
        QTest::qWait(50); // past the first capture's removal
        QCOMPARE(model().inkOpacity(), 1.0);
        draw(150, 300, 5, 10);
        QCOMPARE(model().ink().size(), 1);
        // Both draws go into one stroke: 5 + 5 samples.
        QCOMPARE(model().ink().first().size(), 10);
        QVERIFY(m_overlay->endInk());
        QTRY_VERIFY(model().ink().isEmpty());
    }

    void globalPointOnTwoScreens()
    {
        // The main frame sits at the origin, so local equals global; on the side screen x gains
        // 1512.
        QCOMPARE(m_overlay->globalPoint({10, 20}), QPointF(10, 20));
        m_overlay->ensureVisible(sideFrame);
        QCOMPARE(m_overlay->globalPoint({10, 20}), QPointF(1522, 20));
        m_overlay->setCursor({5, 5});
        QCOMPARE(model().cursor(), QPointF(5, 5));
        // setCursor moves the cursor at once and marks the move as a jump.
        QVERIFY(model().cursorJumps());
    }

    void conversions()
    {
        using namespace ScreenSpace;
        const QRectF side(1512, 100, 1920, 1080);
        // 0.5 × 1920 = 960; 1.2 clamps to the bottom, 1080.
        QCOMPARE(fractionToLocal(0.5, 1.2, side), QPointF(960, 1080));
        // Subtracts the frame's origin: 1612 − 1512 = 100, 150 − 100 = 50.
        QCOMPARE(globalToLocal({1612, 150}, side, YAxis::Down), QPointF(100, 50));
        QCOMPARE(localToEvent({100, 50}, side, 982, YAxis::Down), QPointF(1612, 150));
        // A y-up window system: the side screen's frame has its origin at its bottom-left.
        QCOMPARE(globalToLocal({1612, 1130}, side, YAxis::Up), QPointF(100, 50));
        // Here the frame's top is at 100 + 1080 = 1180, so local y 50 is global 1130, and the
        // event y is 982 − 1130 = −148.
        QCOMPARE(localToEvent({100, 50}, side, 982, YAxis::Up), QPointF(1612, 982 - 1130));
        // Divides by the frame's size: 960 / 1920, 270 / 1080. An empty frame gives (0, 0).
        QCOMPARE(localToInk({960, 270}, side), QPointF(0.5, 0.25));
        QCOMPARE(localToInk({960, 270}, QRectF()), QPointF(0, 0));
    }

    void handEllipse()
    {
        // Centre (200, 250) with radii 100 and 50. Samples are 2π/64 apart from t = −0.62π, with
        // the radius scaled by 1 + 0.035 sin 3t. Indices 64 to 70 run past a full turn and draw
        // over the start.
        const QList<QPointF> points = OverlayPaths::handEllipse(QRectF(100, 200, 200, 100));
        QCOMPARE(points.size(), 71);
        const double t0 = -0.62 * std::numbers::pi;
        const double k0 = 1 + 0.035 * std::sin(3 * t0);
        QCOMPARE(points[0], QPointF(200 + 100 * k0 * std::cos(t0), 250 + 50 * k0 * std::sin(t0)));
        // A quarter turn on: t = -0.12π.
        const double t16 = -0.12 * std::numbers::pi;
        const double k16 = 1 + 0.035 * std::sin(3 * t16);
        QCOMPARE(points[16], QPointF(200 + 100 * k16 * std::cos(t16), 250 + 50 * k16 * std::sin(t16)));
        QVERIFY(points[0].x() < 200 && points[0].y() < 250); // upper left
        QVERIFY(points[1].x() > points[0].x()); // clockwise on screen
        QCOMPARE(points[70], QPointF(200
                                         + 100 * (1 + 0.035 * std::sin(3 * (70.0 / 64 * 2 * std::numbers::pi + t0)))
                                               * std::cos(70.0 / 64 * 2 * std::numbers::pi + t0),
                                     250
                                         + 50 * (1 + 0.035 * std::sin(3 * (70.0 / 64 * 2 * std::numbers::pi + t0)))
                                               * std::sin(70.0 / 64 * 2 * std::numbers::pi + t0)));
    }

    void arrow()
    {
        // Straight right from (0, 0) to (100, 0): the bow bulges down by 18.
        QCOMPARE(OverlayPaths::arrowControl({0, 0}, {100, 0}), QPointF(50, 18));
        // The control point is the midpoint plus 0.18 times (−dy, dx): for (100, 200) that is
        // (−36, 18).
        QCOMPARE(OverlayPaths::arrowControl({10, 20}, {110, 220}), QPointF(60 - 36, 120 + 18));
        const auto [left, right] = OverlayPaths::arrowHead({0, 0}, {100, 0});
        // The head follows the curve's last tangent, from C (50, 18) to B (100, 0). Its barbs are
        // 16 long at ±π/7 from it.
        const double phi = std::atan2(-18, 50);
        const double theta = std::numbers::pi / 7;
        QCOMPARE(left, QPointF(100 - 16 * std::cos(phi - theta), -16 * std::sin(phi - theta)));
        QCOMPARE(right, QPointF(100 - 16 * std::cos(phi + theta), -16 * std::sin(phi + theta)));
        const QList<OverlayPaths::Polyline> lines = OverlayPaths::arrow({0, 0}, {100, 0}, 2);
        QCOMPARE(lines.size(), 3);
        // (A + 2C + B) / 4 = (50, 9), the quadratic curve at t = ½.
        QCOMPARE(lines[0], (OverlayPaths::Polyline{{0, 0}, {50, 9}, {100, 0}})); // the curve's midpoint
        QCOMPARE(lines[1], (OverlayPaths::Polyline{{100, 0}, left}));
    }

    void trimByLength()
    {
        const QList<OverlayPaths::Polyline> lines{{{0, 0}, {30, 0}}, {{0, 10}, {0, 20}}};
        // The total length is 30 + 10 = 40. 0.5 keeps 20 of the first line; 0.875 keeps 35, all 30
        // of the first plus 5 of the second.
        QCOMPARE(OverlayPaths::trimmed(lines, 0.5), (QList<OverlayPaths::Polyline>{{{0, 0}, {20, 0}}}));
        QCOMPARE(OverlayPaths::trimmed(lines, 0.875),
                 (QList<OverlayPaths::Polyline>{{{0, 0}, {30, 0}}, {{0, 10}, {0, 15}}}));
        QCOMPARE(OverlayPaths::trimmed(lines, 0), QList<OverlayPaths::Polyline>());
        QCOMPARE(OverlayPaths::trimmed(lines, 1), lines);
        QCOMPARE(OverlayPaths::svg(OverlayPaths::trimmed(lines, 0.5)), u"M 0 0 L 20 0"_s);
    }

    void inkPath()
    {
        QCOMPARE(OverlayPaths::inkSvg({}), QString());
        QCOMPARE(OverlayPaths::inkSvg({{5, 5}}), QString()); // one point draws nothing
        // Each stroke runs through the midpoints between samples: Q to (5, 0) and then to (10,
        // 5.25), halfway up the last segment.
        QCOMPARE(OverlayPaths::inkSvg({{0, 0}, {10, 0}, {10, 10.5}}), u"M 0 0 Q 0 0 5 0 Q 10 0 10 5.25"_s);
        // Entries that are not points are skipped.
        QCOMPARE(OverlayDrawing::ink({QPointF(0, 0), u"x"_s, QPointF(4, 2)}), u"M 0 0 Q 0 0 2 1"_s);
        // Whole hundredths, no trailing zeros, no "-0".
        QCOMPARE(OverlayPaths::svg({{{-0.5, 1.25}, {2.999, -0.004}}, {{1e300 * 1e300, 10.1}}}),
                 u"M -0.5 1.25 L 3 0 M 0 10.1"_s);
        // The bounds cover all strokes and skip the empty one: x 1 to 5, y 9 to 20.
        QCOMPARE(OverlayDrawing::inkBounds({QVariantList{QPointF(5, 9), QPointF(1, 20)}, QVariantList{}}),
                 QRectF(1, 9, 4, 11));
    }
};

QTEST_MAIN(TestOverlay)
#include "tst_overlay.moc"
