#include "app/PelloSettings.h"
#include "guidance/WhiteboardController.h"
#include "guidance/WhiteboardModel.h"
#include "notch/FloatingWindows.h"
#include "panel/Fonts.h"
#include "panel/Theme.h"
#include "platform/Screens.h"
#include "platform/WindowSystem.h"
#include "support/ClickTarget.h"
#include "support/QuickItems.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {
QJsonArray items(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).array();
}

bool xdotool(const QStringList &arguments)
{
    return QProcess::execute(u"xdotool"_s, arguments) == 0;
}

void clickAt(QPoint global)
{
    xdotool({u"mousemove"_s, QString::number(global.x()), QString::number(global.y()), u"click"_s, u"1"_s});
}

const QColor paperLight = Theme::paper();
const QColor paperDark(21, 21, 27);
const QColor inkLight = Theme::paperInk();
const QColor red(229, 72, 77);
} // namespace

// The whiteboard's window on the test desktop: what it draws where (checked in its pixels), the staging
// of items, dark paper, reduced motion, and the close button with the user's focus left alone.
// PELLO_WHITEBOARD_SHOT=<png> keeps the last settled picture.
class TestWhiteboardView : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<PelloSettings> m_settings;
    std::unique_ptr<platform::Screens> m_screens;
    std::unique_ptr<platform::WindowSystem> m_system;
    std::unique_ptr<FloatingWindows> m_windows;
    std::unique_ptr<WhiteboardController> m_board;

    QQuickWindow *window() const { return m_board->window(); }
    QList<QQuickItem *> itemViews() const { return quick::items(window(), u"whiteboardItem"_s); }

    // Window pixels of a point given in fractions of the drawing area.
    QPoint at(double fx, double fy) const
    {
        const QRectF board = m_board->model()->board();
        const QRectF area(board.x() + 30, board.y() + 80, board.width() - 60, board.height() - 110);
        return QPointF(area.x() + fx * area.width(), area.y() + fy * area.height()).toPoint();
    }
    QSizeF area() const
    {
        const QRectF board = m_board->model()->board();
        return {board.width() - 60, board.height() - 110};
    }

    // Waits until the board stands in place and every item has drawn itself, then reads the window back.
    QImage settled()
    {
        QQuickItem *sheet = quick::item(window(), u"whiteboardSheet"_s);
        [&] {
            QVERIFY(sheet);
            QTRY_COMPARE(sheet->opacity(), 1.0);
            QTRY_VERIFY(qAbs(sheet->y() - m_board->model()->board().y()) < 0.5);
            for (QQuickItem *view : itemViews())
                QTRY_COMPARE(view->property("progress").toDouble(), 1.0);
        }();
        QTest::qWait(50); // the last frame
        const QImage image = window()->grabWindow();
        if (const QString shot = qEnvironmentVariable("PELLO_WHITEBOARD_SHOT"); !shot.isEmpty())
            image.save(shot);
        return image;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != u"xcb")
            QSKIP("needs the test desktop's X server");
        // The program draws on the CPU where OpenGL would; the board is run again that way.
        if (qEnvironmentVariable("PELLO_RENDERER") == u"software")
            QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        Fonts::registerFonts();
        m_screens = platform::createScreens();
        m_system = platform::createWindowSystem();
        m_windows = std::make_unique<FloatingWindows>(*m_system, *m_screens);
    }

    void init()
    {
        QFile::remove(m_dir.filePath(u"settings.conf"_s));
        m_settings = std::make_unique<PelloSettings>(
            nullptr, std::make_unique<QSettings>(m_dir.filePath(u"settings.conf"_s), QSettings::IniFormat));
        m_board =
            std::make_unique<WhiteboardController>(*m_settings, *m_windows, WhiteboardController::Timing{150ms, 100ms});
        // Fully drawn at once unless a test is about the staging.
        m_settings->setReduceMotion(true);
    }
    void cleanup() { m_board.reset(); }

    // The board stands centred on the screen's visible frame, sized by it, in a window of its own.
    void placement()
    {
        m_board->open(u"Plan"_s);
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        QCOMPARE(m_board->frame(), WhiteboardController::boardFrame(m_windows->screen()));
        QCOMPARE(window()->geometry(),
                 m_board->frame().toAlignedRect().marginsAdded(WhiteboardController::windowMargins));
        QVERIFY(window()->flags() & Qt::WindowDoesNotAcceptFocus);
        QCOMPARE(quick::item(window(), u"whiteboardTitle"_s)->property("text").toString(), u"Plan"_s);
    }

    // Where circles, arrows and colours land, read from the window's pixels.
    void circles_data()
    {
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<QPointF>("left"); // on the outline, at the middle height
        QTest::addColumn<QPointF>("right");
        QTest::addColumn<QPointF>("hollow"); // inside, not drawn
        // By radius: centred on (x, y), a tenth of the area's width to each side.
        QTest::addRow("by r") << QByteArray(R"([{"type":"circle","x":0.5,"y":0.5,"r":0.1}])") << QPointF(0.4, 0.5)
                              << QPointF(0.6, 0.5) << QPointF(0.5, 0.5);
        // By width and height the same x, y are the top-left corner of its rectangle.
        QTest::addRow("by w, h") << QByteArray(R"([{"type":"circle","x":0.5,"y":0.5,"w":0.2,"h":0.2}])")
                                 << QPointF(0.5, 0.6) << QPointF(0.7, 0.6) << QPointF(0.4, 0.5);
    }
    void circles()
    {
        QFETCH(QByteArray, item);
        QFETCH(QPointF, left);
        QFETCH(QPointF, right);
        QFETCH(QPointF, hollow);
        m_board->draw(items(item));
        const QImage image = settled();
        const QColor blue = Theme::blue();
        // The hand-drawn outline wobbles by 3 % of the radius.
        QVERIFY(quick::pixelsNear(image, at(left.x(), left.y()), 6, blue) > 0);
        QVERIFY(quick::pixelsNear(image, at(right.x(), right.y()), 6, blue) > 0);
        QCOMPARE(quick::pixelsNear(image, at(hollow.x(), hollow.y()), 10, blue), 0);
        QVERIFY(quick::pixelsNear(image, at(hollow.x(), hollow.y()), 10, paperLight, 12) > 0);
    }

    // An arrow across the area bows to one side and carries a head of two 18-point barbs at its tip.
    void arrowAcrossTheArea()
    {
        m_board->draw(items(R"([{"type":"arrow","fromX":0,"fromY":0,"toX":1,"toY":1}])"));
        const QImage image = settled();
        const QColor blue = Theme::blue();
        const QSizeF size = area();
        const QPointF a = at(0, 0);
        const QPointF b = at(1, 1);
        // The curve's middle lies 4 % of the run off the straight diagonal, half of it at its middle.
        const QPointF bowed = (a + b) / 2 + QPointF(-0.02 * size.height(), 0.02 * size.width());
        QVERIFY(quick::pixelsNear(image, bowed.toPoint(), 3, blue) > 0);
        QCOMPARE(quick::pixelsNear(image, ((a + b) / 2).toPoint(), 3, blue), 0);
        // The barbs point back at ±π/7 from the curve's end direction (from its control point to the tip).
        const QPointF control = (a + b) / 2 + QPointF(-0.04 * size.height(), 0.04 * size.width());
        const double phi = std::atan2(b.y() - control.y(), b.x() - control.x());
        for (const double side : {-1.0, 1.0}) {
            const double angle = phi + side * std::numbers::pi / 7;
            const QPointF barb = b - 12 * QPointF(std::cos(angle), std::sin(angle));
            QVERIFY2(quick::pixelsNear(image, barb.toPoint(), 2, blue) > 0, qPrintable(QString::number(side)));
            const QPointF beyond = b - 26 * QPointF(std::cos(angle), std::sin(angle));
            QCOMPARE(quick::pixelsNear(image, beyond.toPoint(), 2, blue), 0);
        }
    }

    // Colour names are exact: a capitalised one draws in the theme blue; text of no colour is the board's ink.
    void colours_data()
    {
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QColor>("notColor");
        QTest::addRow("red rect") << QByteArray(R"([{"type":"rect","x":0.2,"y":0.2,"w":0.6,"h":0.5,"color":"red"}])")
                                  << red << Theme::blue();
        QTest::addRow("Red rect") << QByteArray(R"([{"type":"rect","x":0.2,"y":0.2,"w":0.6,"h":0.5,"color":"Red"}])")
                                  << Theme::blue() << red;
        QTest::addRow("text") << QByteArray(R"([{"type":"text","x":0.2,"y":0.2,"text":"Hallo Welt","size":2}])")
                              << inkLight << Theme::blue();
        QTest::addRow("red text") << QByteArray(
            R"([{"type":"text","x":0.2,"y":0.2,"text":"Hallo Welt","size":2,"color":"red"}])")
                                  << red << inkLight;
    }
    void colours()
    {
        QFETCH(QByteArray, item);
        QFETCH(QColor, color);
        QFETCH(QColor, notColor);
        m_board->draw(items(item));
        const QImage image = settled();
        // The rectangle's top edge, or the text's block.
        QRect region(at(0.2, 0.2) - QPoint(0, 4), at(0.8, 0.2) + QPoint(0, 6));
        if (QQuickItem *text = quick::item(window(), u"whiteboardText"_s); text && text->isVisible())
            region = text->mapRectToScene(text->boundingRect()).toAlignedRect();
        QVERIFY(quick::pixelsIn(image, region, color, 30) > 20);
        QCOMPARE(quick::pixelsIn(image, region, notColor, 30), 0);
    }

    // Text is handwritten in Caveat, 28 points times its size, not wrapped, its top-left at (x, y).
    void textInCaveat()
    {
        m_board->draw(items(
            R"([{"type":"text","x":0.1,"y":0.3,"text":"Eine ziemlich lange Zeile, die nicht umbricht","size":1.5}])"));
        settled();
        QQuickItem *text = quick::item(window(), u"whiteboardText"_s);
        QVERIFY(text);
        const QFont font = text->property("font").value<QFont>();
        QCOMPARE(QFontInfo(font).family(), u"Caveat"_s);
        QCOMPARE(font.weight(), QFont::DemiBold);
        QVERIFY(qAbs(QFontInfo(font).pixelSize() - 42) <= 1);
        QVERIFY(text->height() < 2 * 42 * 1.4); // one line
        const QPointF topLeft = text->mapToScene({0, 0});
        QVERIFY(QLineF(topLeft, at(0.1, 0.3)).length() < 1);
    }

    // Dark paper: the sheet, its grid and the title change; light is the default.
    void darkPaper_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("paper");
        QTest::addColumn<QColor>("title");
        QTest::addRow("light") << false << paperLight << inkLight;
        QTest::addRow("dark") << true << paperDark << QColor(236, 236, 237);
    }
    void darkPaper()
    {
        QFETCH(bool, dark);
        QFETCH(QColor, paper);
        QFETCH(QColor, title);
        m_settings->setWhiteboardDark(dark);
        m_board->open(u"Dunkel und hell"_s);
        const QImage image = settled();
        const QPoint sheet = m_board->model()->board().topLeft().toPoint();
        QVERIFY(quick::near(image.pixelColor(sheet + QPoint(14, 200)), paper, 3)); // between the dots
        // A dot of the grid, 18 points in: darker than light paper, lighter than dark paper.
        const QColor dot = image.pixelColor(sheet + QPoint(19, 19));
        QVERIFY2(dark ? dot.lightness() > paper.lightness() + 6 : dot.lightness() < paper.lightness() - 6,
                 qPrintable(dot.name()));
        QQuickItem *heading = quick::item(window(), u"whiteboardTitle"_s);
        QVERIFY(quick::pixelsIn(image, heading->mapRectToScene(heading->boundingRect()).toAlignedRect(), title, 25)
                > 30);
    }

    // Items draw one after another, 0.32 s apart in their request; a dropped item keeps its slot.
    void staging()
    {
        m_settings->setReduceMotion(false);
        m_board->draw(items(R"([{"type":"rect","x":0.05,"y":0.1,"w":0.15,"h":0.2},
                                {"type":"rect","x":0.25,"y":0.1,"w":0.15},
                                {"type":"rect","x":0.45,"y":0.1,"w":0.15,"h":0.2},
                                {"type":"circle","x":0.75,"y":0.2,"r":0.08},
                                {"type":"text","x":0.05,"y":0.5,"text":"Schritt"},
                                {"type":"path","points":[[0.3,0.6],[0.5,0.5],[0.7,0.6]]}])"));
        const QList<QQuickItem *> views = itemViews();
        QCOMPARE(views.size(), 5);
        QList<int> delays;
        for (QQuickItem *view : views)
            delays.append(view->property("startDelay").toInt());
        QCOMPARE(delays, (QList<int>{0, 640, 960, 1280, 1600}));
        QCOMPARE(views.first()->property("drawDuration").toInt(), 700);
        // The first is on its way while the last has not begun.
        QTRY_VERIFY(views.first()->property("progress").toDouble() > 0);
        QCOMPARE(views.last()->property("progress").toDouble(), 0.0);
        settled();

        // A second request starts at once, beside the items already drawn.
        m_board->draw(items(R"([{"type":"line","x1":0.1,"y1":0.9,"x2":0.9,"y2":0.9}])"));
        QCOMPARE(itemViews().size(), 6);
        QCOMPARE(itemViews().last()->property("startDelay").toInt(), 0);
        QCOMPARE(views.first()->property("progress").toDouble(), 1.0);
    }

    // With reduced motion everything appears at once.
    void reducedMotion()
    {
        m_board->draw(items(R"([{"type":"rect","x":0.05,"y":0.1,"w":0.15,"h":0.2},
                                {"type":"rect","x":0.45,"y":0.1,"w":0.15,"h":0.2},
                                {"type":"circle","x":0.75,"y":0.2,"r":0.08},
                                {"type":"text","x":0.05,"y":0.5,"text":"Schritt"},
                                {"type":"path","points":[[0.3,0.6],[0.5,0.5],[0.7,0.6]]}])"));
        const QList<QQuickItem *> views = itemViews();
        QCOMPARE(views.size(), 5);
        for (QQuickItem *view : views) {
            QCOMPARE(view->property("startDelay").toInt(), 0);
            QCOMPARE(view->property("drawDuration").toInt(), 10);
        }
        QTRY_COMPARE(views.last()->property("progress").toDouble(), 1.0);
        for (QQuickItem *view : views)
            QCOMPARE(view->property("progress").toDouble(), 1.0);
    }

    // Clear fades the items out and takes them away; the board stays.
    void clear()
    {
        m_board->draw(items(R"([{"type":"rect","x":0.2,"y":0.2,"w":0.6,"h":0.5}])"));
        settled();
        m_board->clear();
        QTRY_VERIFY(itemViews().isEmpty());
        const QImage image = window()->grabWindow();
        QCOMPARE(quick::pixelsIn(image, QRect(at(0.2, 0.2) - QPoint(0, 4), at(0.8, 0.2) + QPoint(0, 6)), Theme::blue()),
                 0);
        QVERIFY(m_board->isOpen() && window()->isVisible());
    }

    // The close button takes the click and closes the board; the window beside the board lets clicks
    // through; the keyboard stays with the window that had it.
    void closeButtonLeavesFocus()
    {
        ClickTarget target(QRect(100, 80, 1300, 840));
        target.show();
        QVERIFY(QTest::qWaitForWindowExposed(&target));
        target.requestActivate();
        QTRY_COMPARE(QGuiApplication::focusWindow(), &target);

        m_board->open(u"Knopf"_s);
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        settled();
        QSignalSpy active(window(), &QWindow::activeChanged);

        // Beside the board, inside its window's shadow margin: the click reaches the window beneath.
        const QPoint margin = window()->mapToGlobal(QPoint(10, window()->height() / 2));
        clickAt(margin);
        QTRY_COMPARE(target.presses.size(), 1);

        QQuickItem *button = quick::item(window(), u"whiteboardClose"_s);
        const QPoint centre = window()->mapToGlobal(button->mapToScene(button->boundingRect().center()).toPoint());
        clickAt(centre);
        QTRY_VERIFY(!m_board->isOpen());
        QCOMPARE(target.presses.size(), 1); // the board took that click
        QTRY_VERIFY(!window()->isVisible());
        QCOMPARE(QGuiApplication::focusWindow(), &target);
        QVERIFY(active.isEmpty());
    }
};

QTEST_MAIN(TestWhiteboardView)
#include "tst_whiteboardview.moc"
