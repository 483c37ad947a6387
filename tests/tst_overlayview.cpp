#include "app/PelloSettings.h"
#include "guidance/OverlayPaths.h"
#include "guidance/ScreenOverlayController.h"
#include "notch/FloatingWindows.h"
#include "panel/Fonts.h"
#include "platform/Screens.h"
#include "platform/WindowSystem.h"
#include "support/Xdotool.h"
#include "tools/DesignSnapshots.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QQuickItem>
#include <QQuickView>
#include <QRasterWindow>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {
// An application window under the overlay that counts the clicks it gets.
class Beneath : public QRasterWindow
{
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(QPoint(), size()), QColor(244, 242, 238));
        painter.fillRect(QRect(0, 0, width(), 28), QColor(226, 223, 218));
        for (int i = 0; i < 14; ++i)
            painter.fillRect(QRect(40, 70 + 40 * i, 320 + (i % 3) * 90, 12), QColor(208, 204, 197));
        painter.fillRect(QRect(620, 90, 150, 40), QColor(0, 122, 90));
    }
};

bool near(QColor a, QColor b, int tolerance = 40)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance;
}
} // namespace

// The overlay's window and views on the test desktop: what they draw, and that clicks pass through.
// PELLO_OVERLAY_SHOT=<png> also photographs the whole desktop with the scene on it.
class TestOverlayView : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<PelloSettings> m_settings;
    std::unique_ptr<platform::Screens> m_screens;
    std::unique_ptr<platform::WindowSystem> m_system;
    std::unique_ptr<FloatingWindows> m_windows;
    std::unique_ptr<ScreenOverlayController> m_overlay;

    // Items by object name, through the visual tree (Repeater delegates are not QObject children).
    QList<QQuickItem *> items(const QString &name) const
    {
        QList<QQuickItem *> found;
        QList<QQuickItem *> open{m_overlay->window()->contentItem()};
        while (!open.isEmpty()) {
            QQuickItem *next = open.takeFirst();
            if (next->objectName() == name)
                found.append(next);
            open.append(next->childItems());
        }
        return found;
    }
    QQuickItem *item(const QString &name) const
    {
        const QList<QQuickItem *> found = items(name);
        return found.isEmpty() ? nullptr : found.first();
    }
    // Waits until every shape has drawn itself and the cursor has arrived, then reads the window back.
    QImage settled(QPointF cursor)
    {
        auto *holder = item(u"cursorHolder"_s);
        [&] {
            // At rest, within the spring's epsilon of the target.
            QTRY_VERIFY(!holder->property("moving").toBool());
            QVERIFY(qAbs(holder->x() + 0.5 - cursor.x()) < 0.1 && qAbs(holder->y() + 0.5 - cursor.y()) < 0.1);
            for (QQuickItem *shape : items(u"shapeView"_s))
                QTRY_COMPARE(shape->property("progress").toDouble(), 1.0);
            QTRY_COMPARE(holder->opacity(), 1.0);
        }();
        QTest::qWait(100); // the ripple and the last frame
        return m_overlay->window()->grabWindow();
    }
    // The scene: the cursor with its label, a circle and an arrow with labels, a highlight and some ink.
    QPointF stage()
    {
        xdotool({u"mousemove"_s, u"200"_s, u"700"_s});
        m_overlay->beginInk();
        for (int i = 0; i <= 60; ++i)
            m_overlay->addInk(QPointF(200 + 5 * i, 700 + 30 * std::sin(i / 8.0)));
        m_overlay->add(OverlayShape::circle(QRectF(590, 80, 200, 70), u"Hier speichern"_s));
        m_overlay->add(OverlayShape::arrow({300, 420}, {560, 250}, u"Dann hier"_s));
        m_overlay->add(OverlayShape::highlight(QRectF(900, 420, 320, 120)));
        m_overlay->ripple({1060, 300});
        m_overlay->point(1000.0 / 1512, 300.0 / 982, u"Auf „Neu“ klicken"_s);
        return {1000, 300};
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != u"xcb" || QStandardPaths::findExecutable(u"xdotool"_s).isEmpty())
            QSKIP("needs the X11 test desktop and xdotool");
        Fonts::registerFonts();
    }
    void init()
    {
        m_settings = std::make_unique<PelloSettings>(
            nullptr, std::make_unique<QSettings>(m_dir.filePath(u"s.ini"_s), QSettings::IniFormat));
        m_screens = platform::createScreens();
        m_system = platform::createWindowSystem();
        m_windows = std::make_unique<FloatingWindows>(*m_system, *m_screens);
        ScreenOverlayController::Timing timing;
        timing.pointHide = timing.shapeHide = 60s; // nothing hides while the test looks
        m_overlay = std::make_unique<ScreenOverlayController>(*m_settings, *m_windows, nullptr, timing);
    }
    void cleanup() { m_overlay.reset(); }

    void drawsTheScene()
    {
        Beneath beneath;
        beneath.setGeometry(60, 60, 1300, 800);
        beneath.show();
        QVERIFY(QTest::qWaitForWindowExposed(&beneath));

        const QPointF cursor = stage();
        QVERIFY(m_overlay->window());
        QCOMPARE(m_overlay->window()->geometry(), m_screens->preferredScreen()->frame);
        QVERIFY(m_overlay->window()->flags().testFlag(Qt::WindowTransparentForInput));
        QVERIFY(QTest::qWaitForWindowExposed(m_overlay->window()));
        const QImage image = settled(cursor);

        const QColor blue = OverlayDrawing::agentColor(u"blue"_s);
        // Ink on its own line, in its own colour.
        QVERIFY(near(image.pixelColor(350, qRound(700 + 30 * std::sin(30 / 8.0))), OverlayDrawing::inkColor()));
        // The circle's outline at its right end (t = 0: no wobble).
        QVERIFY(near(image.pixelColor(790, 115), blue));
        // The arrow's curve at its middle: (A + 2C + B) / 4.
        const QPointF c = OverlayPaths::arrowControl({300, 420}, {560, 250});
        const QPointF middle = (QPointF(300, 420) + 2 * c + QPointF(560, 250)) / 4;
        QVERIFY(near(image.pixelColor(middle.toPoint()), blue));
        // The highlight: a faint fill inside, the full colour on its edge.
        const QColor fill = image.pixelColor(1060, 480);
        QVERIFY2(fill.alpha() > 25 && fill.alpha() < 50, qPrintable(QString::number(fill.alpha())));
        QVERIFY(near(image.pixelColor(900, 480), blue));
        // The cursor label's pill hangs 26 points right of and below the tip.
        QVERIFY(near(image.pixelColor(1000 + 26 + 4, 300 + 26 + 12), blue));
        QCOMPARE(item(u"cursorLabel"_s)->property("text").toString(), u"Auf „Neu“ klicken"_s);
        // The arrow cursor's tip is on the point.
        QVERIFY(near(image.pixelColor(1000 + 2, 300 + 6), blue));
        QCOMPARE(image.pixelColor(1000 - 6, 300 - 6).alpha() < 120, true);
        // Beside everything the window is clear.
        QCOMPARE(image.pixelColor(1400, 900).alpha(), 0);

        if (qEnvironmentVariableIsSet("PELLO_OVERLAY_SHOT")) {
            m_overlay->ripple({1100, 250}); // caught on its way out
            QTest::qWait(150);
            QProcess::execute(u"import"_s, {u"-window"_s, u"root"_s, qEnvironmentVariable("PELLO_OVERLAY_SHOT")});
        }

        // Clicks on the overlay reach the window beneath.
        QVERIFY(xdotool({u"mousemove"_s, u"700"_s, u"110"_s, u"click"_s, u"1"_s}));
        QTRY_COMPARE(beneath.presses, 1);
    }

    void labelsOffAndLargeCursor()
    {
        m_settings->setPointerLabels(false);
        m_settings->setCursorSize(1.5);
        m_settings->setCursorColor(CursorColor::Ink);
        const QPointF cursor = stage();
        const QImage image = settled(cursor);
        QVERIFY(!item(u"cursorLabel"_s)->isVisible());
        for (QQuickItem *label : items(u"shapeLabel"_s))
            QVERIFY(!label->isVisible());
        // Near-black marks; the ink stays orange-red.
        QVERIFY(near(image.pixelColor(790, 115), QColor(27, 27, 34)));
        QVERIFY(near(image.pixelColor(350, qRound(700 + 30 * std::sin(30 / 8.0))), OverlayDrawing::inkColor()));
        // The arrow glyph measures 30 × 39 points at 1.5.
        QQuickItem *glyph = item(u"cursorGlyph"_s);
        const QRectF box = glyph->mapRectToScene(QRectF(0, 0, glyph->width(), glyph->height()));
        QCOMPARE(box.size(), QSizeF(30, 39));
        // The anchor is where the spring came to rest, within a fraction of a point.
        const QPointF anchor = item(u"cursorHolder"_s)->mapToScene(QPointF(0.5, 0.5));
        QVERIFY(QLineF(anchor, cursor).length() < 0.15);
        QCOMPARE(box.topLeft(), anchor);
        const QPointF label = item(u"cursorLabel"_s)->mapToScene(QPointF(0, 0));
        QCOMPARE(label - anchor, QPointF(39, 39));
    }

    void reducedMotionDrawsAtOnce()
    {
        m_settings->setReduceMotion(true);
        m_overlay->ensureVisible();
        m_overlay->add(OverlayShape::circle(QRectF(100, 100, 50, 50), std::nullopt));
        QQuickItem *shape = item(u"shapeView"_s);
        QVERIFY(shape);
        QCOMPARE(shape->property("drawDuration").toInt(), 10);
        QTRY_COMPARE(shape->property("progress").toDouble(), 1.0);
        // Clearing fades the shape out and then drops its view.
        m_overlay->clear();
        QTRY_VERIFY(items(u"shapeView"_s).isEmpty());
        QTRY_VERIFY(!m_overlay->window()->isVisible());
    }

    void globalPointerHearsMotion()
    {
        const auto watch = m_system->watchPointer(platform::PointerWatch::Kind::Motion);
        platform::PointerWatch &pointer = *watch;
        QVERIFY(pointer.available());
        QSignalSpy moved(&pointer, &platform::PointerWatch::happened);
        QVERIFY(xdotool({u"mousemove_relative"_s, u"--"_s, u"5"_s, u"5"_s}));
        QTest::qWait(50);
        QCOMPARE(moved.count(), 0); // not listening yet
        pointer.setEnabled(true);
        // Relative motion goes through XTest like a device; an absolute mousemove warps, which raw events never see.
        QVERIFY(xdotool({u"mousemove_relative"_s, u"--"_s, u"30"_s, u"40"_s}));
        QTRY_VERIFY(moved.count() > 0);
    }

    void inkFollowsTheRealMouse()
    {
        xdotool({u"mousemove"_s, u"300"_s, u"300"_s});
        m_overlay->beginInk();
        // Motion read in one go gives one sample (the pointer's position then), so each move is awaited.
        QVERIFY(xdotool({u"mousemove_relative"_s, u"--"_s, u"20"_s, u"10"_s}));
        QTRY_COMPARE(m_overlay->model()->ink().first().size(), 1);
        for (int i = 2; i <= 5; ++i) {
            QVERIFY(xdotool({u"mousemove_relative"_s, u"--"_s, u"20"_s, u"0"_s}));
            QTRY_COMPARE(m_overlay->model()->ink().first().size(), i);
        }
        QCOMPARE(m_overlay->model()->ink().first().last(), QPointF(400, 310));
        QVERIFY(m_overlay->endInk()); // 80 points long
        QVERIFY(xdotool({u"mousemove_relative"_s, u"--"_s, u"20"_s, u"20"_s}));
        QTest::qWait(50);
        QCOMPARE(m_overlay->model()->ink().first().size(), 5); // no longer listening
    }

    void designSnapshot()
    {
        QTemporaryDir folder;
        QVERIFY(DesignSnapshots::render(folder.path()));
        const QImage image(QDir(folder.path()).filePath(u"40-overlay.png"_s));
        QCOMPARE(image.size(), QSize(1512, 982));
        // The cursor label's pill in the agent colour, the ink in its own.
        QVERIFY(near(image.pixelColor(1100 + 26 + 4, 260 + 26 + 12), OverlayDrawing::agentColor(u"blue"_s)));
        QVERIFY(near(image.pixelColor(700, 640), OverlayDrawing::inkColor()));
    }
};

QTEST_MAIN(TestOverlayView)
#include "tst_overlayview.moc"
