#include "app/PelloSettings.h"
#include "guidance/OverlayPaths.h"
#include "guidance/WhiteboardController.h"
#include "guidance/WhiteboardItem.h"
#include "guidance/WhiteboardModel.h"
#include "guidance/WhiteboardPaths.h"
#include "notch/FloatingWindows.h"
#include "panel/Theme.h"
#include "platform/null/NullPlatform.h"
#include "platform/null/NullWindowSystem.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLineF>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

QJsonArray jsonArray(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).array();
}

// What a parsed item amounts to, in one line: kind, arrow flag, geometry and text.
QString describe(const std::optional<WhiteboardItem> &item)
{
    if (!item)
        return u"dropped"_s;
    auto p = [](QPointF point) { return u"(%1 %2)"_s.arg(point.x()).arg(point.y()); };
    auto r = [](QRectF rect) {
        return u"[%1 %2 %3 %4]"_s.arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
    };
    switch (item->kind) {
    case WhiteboardItem::Kind::Line:
        return (item->arrow ? u"arrow "_s : u"line "_s) + p(item->from) + u' ' + p(item->to);
    case WhiteboardItem::Kind::Rect:
        return u"rect "_s + r(item->rect);
    case WhiteboardItem::Kind::Circle:
        return u"circle "_s + r(item->rect);
    case WhiteboardItem::Kind::Text:
        return u"text "_s + p(item->origin) + u' ' + item->text + u" ×"_s + QString::number(item->size);
    case WhiteboardItem::Kind::Path: {
        QString out = u"path"_s;
        for (const QPointF &point : item->points)
            out += u' ' + p(point);
        return out;
    }
    }
    return {};
}

double angleAround(QPointF centre, QPointF point)
{
    return std::atan2(point.y() - centre.y(), point.x() - centre.x());
}

// Distance of `point` from the straight line through a and b, positive on the side the cross product says.
double sideOf(QPointF a, QPointF b, QPointF point)
{
    const QPointF d = b - a;
    return (d.x() * (point.y() - a.y()) - d.y() * (point.x() - a.x())) / std::hypot(d.x(), d.y());
}

double length(const QList<WhiteboardPaths::Polyline> &lines)
{
    double sum = 0;
    for (const auto &line : lines)
        for (qsizetype i = 1; i < line.size(); ++i)
            sum += QLineF(line[i - 1], line[i]).length();
    return sum;
}
} // namespace

// The whiteboard without a window: reading the agent's items, the hand-drawn outlines, the board's
// model and the controller's open, draw, clear and close with their timing.
class TestWhiteboard : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<PelloSettings> m_settings;
    platform::NullScreens m_screens;
    platform::NullWindowSystem m_system;
    FloatingWindows m_windows{m_system, m_screens};

    static WhiteboardController::Timing fast() { return {60ms, 30ms}; }

private Q_SLOTS:
    void initTestCase()
    {
        m_settings = std::make_unique<PelloSettings>(
            nullptr, std::make_unique<QSettings>(m_dir.filePath(u"settings.conf"_s), QSettings::IniFormat));
    }

    void parse_data()
    {
        QTest::addColumn<QJsonObject>("object");
        QTest::addColumn<QString>("expected");
        // Lines and arrows: x1 wins over fromX, each coordinate on its own.
        QTest::addRow("line") << json(R"({"type":"line","x1":0.1,"y1":0.2,"x2":0.3,"y2":0.4})")
                              << u"line (0.1 0.2) (0.3 0.4)"_s;
        QTest::addRow("arrow by from/to")
            << json(R"({"type":"arrow","fromX":0,"fromY":0,"toX":1,"toY":1})") << u"arrow (0 0) (1 1)"_s;
        QTest::addRow("x1 wins") << json(
            R"({"type":"line","x1":0.5,"fromX":0.9,"fromY":0.2,"toX":0.3,"y2":0.4,"toY":0.8})")
                                 << u"line (0.5 0.2) (0.3 0.4)"_s;
        QTest::addRow("x1 not a number") << json(R"({"type":"line","x1":"0.5","fromX":0.9,"y1":0,"x2":1,"y2":1})")
                                         << u"line (0.9 0) (1 1)"_s;
        QTest::addRow("line missing an end") << json(R"({"type":"line","x1":0,"y1":0,"x2":1})") << u"dropped"_s;
        QTest::addRow("numeric text") << json(R"({"type":"line","x1":"0","y1":0,"x2":1,"y2":1})") << u"dropped"_s;
        QTest::addRow("far out held") << json(R"({"type":"line","x1":-1e300,"y1":0,"x2":1e300,"y2":1.5})")
                                      << u"line (-1 0) (2 1.5)"_s;
        // Rectangles and circles: a radius makes (x, y) the centre and wins over w and h.
        QTest::addRow("rect") << json(R"({"type":"rect","x":0.1,"y":0.2,"w":0.3,"h":0.4})")
                              << u"rect [0.1 0.2 0.3 0.4]"_s;
        QTest::addRow("rect without h") << json(R"({"type":"rect","x":0.1,"y":0.2,"w":0.3})") << u"dropped"_s;
        QTest::addRow("circle by r") << json(R"({"type":"circle","x":0.5,"y":0.5,"r":0.1,"w":0.7,"h":0.7})")
                                     << u"circle [0.4 0.4 0.2 0.2]"_s;
        QTest::addRow("circle by w, h") << json(R"({"type":"circle","x":0.5,"y":0.5,"w":0.2,"h":0.2})")
                                        << u"circle [0.5 0.5 0.2 0.2]"_s;
        QTest::addRow("r as text falls back")
            << json(R"({"type":"circle","x":0.5,"y":0.5,"r":"0.1","w":0.2,"h":0.1})") << u"circle [0.5 0.5 0.2 0.1]"_s;
        QTest::addRow("circle without size") << json(R"({"type":"circle","x":0.5,"y":0.5})") << u"dropped"_s;
        QTest::addRow("rect ignores r") << json(R"({"type":"rect","x":0.5,"y":0.5,"r":0.1})") << u"dropped"_s;
        // Text.
        QTest::addRow("text") << json(R"({"type":"text","x":0.1,"y":0.2,"text":"Hallo"})")
                              << u"text (0.1 0.2) Hallo ×1"_s;
        QTest::addRow("text sized") << json(R"({"type":"text","x":0,"y":0,"text":"Groß","size":1.5})")
                                    << u"text (0 0) Groß ×1.5"_s;
        QTest::addRow("text size held") << json(R"({"type":"text","x":0,"y":0,"text":"a","size":-3})")
                                        << u"text (0 0) a ×0.1"_s;
        QTest::addRow("text without words") << json(R"({"type":"text","x":0,"y":0})") << u"dropped"_s;
        QTest::addRow("text not text") << json(R"({"type":"text","x":0,"y":0,"text":5})") << u"dropped"_s;
        // Paths: pairs of fewer than two numbers are skipped, two points must remain.
        QTest::addRow("path") << json(R"({"type":"path","points":[[0,0],[0.5,0.25,9],[1,1]]})")
                              << u"path (0 0) (0.5 0.25) (1 1)"_s;
        QTest::addRow("path skips short pairs")
            << json(R"({"type":"path","points":[[0,0],[0.5],"x",[1,"1"],[1,1]]})") << u"path (0 0) (1 1)"_s;
        QTest::addRow("path of one pair") << json(R"({"type":"path","points":[[0,0],[0.5]]})") << u"dropped"_s;
        QTest::addRow("path without list") << json(R"({"type":"path","points":"0,0 1,1"})") << u"dropped"_s;
        // The type.
        QTest::addRow("no type") << json(R"({"x1":0,"y1":0,"x2":1,"y2":1})") << u"dropped"_s;
        QTest::addRow("unknown type") << json(R"({"type":"star","x":0,"y":0,"w":1,"h":1})") << u"dropped"_s;
        QTest::addRow("type in capitals") << json(R"({"type":"Line","x1":0,"y1":0,"x2":1,"y2":1})") << u"dropped"_s;
        QTest::addRow("keys in capitals") << json(R"({"Type":"line","X1":0,"y1":0,"x2":1,"y2":1})") << u"dropped"_s;
    }
    void parse()
    {
        QFETCH(QJsonObject, object);
        QFETCH(QString, expected);
        QCOMPARE(describe(WhiteboardItem::parse(object, 0)), expected);
    }

    void colours_data()
    {
        QTest::addColumn<QJsonValue>("name");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<bool>("isDefault");
        QTest::addRow("red") << QJsonValue(u"red"_s) << QColor(229, 72, 77) << false;
        QTest::addRow("green") << QJsonValue(u"green"_s) << QColor(22, 163, 116) << false;
        QTest::addRow("orange") << QJsonValue(u"orange"_s) << QColor(240, 124, 31) << false;
        QTest::addRow("ink") << QJsonValue(u"ink"_s) << QColor(28, 28, 36) << false;
        QTest::addRow("black") << QJsonValue(u"black"_s) << QColor(28, 28, 36) << false;
        QTest::addRow("Red") << QJsonValue(u"Red"_s) << Theme::blue() << true;
        QTest::addRow("blue") << QJsonValue(u"blue"_s) << Theme::blue() << true;
        QTest::addRow("number") << QJsonValue(3) << Theme::blue() << true;
        QTest::addRow("none") << QJsonValue(QJsonValue::Undefined) << Theme::blue() << true;
    }
    void colours()
    {
        QFETCH(QJsonValue, name);
        QFETCH(QColor, color);
        QFETCH(bool, isDefault);
        QJsonObject object = json(R"({"type":"text","x":0,"y":0,"text":"a"})");
        if (!name.isUndefined())
            object.insert(u"color"_s, name);
        const std::optional<WhiteboardItem> item = WhiteboardItem::parse(object, 0);
        QVERIFY(item);
        QCOMPARE(item->color, color);
        QCOMPARE(item->defaultColor, isDefault);
        // Text of no named colour is written in the board's ink, light or dark; lines keep the blue.
        for (const bool dark : {false, true}) {
            QCOMPARE(WhiteboardStyle::itemColor(item->color, item->defaultColor, u"text"_s, dark),
                     isDefault ? WhiteboardStyle::ink(dark) : color);
            QCOMPARE(WhiteboardStyle::itemColor(item->color, item->defaultColor, u"line"_s, dark), color);
        }
    }

    // The outlines, checked for what the eye sees: where they start and end, which way they run and bow.
    void outlines()
    {
        const QRectF area(30, 80, 800, 500);
        // A circle by r at the centre is centred there; by w and h the same x, y are its top-left corner.
        const auto centreOf = [&](const char *text) {
            const WhiteboardItem item = *WhiteboardItem::parse(json(text), 0);
            return OverlayPaths::bounds(WhiteboardPaths::outline(item, area)).center();
        };
        const QPointF byRadius = centreOf(R"({"type":"circle","x":0.5,"y":0.5,"r":0.1})");
        QVERIFY(QLineF(byRadius, area.center()).length() < 3);
        const QPointF bySize = centreOf(R"({"type":"circle","x":0.5,"y":0.5,"w":0.2,"h":0.2})");
        QVERIFY(QLineF(bySize, area.center() + QPointF(0.1 * area.width(), 0.1 * area.height())).length() < 3);

        // The ellipse starts at the top, runs clockwise on screen and overshoots its start by 25°.
        const QRectF oval(100, 100, 200, 200);
        const WhiteboardPaths::Polyline ellipse = WhiteboardPaths::ellipse(oval);
        QCOMPARE(ellipse.size(), 78);
        QVERIFY(qAbs(ellipse.first().x() - 200) < 0.01 && ellipse.first().y() < 105);
        QVERIFY(ellipse[1].x() > ellipse[0].x());
        const double overshoot =
            angleAround(oval.center(), ellipse.last()) - angleAround(oval.center(), ellipse.first());
        QVERIFY(qAbs(overshoot - 25 * std::numbers::pi / 180) < 1e-9);

        // The arrow across the area bows below the straight diagonal, ends at the corner and carries two
        // 18-point barbs there, one on each side of it, in a single stroke through the tip.
        const QPointF a = area.topLeft();
        const QPointF b = area.bottomRight();
        const auto arrow = WhiteboardPaths::line(a, b, true);
        QCOMPARE(arrow.size(), 2);
        QCOMPARE(arrow[0].first(), a);
        QCOMPARE(arrow[0].last(), b);
        const QPointF middle = arrow[0][arrow[0].size() / 2];
        QVERIFY(sideOf(a, b, middle) > 5);
        QCOMPARE(arrow[1].size(), 3);
        QCOMPARE(arrow[1][1], b);
        QVERIFY(qAbs(QLineF(arrow[1][0], b).length() - 18) < 1e-9);
        QVERIFY(qAbs(QLineF(arrow[1][2], b).length() - 18) < 1e-9);
        QVERIFY(arrow[1][0].x() < b.x() && arrow[1][2].x() < b.x());
        QVERIFY(sideOf(arrow[0][arrow[0].size() - 2], b, arrow[1][0])
                    * sideOf(arrow[0][arrow[0].size() - 2], b, arrow[1][2])
                < 0);
        QCOMPARE(WhiteboardPaths::line(a, b, false).size(), 1);

        // The rectangle is one open stroke whose end overshoots its start, above the top edge.
        const WhiteboardPaths::Polyline box = WhiteboardPaths::rect(QRectF(10, 20, 100, 50));
        QCOMPARE(box.first(), QPointF(12.5, 20));
        QVERIFY(box.last().x() > box.first().x() && box.last().y() < 20);

        // A path runs from its first point to its last through the midpoints between.
        const WhiteboardPaths::Polyline path = WhiteboardPaths::path({{0, 0}, {100, 0}, {100, 100}});
        QCOMPARE(path.first(), QPointF(0, 0));
        QCOMPARE(path.last(), QPointF(100, 100));
        QVERIFY(path.contains(QPointF(50, 0)) && path.contains(QPointF(100, 50)));

        // Drawn halfway, an outline is half its length.
        const auto full = WhiteboardPaths::outline(
            *WhiteboardItem::parse(json(R"({"type":"arrow","x1":0,"y1":0,"x2":1,"y2":1})"), 0), area);
        QVERIFY(qAbs(length(OverlayPaths::trimmed(full, 0.5)) - length(full) / 2) < 0.01);
        QVERIFY(OverlayPaths::trimmed(full, 0).isEmpty());
    }

    void boardFrame_data()
    {
        QTest::addColumn<QRect>("visible");
        QTest::addColumn<QRectF>("board");
        QTest::addRow("laptop") << QRect(0, 32, 1512, 950) << QRectF(236, 157, 1040, 700);
        QTest::addRow("small") << QRect(0, 0, 1000, 600) << QRectF(140, 72, 720, 456);
        QTest::addRow("second screen") << QRect(1920, 27, 1280, 773) << QRectF(2099.2, 119.76, 921.6, 587.48);
    }
    void boardFrame()
    {
        QFETCH(QRect, visible);
        QFETCH(QRectF, board);
        const QRectF frame = WhiteboardController::boardFrame(
            {u"s"_s, visible.adjusted(0, -visible.top(), 0, 0), visible, true, 1.0, std::nullopt});
        QVERIFY2(qAbs(frame.x() - board.x()) < 0.01 && qAbs(frame.y() - board.y()) < 0.01
                     && qAbs(frame.width() - board.width()) < 0.01 && qAbs(frame.height() - board.height()) < 0.01,
                 qPrintable(u"%1 %2 %3 %4"_s.arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));
    }

    // Each item starts 0.32 s after the one before it in its request; a dropped item keeps its place in
    // the schedule, and the next request starts again at once.
    void schedule()
    {
        WhiteboardController board(*m_settings, m_windows, fast(), false);
        board.draw(jsonArray(R"([{"type":"line","x1":0,"y1":0,"x2":1,"y2":1},
                                 {"type":"rect","x":0,"y":0,"w":1},
                                 {"type":"rect","x":0,"y":0,"w":1,"h":1},
                                 {"type":"circle","x":0.5,"y":0.5,"r":0.1},
                                 {"type":"text","x":0,"y":0,"text":"a"},
                                 {"type":"path","points":[[0,0],[1,1]]}])"));
        const QList<WhiteboardItem> items = board.model()->items();
        const QList<double> delays{0, 0.64, 0.96, 1.28, 1.6};
        QCOMPARE(items.size(), delays.size());
        for (qsizetype i = 0; i < items.size(); ++i)
            QCOMPARE(items[i].delay, delays[i]);

        board.draw(jsonArray(R"([{"type":"text","x":0,"y":0,"text":"b"}])"));
        QCOMPARE(board.model()->items().size(), 6);
        QCOMPARE(board.model()->items().last().delay, 0.0);
        // Earlier items stay as they were.
        QCOMPARE(board.model()->items().first().delay, 0.0);
        QCOMPARE(board.model()->items()[1].kind, WhiteboardItem::Kind::Rect);
    }

    // A draw on a closed board opens it with the default title; open on a shown board changes the title only.
    void openAndDraw()
    {
        WhiteboardController board(*m_settings, m_windows, fast(), false);
        WhiteboardModel &model = *board.model();
        QVERIFY(!board.isOpen());
        board.draw(jsonArray(R"([{"type":"text","x":0,"y":0,"text":"a"}])"));
        QVERIFY(board.isOpen() && board.windowShown());
        QCOMPARE(model.title(), QString());
        QCOMPARE(model.displayTitle(), u"Pello erklärt"_s);
        QCOMPARE(model.count(), 1);
        QCOMPARE(board.frame(), WhiteboardController::boardFrame(m_windows.screen()));

        board.open(u"Plan"_s);
        QCOMPARE(model.displayTitle(), u"Plan"_s);
        QCOMPARE(model.count(), 1);
        board.draw({});
        QCOMPARE(model.count(), 1);
    }

    // Clear takes the items away at once; their rows fade and go a moment later, new items are unaffected.
    void clearFades()
    {
        WhiteboardController board(*m_settings, m_windows, fast(), false);
        WhiteboardModel &model = *board.model();
        board.draw(jsonArray(R"([{"type":"text","x":0,"y":0,"text":"a"},{"type":"text","x":0,"y":0,"text":"b"}])"));
        board.clear();
        QCOMPARE(model.count(), 0);
        QVERIFY(model.items().isEmpty());
        QCOMPARE(model.rowCount(), 2);
        QVERIFY(model.data(model.index(0), WhiteboardModel::LeavingRole).toBool());
        board.draw(jsonArray(R"([{"type":"text","x":0,"y":0,"text":"c"}])"));
        QTRY_COMPARE(model.rowCount(), 1);
        QCOMPARE(model.items().first().text, u"c"_s);
        QVERIFY(!model.data(model.index(0), WhiteboardModel::LeavingRole).toBool());
        QVERIFY(board.isOpen());
    }

    // Close hides the board and, a moment later, the window and the items; opened again in that moment,
    // the board comes back as it was.
    void closeAndReopen()
    {
        WhiteboardController board(*m_settings, m_windows, fast(), false);
        WhiteboardModel &model = *board.model();
        QSignalSpy windowShown(&board, &WhiteboardController::windowShownChanged);
        board.open(u"Plan"_s);
        board.draw(jsonArray(R"([{"type":"text","x":0,"y":0,"text":"a"}])"));
        const QUuid first = model.items().first().id;

        board.close();
        QVERIFY(!board.isOpen());
        QCOMPARE(model.count(), 1);
        board.open(u"Plan"_s);
        QVERIFY(board.isOpen());
        QTest::qWait(120);
        QVERIFY(board.windowShown());
        QCOMPARE(model.count(), 1);
        QCOMPARE(model.items().first().id, first);

        board.close();
        QTRY_VERIFY(!board.windowShown());
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(windowShown.count(), 2);

        // The close button asks the same.
        board.open({});
        QVERIFY(board.isOpen());
        model.requestClose();
        QVERIFY(!board.isOpen());
    }
};

QTEST_MAIN(TestWhiteboard)
#include "tst_whiteboard.moc"
