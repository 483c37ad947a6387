#include "app/QmlModule.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

using namespace Qt::StringLiterals;

// The shared panel controls rendered for real and read back by their pixels.
class TestPanelView : public QObject
{
    Q_OBJECT

    // `control` (QML) alone on a plain background, read back from the screen.
    static QImage render(const QString &control, QColor background, QSize size)
    {
        QQuickView view;
        QmlModule::install(*view.engine());
        view.setColor(background);
        view.resize(size);
        QQmlComponent component(view.engine());
        component.setData(u"import QtQuick\nimport Pello\n"_s.append(control).toUtf8(), QUrl());
        auto *item = qobject_cast<QQuickItem *>(component.create());
        if (!item) {
            qWarning() << component.errors();
            return {};
        }
        item->setParentItem(view.contentItem());
        item->setParent(view.contentItem());
        view.show();
        if (!QTest::qWaitForWindowExposed(&view))
            return {};
        QTest::qWait(50);
        return view.grabWindow().convertToFormat(QImage::Format_RGB32);
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != u"xcb")
            QSKIP("renders on the test desktop");
    }

    // The glyph is designed in 10 × 10 and stroked 1.4 wide with round caps: the strokes reach beyond the
    // square by half their width, and none of that may be cut off.
    void glyphStrokesWhole_data()
    {
        QTest::addColumn<QString>("glyph");
        QTest::addColumn<bool>("tall"); // strokes reach the square's top and bottom edges too
        QTest::newRow("close") << u"close"_s << true;
        QTest::newRow("settings") << u"settings"_s << false;
        QTest::newRow("chat") << u"chat"_s << true;
    }
    void glyphStrokesWhole()
    {
        QFETCH(QString, glyph);
        QFETCH(bool, tall);
        const QImage image =
            render(u"NotchIconButton { x: 10; y: 10; glyph: \"%1\" }"_s.arg(glyph), Qt::black, QSize(44, 44));
        QVERIFY(!image.isNull());
        // The circle is white at 6 %; the strokes at 60 %, fading out over the caps' antialiased edge.
        QRect ink;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGreen(image.pixel(x, y)) > 30)
                    ink |= QRect(x, y, 1, 1);
        QVERIFY2(ink.width() >= 11, qPrintable(u"ink %1 wide"_s.arg(ink.width())));
        if (tall)
            QVERIFY2(ink.height() >= 11, qPrintable(u"ink %1 high"_s.arg(ink.height())));
        // Centred on the button.
        QVERIFY(qAbs(ink.center().x() + 0.5 - 22) <= 1 && qAbs(ink.center().y() + 0.5 - 22) <= 1);
    }

    // The knobs cast a shadow downwards: just under the knob it is darker than just above it.
    void knobShadows_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<int>("centreX");
        QTest::addColumn<int>("above"); // the pixel rows just outside the knob
        QTest::addColumn<int>("below");
        QTest::addColumn<int>("darker"); // at least, in grey levels summed over the knob's middle columns
        // On: the 14-point knob (y 2.5 to 16.5) at the trailing end, over the blue capsule; a faint shadow.
        QTest::newRow("switch") << u"Switch { isOn: true }"_s << QColor(40, 40, 40) << 22 << 1 << 17 << 18;
        // The 12-point knob (y 4 to 16) in the middle of a 160-wide track; a darker one.
        QTest::newRow("slider") << u"ThinSlider { width: 160; value: 0.5 }"_s << QColor(190, 190, 190) << 80 << 3 << 16
                                << 9 * 20;
    }
    void knobShadows()
    {
        QFETCH(QString, control);
        QFETCH(QColor, background);
        QFETCH(int, centreX);
        QFETCH(int, above);
        QFETCH(int, below);
        QFETCH(int, darker);
        const QImage image = render(control, background, QSize(200, 40));
        QVERIFY(!image.isNull());
        QCOMPARE(QColor(image.pixel(centreX, (above + below) / 2)), QColor(Qt::white)); // the knob is there
        int difference = 0;
        for (int x = centreX - 4; x <= centreX + 4; ++x)
            difference += qGray(image.pixel(x, above)) - qGray(image.pixel(x, below));
        QVERIFY2(difference >= darker, qPrintable(u"%1 grey levels darker below"_s.arg(difference)));
    }
};

QTEST_MAIN(TestPanelView)
#include "tst_panelview.moc"
