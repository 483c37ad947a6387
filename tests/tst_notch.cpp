/*
 * Tests the notch window's layout and animation support. They cover which of five forms the notch
 * takes from the panel, notice, busy and hover flags or from app state, the size and corner radii
 * of each form, where the window and visible rect sit on a screen and how far hover reaches, and
 * the notch size used when no camera housing is given. Further tests step the spring integration,
 * check the flared notch path, half-frame trimming and the software-painted glow band, and check
 * renderer-name detection and the panel helpers for usage figures and slider positions. Each test
 * builds its own inputs, mostly from data rows, so no state is shared between them.
 */
#include "app/PelloState.h"
#include "guidance/EdgeGlowStrokes.h"
#include "notch/NotchGeometry.h"
#include "notch/NotchLayout.h"
#include "notch/NotchShape.h"
#include "notch/Springs.h"
#include "panel/PanelComponents.h"
#include "platform/Graphics.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;
using Form = NotchLayout::Form;

namespace {
// Builds a ScreenInfo whose second rectangle is the frame shortened by topPanel at the top; the
// other fields are fixed, so only the frame and the top panel vary between tests.
platform::ScreenInfo screen(QRect frame, int topPanel)
{
    return {u"test"_s, frame, frame.adjusted(0, topPanel, 0, 0), true, 1.0, std::nullopt};
}
} // namespace

class TestNotch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void formSizes_data()
    {
        QTest::addColumn<QSizeF>("notch");
        QTest::addColumn<QList<QSizeF>>("sizes"); // closed, ears, hint, open, panel
        QTest::addColumn<QSizeF>("window");
        // Ears adds 92 to the width only; Hint and Open add 220 and 300 to the width and 42 and 76
        // to the height; Panel is 860 wide and 560 taller than the notch. The window is the widest
        // form plus 120 by the panel height plus 60: max(500, 860) + 120 = 980 and 592 + 60 = 652.
        QTest::newRow("200 x 32") << QSizeF(200, 32)
                                  << QList<QSizeF>{{200, 32}, {292, 32}, {420, 74}, {500, 108}, {860, 592}}
                                  << QSizeF(980, 652);
        // At 600 wide, Open (900) is wider than Panel (860), so the window widens to 900 + 120 =
        // 1020.
        QTest::newRow("600 wide") << QSizeF(600, 32)
                                  << QList<QSizeF>{{600, 32}, {692, 32}, {820, 74}, {900, 108}, {860, 592}}
                                  << QSizeF(1020, 652);
        // A 100-wide notch would give Hint 320 and Open 400, below the minimum widths of 400 and
        // 480 that apply here.
        QTest::newRow("small notch keeps minimum widths")
            << QSizeF(100, 24) << QList<QSizeF>{{100, 24}, {192, 24}, {400, 66}, {480, 100}, {860, 584}}
            << QSizeF(980, 644);
    }
    void formSizes()
    {
        QFETCH(QSizeF, notch);
        QFETCH(QList<QSizeF>, sizes);
        QFETCH(QSizeF, window);
        const NotchLayout layout(notch);
        // The order here matches the order of the sizes column, so index i pairs each form with
        // its size.
        const Form forms[] = {Form::Closed, Form::Ears, Form::Hint, Form::Open, Form::Panel};
        for (int i = 0; i < 5; ++i)
            QCOMPARE(layout.size(forms[i]), sizes[i]);
        QCOMPARE(NotchGeometry::windowSize(notch), window);
    }

    void radii()
    {
        QCOMPARE(NotchLayout::radii(Form::Closed), (NotchLayout::Radii{6, 10}));
        QCOMPARE(NotchLayout::radii(Form::Ears), (NotchLayout::Radii{7, 12}));
        QCOMPARE(NotchLayout::radii(Form::Hint), (NotchLayout::Radii{14, 24}));
        // Hint and Open share the same radii, so moving between them changes only the size, not
        // the rounding.
        QCOMPARE(NotchLayout::radii(Form::Open), (NotchLayout::Radii{14, 24}));
        QCOMPARE(NotchLayout::radii(Form::Panel), (NotchLayout::Radii{16, 30}));
    }

    void formChoice_data()
    {
        QTest::addColumn<bool>("panel");
        QTest::addColumn<bool>("notice");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("hovering");
        QTest::addColumn<Form>("form");
        // Busy alone gives Ears and hover alone gives Hint, while both together give Open; a
        // notice gives Open even when idle, and the panel flag overrides every other flag.
        QTest::newRow("nothing") << false << false << false << false << Form::Closed;
        QTest::newRow("busy") << false << false << true << false << Form::Ears;
        QTest::newRow("hovering") << false << false << false << true << Form::Hint;
        QTest::newRow("busy and hovering") << false << false << true << true << Form::Open;
        QTest::newRow("notice while idle") << false << true << false << false << Form::Open;
        QTest::newRow("panel beats everything") << true << true << true << true << Form::Panel;
    }
    void formChoice()
    {
        QFETCH(bool, panel);
        QFETCH(bool, notice);
        QFETCH(bool, busy);
        QFETCH(bool, hovering);
        QFETCH(Form, form);
        QCOMPARE(NotchLayout::form(panel, notice, busy, hovering), form);
    }

    void formFromState()
    {
        // A fresh state maps to Closed; each setter then adds one condition, with the Listening
        // phase counting as busy.
        PelloState state;
        QCOMPARE(NotchLayout::form(state), Form::Closed);
        state.setPhase(PelloPhase::Kind::Listening);
        QCOMPARE(NotchLayout::form(state), Form::Ears);
        state.setHovering(true);
        QCOMPARE(NotchLayout::form(state), Form::Open);
        state.setPanel(PelloPanel::Settings);
        QCOMPARE(NotchLayout::form(state), Form::Panel);
    }

    void notchSizeFallback_data()
    {
        QTest::addColumn<int>("topPanel");
        QTest::addColumn<QSizeF>("notch");
        // With no camera housing the notch is 190 wide and as tall as the top panel, but never
        // less than 24 high.
        QTest::newRow("no top panel") << 0 << QSizeF(190, 24);
        QTest::newRow("28-point panel") << 28 << QSizeF(190, 28);
    }
    void notchSizeFallback()
    {
        QFETCH(int, topPanel);
        QFETCH(QSizeF, notch);
        QCOMPARE(NotchGeometry::notchSize(screen(QRect(0, 0, 1512, 982), topPanel)), notch);
        // A given camera housing takes precedence over the 37-point top panel, and its size is
        // used unchanged.
        platform::ScreenInfo housed = screen(QRect(0, 0, 1512, 982), 37);
        housed.cameraHousing = QRect(656, 0, 200, 32);
        QCOMPARE(NotchGeometry::notchSize(housed), QSizeF(200, 32));
    }

    void placement()
    {
        const platform::ScreenInfo second = screen(QRect(1920, 0, 1512, 982), 0);
        // Both rects are centred on the screen's middle, 1920 + 1512 / 2, and sit on its top edge;
        // the window for a 200-wide notch is 980 wide, so it starts 490 left of the centre.
        QCOMPARE(NotchGeometry::windowFrame(second, {200, 32}), QRectF(1920 + 756 - 490, 0, 980, 652));
        QCOMPARE(NotchGeometry::visibleRect(second, {420, 74}), QRectF(1920 + 756 - 210, 0, 420, 74));
    }

    void hoverMargins_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<bool>("hovering");
        // The closed 200 x 32 notch at the top of a 1512-wide screen spans x 656…856, y 0…32.
        QTest::newRow("inside") << QPointF(700, 10) << true;
        // The points bracket the margins: 5.5 outside either side still hovers, 7.5 outside does
        // not; below the notch, 35.5 hovers and 37 does not.
        QTest::newRow("6 left of it") << QPointF(650.5, 10) << true;
        QTest::newRow("7 left of it") << QPointF(648.5, 10) << false;
        QTest::newRow("6 right of it") << QPointF(861.5, 10) << true;
        QTest::newRow("7 right of it") << QPointF(863.5, 10) << false;
        QTest::newRow("4 below it") << QPointF(700, 35.5) << true;
        QTest::newRow("5 below it") << QPointF(700, 37) << false;
    }
    void hoverMargins()
    {
        QFETCH(QPointF, point);
        QFETCH(bool, hovering);
        const QRectF visible = NotchGeometry::visibleRect(screen(QRect(0, 0, 1512, 982), 0), {200, 32});
        QCOMPARE(NotchGeometry::hoverRect(visible).contains(point), hovering);
    }

    void springConversion()
    {
        // k = (2π / 0.46)², c = 4π · 0.86 / 0.46, per 16 ms step.
        const Springs::Parameters form = Springs::fromResponse(0.46, 0.86);
        const double k = std::pow(2 * std::numbers::pi / 0.46, 2);
        QVERIFY(qFuzzyCompare(form.spring, k * 0.016));
        QVERIFY(qFuzzyCompare(form.damping, 4 * std::numbers::pi * 0.86 / 0.46 * 0.016));
        // fromStiffness scales the same way per step: 170 × 0.016 = 2.72 and 22 × 0.016 = 0.352.
        const Springs::Parameters level = Springs::fromStiffness(170, 22);
        QVERIFY(qFuzzyCompare(level.spring, 2.72));
        QVERIFY(qFuzzyCompare(level.damping, 0.352));
        QVERIFY(form.damping < 1); // Qt caps damping at 1

        // Stepping Qt's integration settles a critically-ish damped spring close to its target in about
        // the response time without overshooting much.
        double x = 0;
        double v = 0;
        double peak = 0;
        // Runs for twice the response time, int(0.46 / 0.016) = 28 steps doubled to 56, updating
        // velocity first and then moving position by the new velocity.
        for (int step = 0; step < int(0.46 / 0.016) * 2; ++step) {
            v += form.spring * (1 - x) - form.damping * v;
            x += v * 0.016;
            peak = std::max(peak, x);
        }
        // The spring must end within 2 % of the target, and the printed x shows where it stopped
        // when the check fails.
        QVERIFY2(std::abs(1 - x) < 0.02, qPrintable(QString::number(x)));
        QVERIFY(peak < 1.02);
    }

    void notchShape()
    {
        // 6 and 10 are the Closed form's radii from the radii test.
        const QPainterPath path = NotchShape::path(QRectF(0, 0, 200, 32), 6, 10);
        // The flare leaves the top corners themselves outside, the body between the sides is inside.
        QVERIFY(path.contains(QPointF(100, 16)));
        QVERIFY(!path.contains(QPointF(3, 20)));
        QVERIFY(!path.contains(QPointF(7, 31.5))); // rounded bottom-left corner
        QVERIFY(path.contains(QPointF(20, 30)));
        // The flare and rounding stay inside the given rectangle, so the bounding rect equals it
        // exactly.
        QCOMPARE(path.boundingRect(), QRectF(0, 0, 200, 32));
        // Radii are limited by the rectangle: a tiny shape stays well-formed.
        QVERIFY(NotchShape::path(QRectF(0, 0, 10, 4), 16, 30).boundingRect().width() <= 10);
    }

    void halfFrameTrim()
    {
        const QRectF rect(0, 0, 1000, 600);
        const QPainterPath left = HalfFrame::path(rect, HalfFrame::Side::Left, 0);
        // Half the perimeter: 500 + 600 + 500.
        const QPolygonF fifth = HalfFrame::trimmed(left, 0.2);
        // The left half starts at the top centre (500, 0); 0.2 of its 1600 length is 320, which
        // runs left along the top to x = 500 − 320 = 180.
        QCOMPARE(fifth.first(), QPointF(500, 0));
        QCOMPARE(fifth.last(), QPointF(180, 0));
        // With a fraction of 1, the right half runs from the top centre through the bottom-right
        // corner to the bottom centre.
        const QPolygonF whole = HalfFrame::trimmed(HalfFrame::path(rect, HalfFrame::Side::Right, 0), 1);
        QCOMPARE(whole.first(), QPointF(500, 0));
        QCOMPARE(whole.last(), QPointF(500, 600));
        QVERIFY(whole.contains(QPointF(1000, 600)));
        // A fraction of 0 gives an empty polygon, not a single point.
        QVERIFY(HalfFrame::trimmed(left, 0).isEmpty());
    }

    // Where shader effects are not drawn, one band of the glow colours itself: the strokes along the band's
    // edge take the gradient's colours, the part of the band away from the edge stays clear.
    void tintedGlowBand()
    {
        // The bottom band (80 high) of a 400 × 300 frame, painted on its own.
        EdgeGlowStrokes band;
        band.setSize(QSizeF(400, 80));
        // Placing the frame at y −220 puts its bottom edge at 300 − 220 = 80, the band's lower
        // border, so band row 79 lies on the frame edge.
        band.setFrame(QRectF(0, -220, 400, 300));
        // Both colours are pure red, so any green in the result would show that a wrong colour was
        // painted.
        band.setColors({QColor(255, 0, 0), QColor(255, 0, 0)});
        band.setReveal(1);
        QImage image(400, 80, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            band.paint(&painter);
        }
        const QColor edge = image.pixelColor(200, 79);
        QVERIFY2(edge.alpha() > 200, qPrintable(u"alpha %1 at the edge"_s.arg(edge.alpha())));
        QCOMPARE(edge.green(), 0);
        QVERIFY(edge.red() > 200);
        // Row 0 is 79 points away from the edge and must stay fully transparent.
        QCOMPARE(image.pixelColor(200, 0).alpha(), 0);

        // Most of the way, each half frame has turned the bottom corner but not reached the bottom centre.
        band.setReveal(0.9);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            band.paint(&painter);
        }
        QVERIFY(image.pixelColor(5, 79).alpha() > 200);
        QCOMPARE(image.pixelColor(200, 79).alpha(), 0);
    }

    // The software renderer is chosen for drivers that rasterise on the CPU, never for a GPU's.
    void softwareRendererNames_data()
    {
        QTest::addColumn<QString>("renderer");
        QTest::addColumn<bool>("software");
        QTest::newRow("llvmpipe") << u"llvmpipe (LLVM 15.0.6, 256 bits)"_s << true;
        QTest::newRow("softpipe") << u"softpipe"_s << true;
        QTest::newRow("swrast") << u"Software Rasterizer"_s << true;
        QTest::newRow("intel") << u"Mesa Intel(R) UHD Graphics 620 (KBL GT2)"_s << false;
        QTest::newRow("radeon") << u"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)"_s << false;
        // virgl is not counted as software even though its name mentions a Mesa driver; an empty
        // name also counts as hardware.
        QTest::newRow("virgl") << u"virgl (Mesa Intel(R) UHD Graphics 620)"_s << false;
        QTest::newRow("unknown") << QString() << false;
    }
    void softwareRendererNames()
    {
        QFETCH(QString, renderer);
        QFETCH(bool, software);
        QCOMPARE(platform::isSoftwareRenderer(renderer), software);
    }

    void usageLine_data()
    {
        QTest::addColumn<double>("used");
        QTest::addColumn<double>("limit");
        QTest::addColumn<QString>("figures");
        QTest::addColumn<double>("fraction");
        // The figures use a decimal comma, and whole numbers such as 560 show no decimals.
        QTest::newRow("decimal comma") << 45.5 << 600.0 << u"45,5 / 600 Min."_s << 45.5 / 600;
        QTest::newRow("above 0.9") << 560.0 << 600.0 << u"560 / 600 Min."_s << 560.0 / 600;
        // A limit of 0 means no limit: only the used figure is shown and the fraction is 0.
        QTest::newRow("no limit") << 12.0 << 0.0 << u"12 Min."_s << 0.0;
        // The fraction is capped at 1, although 700 / 600 is larger.
        QTest::newRow("over the limit") << 700.0 << 600.0 << u"700 / 600 Min."_s << 1.0;
        // 123.4 is shown as 123, while 45.5 below 100 keeps its decimal.
        QTest::newRow("rounded at 100") << 123.4 << 600.0 << u"123 / 600 Min."_s << 123.4 / 600;
    }
    void usageLine()
    {
        QFETCH(double, used);
        QFETCH(double, limit);
        QFETCH(QString, figures);
        QFETCH(double, fraction);
        QCOMPARE(PanelComponents::usageFigures(used, limit, u"Min."_s), figures);
        QCOMPARE(PanelComponents::usageFraction(used, limit), fraction);
        // 540 / 600 is exactly 0.9, which must not count as above 0.9.
        QCOMPARE(PanelComponents::usageFraction(540, 600) > 0.9, false);
    }

    void sliderValue_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("value");
        // 112 wide with a 12-point knob: the usable track is 100 points, starting at 6.
        QTest::newRow("60 % of the track") << 66.0 << 0.5;
        QTest::newRow("before the start") << -20.0 << 0.0;
        QTest::newRow("beyond the end") << 400.0 << 1.0;
        // (96 − 6) / 100 = 0.9, which rounds to the nearest step, 1.0.
        QTest::newRow("rounds to the step") << 6.0 + 90 << 1.0;
    }
    void sliderValue()
    {
        QFETCH(double, x);
        QFETCH(double, value);
        QCOMPARE(PanelComponents::sliderValue(x, 112, 12, 0, 1, 0.25), value);
    }
};

QTEST_GUILESS_MAIN(TestNotch)
#include "tst_notch.moc"
