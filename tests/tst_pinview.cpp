#include "account/BrandMark.h"
#include "account/IntegrationPinController.h"
#include "account/PinModel.h"
#include "notch/FloatingWindows.h"
#include "panel/Fonts.h"
#include "panel/Theme.h"
#include "platform/Screens.h"
#include "platform/WindowSystem.h"
#include "support/ClickTarget.h"
#include "support/QuickItems.h"

#include <QGuiApplication>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {
bool xdotool(const QStringList &arguments)
{
    return QProcess::execute(u"xdotool"_s, arguments) == 0;
}
} // namespace

// The pins' window on the test desktop: its place, the rows it shows, clicks passing through it and the
// keyboard never going to it, and its leaving once the last pin has gone.
class TestPinView : public QObject
{
    Q_OBJECT
    std::unique_ptr<platform::Screens> m_screens;
    std::unique_ptr<platform::WindowSystem> m_system;
    std::unique_ptr<FloatingWindows> m_windows;
    std::unique_ptr<IntegrationPinController> m_pins;

    QQuickWindow *window() const { return m_pins->window(); }
    QList<QQuickItem *> rows() const { return quick::items(window(), u"pinRow"_s); }
    QQuickItem *rowOf(const QString &provider) const
    {
        for (QQuickItem *row : rows()) {
            if (row->property("provider").toString() == provider)
                return row;
        }
        return nullptr;
    }
    // Waits until every row has come in and stands in its place: at the trailing edge, 4 points in, the
    // rows 8 apart from the bottom up.
    void settle()
    {
        const double inner = window()->width() - 4;
        const auto placed = [&] {
            double bottom = window()->height() - 4;
            const QList<QQuickItem *> all = rows();
            QList<QQuickItem *> byY = all;
            std::sort(byY.begin(), byY.end(), [](QQuickItem *a, QQuickItem *b) { return a->y() > b->y(); });
            for (QQuickItem *row : byY) {
                const QRectF scene = row->mapRectToScene(row->boundingRect());
                if (qAbs(scene.right() - inner) > 0.5 || qAbs(scene.bottom() - bottom) > 0.5)
                    return false;
                bottom = scene.top() - 8;
            }
            return !all.isEmpty();
        };
        QTRY_VERIFY(placed());
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != u"xcb")
            QSKIP("needs the test desktop's X server");
        // The program draws on the CPU where OpenGL would; the pins are run again that way.
        if (qEnvironmentVariable("PELLO_RENDERER") == u"software")
            QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        Fonts::registerFonts();
        m_screens = platform::createScreens();
        m_system = platform::createWindowSystem();
        m_windows = std::make_unique<FloatingWindows>(*m_system, *m_screens);
    }
    void init()
    {
        m_pins = std::make_unique<IntegrationPinController>(*m_windows, IntegrationPinController::Timing{400ms, 400ms});
    }
    void cleanup() { m_pins.reset(); }

    // Two providers show two rows, the newer below the older, each with its logo and state mark; an
    // update changes a row in place.
    void twoRowsUpdatedInPlace()
    {
        m_pins->show(u"gmail"_s, u"working"_s, u"Lese Mails …"_s);
        m_pins->show(u"notion"_s, u"weird"_s, u"Suche Seite …"_s);
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        QCOMPARE(window()->geometry(), IntegrationPinController::panelFrame(m_windows->screen()).toAlignedRect());
        settle();
        QQuickItem *gmail = rowOf(u"gmail"_s);
        QQuickItem *notion = rowOf(u"notion"_s);
        QVERIFY(gmail && notion);
        // The newest at the bottom.
        QVERIFY(notion->y() > gmail->y());
        QCOMPARE(notion->height(), 38.0);

        // The logos: Gmail's mark, and for a provider no mark knows its initial on a blue disc.
        auto mark = [](QQuickItem *row) {
            const QList<QQuickItem *> logo = quick::children(row, u"pinLogo"_s);
            return logo.isEmpty() ? nullptr : logo.first()->findChild<BrandMark *>();
        };
        QCOMPARE(mark(gmail)->kind(), BrandMark::Kind::Gmail);
        QCOMPARE(mark(notion)->kind(), BrandMark::Kind::None);
        QCOMPARE(mark(notion)->letter(), u"N"_s);
        const QImage image = window()->grabWindow();
        QQuickItem *logo = quick::children(notion, u"pinLogo"_s).first();
        QVERIFY(quick::pixelsIn(image, logo->mapRectToScene(logo->boundingRect()).toAlignedRect(), Theme::blue(), 20)
                > 100);

        // An unknown state works: dots, no mark.
        auto dots = [](QQuickItem *row) { return quick::children(row, u"pinDots"_s).first()->isVisible(); };
        auto markText = [](QQuickItem *row) { return quick::children(row, u"pinMark"_s).first(); };
        QVERIFY(dots(gmail) && dots(notion));
        QVERIFY(!markText(notion)->isVisible());

        // Done in place: the same row, its label and mark change.
        m_pins->show(u"gmail"_s, u"done"_s, u"3 neue Mails"_s);
        QCOMPARE(rowOf(u"gmail"_s), gmail);
        QCOMPARE(quick::children(gmail, u"pinLabel"_s).first()->property("text").toString(), u"3 neue Mails"_s);
        QVERIFY(!dots(gmail));
        QVERIFY(markText(gmail)->isVisible());
        QCOMPARE(markText(gmail)->property("text").toString(), u"✓"_s);
        QCOMPARE(markText(gmail)->property("color").value<QColor>(), Theme::green());
        const auto greenMark = [&] {
            const QRect where = markText(gmail)->mapRectToScene(markText(gmail)->boundingRect()).toAlignedRect();
            return quick::pixelsIn(window()->grabWindow(), where, Theme::green(), 40);
        };
        QTRY_VERIFY(greenMark() > 3);
        // It slides out; the other stays where it was.
        QTRY_VERIFY(!rowOf(u"gmail"_s));
        QCOMPARE(rows().size(), 1);
        QVERIFY(window()->isVisible());
    }

    // Display only: a click on a pin reaches the window beneath, and the keyboard stays where it was.
    void clicksPassThrough()
    {
        const QRect panel = IntegrationPinController::panelFrame(m_windows->screen()).toAlignedRect();
        ClickTarget target(panel.adjusted(-200, -200, 0, 0));
        target.show();
        QVERIFY(QTest::qWaitForWindowExposed(&target));
        target.requestActivate();
        QTRY_COMPARE(QGuiApplication::focusWindow(), &target);

        m_pins->show(u"calendar"_s, u"working"_s, u"Trage Termin ein …"_s);
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        settle();
        QVERIFY(window()->flags() & Qt::WindowTransparentForInput);
        QVERIFY(window()->flags() & Qt::WindowDoesNotAcceptFocus);
        QSignalSpy active(window(), &QWindow::activeChanged);

        QQuickItem *row = rowOf(u"calendar"_s);
        const QPoint centre = window()->mapToGlobal(row->mapToScene(row->boundingRect().center()).toPoint());
        xdotool({u"mousemove"_s, QString::number(centre.x()), QString::number(centre.y()), u"click"_s, u"1"_s});
        QTRY_COMPARE(target.presses.size(), 1);
        QCOMPARE(target.mapToGlobal(target.presses.first().position.toPoint()), centre);
        QCOMPARE(QGuiApplication::focusWindow(), &target);
        QVERIFY(active.isEmpty());
    }

    // Once the last pin has gone, the window leaves the screen; the next pin brings it back.
    void windowLeavesWhenEmpty()
    {
        m_pins->show(u"gmail"_s, u"error"_s, u"Kein Zugriff"_s);
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        QTRY_VERIFY(rows().isEmpty());
        QTRY_VERIFY(!window()->isVisible());
        QVERIFY(!m_pins->windowShown());
        m_pins->show(u"gmail"_s, u"working"_s, u"Noch einmal …"_s);
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        QTRY_COMPARE(rows().size(), 1);
    }
};

QTEST_MAIN(TestPinView)
#include "tst_pinview.moc"
