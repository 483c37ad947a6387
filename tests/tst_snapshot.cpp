/*
 * Tests the screenshot path behind the agent. ScreenSnapshot is built over fake screens, fake
 * permissions, the own-window list and a capture backend, and QCoro::waitFor drives its capture
 * coroutine to completion. The result's size, scale, frame and decoded JPEG pixels are then
 * checked. Headless tests use NullScreenCapture, whose uniform fill lets drawn ink stand out.
 * Under X11 the desktop tests first build one scene of foreign and own windows through
 * requireDesktop, then read it back with X11ScreenCapture in its composite and root-image methods.
 * The fakes are members shared by all tests, so each test sets the screen list it needs before it
 * builds a snapshot.
 */
#include "agent/ScreenshotProvider.h"
#include "base/Ink.h"
#include "computer/ScreenSnapshot.h"
#include "platform/PermissionService.h"
#include "platform/Screens.h"
#include "platform/null/NullScreenCapture.h"

#include <QCoro/QCoroTask>
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QTest>

#if PELLO_HAVE_X11
#include "platform/x11/X11Platform.h"
#include "platform/x11/X11ScreenCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef Status
#endif

using namespace Qt::StringLiterals;
using Strokes = ScreenSnapshot::Strokes;

namespace {

// Compares only red, green and blue, each within the tolerance, and ignores alpha. JPEG checks
// pass wider tolerances such as 60 because compression shifts colours, most of all near edges.
bool near(QRgb a, QRgb b, int tolerance = 24)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance
           && qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Whether any pixel of the box around `centre` is far from `colour`.
bool differsAround(const QImage &image, QPoint centre, int radius, QRgb colour)
{
    // Scans the (2·radius+1)² box, so a radius of 6 covers 13×13 pixels. Pixels outside the image
    // are skipped, so a box at a corner checks only the part inside.
    for (int y = centre.y() - radius; y <= centre.y() + radius; ++y) {
        for (int x = centre.x() - radius; x <= centre.x() + radius; ++x) {
            if (image.valid(x, y) && !near(image.pixel(x, y), colour, 60))
                return true;
        }
    }
    return false;
}

// The screen list and the pointer position are plain public fields. A test can change them between
// two captures on the same snapshot.
class FakeScreens : public platform::Screens
{
public:
    QList<platform::ScreenInfo> all;
    QPoint mouse;
    [[nodiscard]] QList<platform::ScreenInfo> screens() const override { return all; }
    [[nodiscard]] QPoint mouseLocation() const override { return mouse; }
};

// The usable area equals the whole frame, and the screen is not primary unless asked.
platform::ScreenInfo screenOf(QRect frame, bool primary = false)
{
    platform::ScreenInfo info;
    info.frame = frame;
    info.availableFrame = frame;
    info.primary = primary;
    return info;
}

// Only the screen permission can be switched; every other permission reports Authorized. Requests
// and opening the settings both report failure.
class FakePermissions : public platform::PermissionService
{
public:
    Status screen = Status::Authorized;
    [[nodiscard]] Status status(Permission permission) const override
    {
        return permission == Permission::Screen ? screen : Status::Authorized;
    }
    bool request(Permission) override { return false; }
    bool openSystemSettings(Permission) override { return false; }
};

// Fills its whole area with one colour on every paint, so every captured pixel inside it has
// exactly that colour unless the window is excluded.
class ColourWindow : public QRasterWindow
{
public:
    explicit ColourWindow(QColor colour)
        : m_colour(colour)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(QRect(QPoint(), size()), m_colour); }

private:
    QColor m_colour;
};

// Opaque colours used both to paint the test windows and to recognise them in captures.
constexpr QRgb ownRed = 0xffff0000;
constexpr QRgb foreignBlue = 0xff0000ff;
constexpr QRgb overrideYellow = 0xffffff00;
constexpr QRgb hiddenGreen = 0xff00ff00;

} // namespace

// Screenshots for the agent: screen choice, size rules, ink and JPEG on the headless capture; exclusion of
// our own windows and the cursor against the test desktop's X server.
class TestSnapshot : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Two screens side by side with the primary first. Tests that depend on a layout set their own
    // again.
    void initTestCase() { m_screens.all = {screenOf({0, 0, 1512, 982}, true), screenOf({1512, 0, 1280, 800})}; }

    void sizeAndScale_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QSize>("image");
        QTest::addColumn<double>("scale");
        // 1512 exceeds the width limit. The scale is 1440/1512 ≈ 0.952, and 982 × 0.952 ≈ 935.2
        // gives a height of 935.
        QTest::newRow("1512 wide") << QSize(1512, 982) << QSize(1440, 935) << 1440.0 / 1512;
        // Narrower than the limit, so the image keeps full size and the scale is 1.
        QTest::newRow("1280 wide") << QSize(1280, 800) << QSize(1280, 800) << 1.0;
        // Exactly halved: 2880 becomes 1440 and 1800 becomes 900.
        QTest::newRow("2880 wide") << QSize(2880, 1800) << QSize(1440, 900) << 0.5;
    }

    void sizeAndScale()
    {
        QFETCH(QSize, screen);
        QFETCH(QSize, image);
        QFETCH(double, scale);
        m_screens.all = {screenOf(QRect(QPoint(0, 0), screen), true)};
        ScreenSnapshot snapshot(m_screens, m_permissions, m_own, std::make_unique<platform::NullScreenCapture>());
        // No requested frame and no ink. waitFor runs the event loop until the coroutine finishes.
        const auto result = QCoro::waitFor(snapshot.capture(ScreenshotProvider::maxWidth, std::nullopt, {}));
        QVERIFY(result);
        QCOMPARE(QSize(result->width, result->height), image);
        QCOMPARE(result->scale, scale);
        QCOMPARE(result->screenFrame, QRect(QPoint(0, 0), screen));
        const QImage decoded = QImage::fromData(result->data, "JPEG");
        QCOMPARE(decoded.size(), image);
        // The centre is far from any edge, so JPEG error stays small and a tolerance of 4
        // suffices.
        QVERIFY(near(decoded.pixel(image.width() / 2, image.height() / 2), platform::NullScreenCapture::fill, 4));
    }

    void screenChoice_data()
    {
        QTest::addColumn<QPoint>("mouse");
        QTest::addColumn<std::optional<QRect>>("frame");
        QTest::addColumn<QRect>("captured");
        const QRect main(0, 0, 1512, 982), second(1512, 0, 1280, 800);
        // Without a frame, the screen under the pointer is captured.
        QTest::newRow("mouse on the second") << QPoint(2000, 100) << std::optional<QRect>() << second;
        // A pointer on no screen falls back to the primary screen.
        QTest::newRow("mouse off every screen") << QPoint(-50, 5000) << std::optional<QRect>() << main;
        // A given frame wins over the pointer, which here is on the main screen.
        QTest::newRow("frame of the second") << QPoint(10, 10) << std::optional(second) << second;
        // A frame that matches no current screen falls back to the primary screen, not to the
        // screen under the pointer.
        QTest::newRow("frame of a disconnected screen")
            << QPoint(2000, 100) << std::optional(QRect(0, 0, 800, 600)) << main;
    }

    void screenChoice()
    {
        QFETCH(QPoint, mouse);
        QFETCH(std::optional<QRect>, frame);
        QFETCH(QRect, captured);
        m_screens.all = {screenOf({0, 0, 1512, 982}, true), screenOf({1512, 0, 1280, 800})};
        m_screens.mouse = mouse;
        ScreenSnapshot snapshot(m_screens, m_permissions, m_own, std::make_unique<platform::NullScreenCapture>());
        // Nothing has been captured yet, so there is no last frame.
        QVERIFY(!snapshot.lastScreenFrame());
        const auto result = QCoro::waitFor(snapshot.capture(ScreenshotProvider::maxWidth, frame, {}));
        QVERIFY(result);
        QCOMPARE(result->screenFrame, captured);
        // A successful capture records its frame as the last one.
        QCOMPARE(snapshot.lastScreenFrame(), std::optional(captured));
    }

    // Three different failures in a row must each leave lastScreenFrame at the frame of the first,
    // successful capture.
    void failuresLeaveTheLastFrame()
    {
        m_screens.all = {screenOf({0, 0, 1280, 800}, true)};
        FakePermissions permissions;
        ScreenSnapshot snapshot(m_screens, permissions, m_own, std::make_unique<platform::NullScreenCapture>());
        QVERIFY(QCoro::waitFor(snapshot.capture(ScreenshotProvider::maxWidth, std::nullopt, {})));
        // Denied screen permission fails the capture even though the requested frame names a real
        // screen.
        permissions.screen = platform::PermissionService::Status::Denied;
        m_screens.all.append(screenOf({1280, 0, 1280, 800}));
        QVERIFY(!QCoro::waitFor(snapshot.capture(ScreenshotProvider::maxWidth, m_screens.all.last().frame, {})));
        permissions.screen = platform::PermissionService::Status::Authorized;
        // A maximum width of zero fails even though permission is back.
        QVERIFY(!QCoro::waitFor(snapshot.capture(0, std::nullopt, {})));
        m_screens.all.clear();
        // With no screens at all there is nothing to capture.
        QVERIFY(!QCoro::waitFor(snapshot.capture(ScreenshotProvider::maxWidth, std::nullopt, {})));
        QCOMPARE(snapshot.lastScreenFrame(), std::optional(QRect(0, 0, 1280, 800)));
    }

    void inkCornerToCorner()
    {
        m_screens.all = {screenOf({0, 0, 1440, 900}, true)};
        ScreenSnapshot snapshot(m_screens, m_permissions, m_own, std::make_unique<platform::NullScreenCapture>());
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // Stroke points run from 0 to 1 across the image. The first stroke goes corner to corner,
        // the second has a single point, and the third has NaN in each of its points.
        const Strokes ink{{{0, 0}, {1, 1}}, {{0.9, 0.1}}, {{nan, 0.5}, {0.2, nan}}};
        const auto result = QCoro::waitFor(snapshot.capture(ScreenshotProvider::maxWidth, std::nullopt, ink));
        QVERIFY(result);
        const QImage image = QImage::fromData(result->data, "JPEG");
        QCOMPARE(image.size(), QSize(1440, 900));
        // JPEG blurs colour a little; the line is 4 px wide, so 8 px beside it is background.
        for (double t : {0.005, 0.25, 0.5, 0.75, 0.995}) {
            // Point t along the diagonal: t = 0.25 gives (360, 225).
            const QPointF onLine(t * 1440, t * 900);
            QVERIFY2(near(image.pixel(onLine.toPoint()), Ink::color, 60), qPrintable(QString::number(t)));
            // The offset points inward, below the line in the upper half and above it in the
            // lower. This keeps t = 0.005 (y 4.5) and t = 0.995 (y 895.5) inside the 900-pixel
            // height.
            const QPointF beside = onLine + QPointF(0, t < 0.5 ? 8 : -8);
            QVERIFY(near(image.pixel(beside.toPoint()), platform::NullScreenCapture::fill, 30));
        }
        // The one-point stroke and the strokes of invalid points draw nothing.
        QVERIFY(near(image.pixel(1296, 90), platform::NullScreenCapture::fill, 30));
        // (288, 450) is (0.2, 0.5) scaled to 1440 × 900, the spot the NaN stroke's valid
        // coordinates would name.
        QVERIFY(near(image.pixel(288, 450), platform::NullScreenCapture::fill, 30));
    }

    void inkWidth_data()
    {
        QTest::addColumn<int>("imageWidth");
        QTest::addColumn<int>("lineWidth");
        // 720 / 360 = 2, which is raised to the minimum of 4.
        QTest::newRow("720: never thinner than 4") << 720 << 4;
        QTest::newRow("1440: width / 360") << 1440 << 4;
        // 2880 / 360 = 8.
        QTest::newRow("2880: width / 360") << 2880 << 8;
    }

    void inkWidth()
    {
        QFETCH(int, imageWidth);
        QFETCH(int, lineWidth);
        QImage image(imageWidth, 100, QImage::Format_RGB32);
        image.fill(Qt::black);
        // A vertical stroke down the middle of the image.
        ScreenSnapshot::drawInk(image, {{{0.5, 0}, {0.5, 1}}});
        int inked = 0;
        for (int x = 0; x < image.width(); ++x)
            inked += qRed(image.pixel(x, 50)) > 128 ? 1 : 0;
        QCOMPARE(inked, lineWidth);
        QVERIFY(near(image.pixel(imageWidth / 2, 50), Ink::color, 2));
    }

#if PELLO_HAVE_X11
    // Our window at (300, 200) 600×400 overlaps the foreign blue one at (100, 100) 600×400. With
    // exclusion, the composite capture must show what lies under ours, include the pointer and
    // keep off-desktop parts black.
    void ownWindowsLeftOutCursorDrawnIn()
    {
        requireDesktop();
        platform::X11ScreenCapture capture;
        QCOMPARE(capture.method(), platform::X11ScreenCapture::Method::Composite);
        const QRect desktop = QGuiApplication::primaryScreen()->geometry();

        // Without exclusion our window shows; waiting for it proves it has been painted. Waiting for the
        // compositor to show it on the root too makes sure the background does not come from there.
        std::optional<QImage> image;
        // The assignment sits inside QTRY_VERIFY, so the capture is retried until our red appears.
        QTRY_VERIFY((image = capture.capture(desktop, desktop.size(), {})) && image->pixel(450, 300) == ownRed);
        // A second capture object that reads the root window.
        platform::X11ScreenCapture screen(QString(), platform::X11ScreenCapture::Method::RootImage);
        // (800, 550) lies inside our window but outside the blue one.
        QTRY_VERIFY((image = screen.capture(desktop, desktop.size(), {})) && image->pixel(800, 550) == ownRed);

        image = capture.capture(desktop, desktop.size(), m_own.nativeIds());
        QVERIFY(image);
        QCOMPARE(image->size(), desktop.size());
        // The other application's window shows through where ours stands, the background beside it.
        QCOMPARE(image->pixel(450, 300), foreignBlue);
        QVERIFY(!near(image->pixel(800, 550), ownRed, 100));
        // Override-redirect and partly off the desktop; the unmapped window is not there.
        QCOMPARE(image->pixel(desktop.width() - 20, 60), overrideYellow);
        // (1100, 700) lies inside the unmapped green window's area.
        QVERIFY(!near(image->pixel(1100, 700), hiddenGreen));
        // The pointer at (150, 150) is drawn in: something within 6 pixels of it differs from the
        // blue beneath.
        QVERIFY(differsAround(*image, m_mouse, 6, foreignBlue));
        // Sixty pixels lower is still inside the blue window, and nothing there may differ.
        QVERIFY(!differsAround(*image, m_mouse + QPoint(0, 60), 6, foreignBlue));

        // A rectangle partly beyond the desktop keeps its size; the part outside is black.
        image = capture.capture(QRect(-100, -100, 400, 300), QSize(400, 300), m_own.nativeIds());
        QVERIFY(image);
        QCOMPARE(image->size(), QSize(400, 300));
        // (10, 10) is desktop point (-90, -90), outside every screen.
        QCOMPARE(image->pixel(10, 10), qRgb(0, 0, 0));
        // (350, 250) is desktop point (250, 150), inside the blue window.
        QCOMPARE(image->pixel(350, 250), foreignBlue);
    }

    // Root-image capture still shows our windows even when it is given their ids.
    void withoutCompositingTheRootIsRead()
    {
        requireDesktop();
        platform::X11ScreenCapture capture(QString(), platform::X11ScreenCapture::Method::RootImage);
        QCOMPARE(capture.method(), platform::X11ScreenCapture::Method::RootImage);
        const QRect desktop = QGuiApplication::primaryScreen()->geometry();
        std::optional<QImage> image;
        // The root shows every window, ours included, once the compositor has painted them.
        QTRY_VERIFY((image = capture.capture(desktop, desktop.size(), m_own.nativeIds()))
                    && near(image->pixel(450, 300), ownRed));
        // (150, 450) is inside the blue window and left of ours.
        QVERIFY(near(image->pixel(150, 450), foreignBlue));
        QVERIFY(differsAround(*image, m_mouse, 6, foreignBlue));
        // The 400×300 area is scaled down to 200×150.
        image = capture.capture(QRect(-100, -100, 400, 300), QSize(200, 150), {});
        QVERIFY(image);
        QCOMPARE(image->size(), QSize(200, 150));
        // (5, 5) of the half-size output comes from near desktop point (-90, -90).
        QCOMPARE(image->pixel(5, 5), qRgb(0, 0, 0));
    }

    void oddRequestsGiveNothing_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QSize>("output");
        QTest::newRow("empty area") << QRect(10, 10, 0, 50) << QSize(10, 10);
        QTest::newRow("empty output") << QRect(0, 0, 100, 100) << QSize(0, 10);
        QTest::newRow("beyond X limits") << QRect(0, 0, 40000, 100) << QSize(100, 10);
    }

    void oddRequestsGiveNothing()
    {
        requireDesktop();
        QFETCH(QRect, area);
        QFETCH(QSize, output);
        platform::X11ScreenCapture capture;
        // The exclusion ids 0, 1 and the largest quintptr are passed with each refused request.
        QVERIFY(!capture.capture(area, output, {0, 1, quintptr(-1)}));
        // The connection stays usable after the refusals and after unknown window ids.
        QVERIFY(capture.capture(QRect(0, 0, 64, 64), QSize(32, 32), {0x7fffff, 1}));
    }

    void snapshotOfTheDesktop()
    {
        requireDesktop();
        platform::X11Screens screens;
        platform::X11PermissionService permissions;
        ScreenSnapshot snapshot(screens, permissions, m_own, std::make_unique<platform::X11ScreenCapture>());
        const QRect desktop = QGuiApplication::primaryScreen()->geometry();
        const auto result = QCoro::waitFor(snapshot.capture(ScreenshotProvider::maxWidth, std::nullopt, {}));
        QVERIFY(result);
        QCOMPARE(result->screenFrame, desktop);
        // The width never exceeds the agent's maximum.
        QCOMPARE(result->width, std::min(desktop.width(), ScreenshotProvider::maxWidth));
        QCOMPARE(snapshot.lastScreenFrame(), std::optional(desktop));
        const QImage image = QImage::fromData(result->data, "JPEG");
        QCOMPARE(image.size(), QSize(result->width, result->height));
        // Our window's point (450, 300), which the blue window covers, mapped into image
        // coordinates. At scale 0.5 it would be (225, 150).
        const QPoint ownCentre = (QPointF(450, 300) * result->scale).toPoint();
        // Our red window is excluded, so the blue beneath it shows.
        QVERIFY(near(image.pixel(ownCentre), foreignBlue, 40));
    }

    void cleanupTestCase()
    {
        // Our window is destroyed first; closing the second connection then removes the windows
        // that connection created.
        m_ownWindow.reset();
        if (m_foreign)
            XCloseDisplay(m_foreign);
    }

private:
    // Our red window partly over another client's blue one, an override-redirect yellow window hanging off the
    // right edge, an unmapped green one, and the pointer over the blue window.
    void requireDesktop()
    {
        // The desktop tests need the xcb platform, so under offscreen they skip.
        if (QGuiApplication::platformName() != u"xcb")
            QSKIP("needs an X display");
        // The scene is built once and reused by every desktop test.
        if (m_foreign)
            return;
        // A separate connection, so the blue, yellow and green windows belong to a client other
        // than this application.
        m_foreign = XOpenDisplay(nullptr);
        QVERIFY(m_foreign);
        const Window root = DefaultRootWindow(m_foreign);
        const int width = DisplayWidth(m_foreign, DefaultScreen(m_foreign));
        const auto window = [&](QRect r, QRgb colour, bool overrideRedirect, bool mapped) {
            XSetWindowAttributes attributes{};
            // The alpha byte is dropped, and the remaining 0xRRGGBB value serves directly as the
            // pixel value.
            attributes.background_pixel = colour & 0xffffff;
            attributes.override_redirect = overrideRedirect;
            const Window w = XCreateWindow(m_foreign, root, r.x(), r.y(), unsigned(r.width()), unsigned(r.height()), 0,
                                           CopyFromParent, InputOutput, CopyFromParent,
                                           CWBackPixel | CWOverrideRedirect, &attributes);
            if (mapped)
                XMapRaised(m_foreign, w);
        };
        window({100, 100, 600, 400}, foreignBlue, false, true);
        // Starts 60 px left of the right edge and is 200 px wide, so most of it lies beyond the
        // desktop.
        window({width - 60, 40, 200, 100}, overrideYellow, true, true);
        // Created but never mapped.
        window({1000, 600, 200, 200}, hiddenGreen, false, false);
        m_mouse = QPoint(150, 150);
        // Moves the pointer to root coordinates (150, 150), over the blue window.
        XWarpPointer(m_foreign, 0, root, 0, 0, 0, 0, m_mouse.x(), m_mouse.y());
        // Waits until the server has processed the windows and the pointer move before our own
        // window is shown above them.
        XSync(m_foreign, False);

        m_ownWindow = std::make_unique<ColourWindow>(QColor::fromRgb(ownRed));
        // Frameless and on top, so its whole area shows ownRed above the blue window.
        m_ownWindow->setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        m_ownWindow->setGeometry(300, 200, 600, 400);
        m_ownWindow->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_ownWindow.get()));
        // Registers the window so that nativeIds() lists it for exclusion.
        m_own.add(m_ownWindow.get());
    }

    // Connection standing for another application; null until requireDesktop runs.
    Display *m_foreign = nullptr;
    std::unique_ptr<ColourWindow> m_ownWindow;
    // Pointer position set by requireDesktop.
    QPoint m_mouse;
#endif

private:
    FakeScreens m_screens;
    FakePermissions m_permissions;
    // Own windows passed as exclusions; the headless tests leave it empty.
    platform::OwnWindows m_own;
};

int main(int argc, char **argv)
{
    // Without a display the headless tests still run and the desktop ones skip.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    TestSnapshot test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_snapshot.moc"
