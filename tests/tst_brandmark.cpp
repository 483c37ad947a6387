/*
 * Tests that a BrandMark picks its kind and letter from a provider name and paints that kind into
 * a QPainter at the size it is given. The cases set the kind, then the size, then paint into an
 * image that starts fully transparent. They then check the colour of single pixels sampled at
 * fixed fractions of the side, and count pixels of blue ink on the calendar. So a change to a
 * shape's geometry or colour shows up as a failing row named after that part.
 */
#include "account/BrandMark.h"
#include "panel/Fonts.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

using namespace Qt::StringLiterals;

// The service marks drawn into an image: the brand colours sit where the shapes put them.
class TestBrandMark : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before every case, because the painted marks include text such as the calendar's
    // date.
    void initTestCase() { Fonts::registerFonts(); }

    void providerChoosesMark_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<BrandMark::Kind>("kind");
        QTest::addColumn<QString>("letter");
        QTest::newRow("gmail") << u"gmail"_s << BrandMark::Kind::Gmail << u"G"_s;
        QTest::newRow("calendar") << u"calendar"_s << BrandMark::Kind::Calendar << u"C"_s;
        // The letter comes from the provider's first character, not from the kind:
        // "google_calendar" draws the Calendar mark yet gives "G", while "calendar" gives "C".
        QTest::newRow("google_calendar") << u"google_calendar"_s << BrandMark::Kind::Calendar << u"G"_s;
        QTest::newRow("google") << u"google"_s << BrandMark::Kind::Google << u"G"_s;
        // Exact match only: a capitalised name is an unknown provider.
        QTest::newRow("Gmail") << u"Gmail"_s << BrandMark::Kind::None << u"G"_s;
        QTest::newRow("notion") << u"notion"_s << BrandMark::Kind::None << u"N"_s;
        // Upper-casing also covers non-ASCII characters: "ödland" gives "Ö".
        QTest::newRow("umlaut") << u"ödland"_s << BrandMark::Kind::None << u"Ö"_s;
        // An empty provider gives no mark and an empty letter, not a placeholder.
        QTest::newRow("empty") << QString() << BrandMark::Kind::None << QString();
    }
    void providerChoosesMark()
    {
        QFETCH(QString, provider);
        QFETCH(BrandMark::Kind, kind);
        QFETCH(QString, letter);
        // A fresh mark for each row, so an earlier provider cannot leak into the result.
        BrandMark mark;
        mark.setProvider(provider);
        QCOMPARE(mark.kind(), kind);
        QCOMPARE(mark.letter(), letter);
    }

    void coloursWhereTheShapesAre_data()
    {
        QTest::addColumn<BrandMark::Kind>("kind");
        QTest::addColumn<QPointF>("at"); // fractions of the side
        QTest::addColumn<QColor>("colour");
        const QColor blue(66, 133, 244), green(52, 168, 83), yellow(251, 188, 4), red(234, 67, 53),
            darkRed(197, 34, 31);
        QTest::newRow("gmail left leg") << BrandMark::Kind::Gmail << QPointF(0.1, 0.8) << blue;
        QTest::newRow("gmail right leg") << BrandMark::Kind::Gmail << QPointF(0.9, 0.8) << green;
        QTest::newRow("gmail band") << BrandMark::Kind::Gmail << QPointF(0.5, 0.62) << red;
        QTest::newRow("gmail right flap") << BrandMark::Kind::Gmail << QPointF(0.95, 0.3) << yellow;
        QTest::newRow("gmail left flap") << BrandMark::Kind::Gmail << QPointF(0.05, 0.3) << darkRed;
        // The image starts transparent, so an expected transparent point means the shape must
        // leave that spot unpainted.
        QTest::newRow("gmail open top") << BrandMark::Kind::Gmail << QPointF(0.5, 0.2) << QColor(Qt::transparent);
        // Clockwise from the rightmost point: blue bottom right, green bottom left, yellow left, red top.
        QTest::newRow("google bottom right") << BrandMark::Kind::Google << QPointF(0.8, 0.8) << blue;
        QTest::newRow("google bottom left") << BrandMark::Kind::Google << QPointF(0.2, 0.8) << green;
        QTest::newRow("google upper left") << BrandMark::Kind::Google << QPointF(0.1, 0.4) << yellow;
        QTest::newRow("google top") << BrandMark::Kind::Google << QPointF(0.5, 0.1) << red;
        QTest::newRow("google bar") << BrandMark::Kind::Google << QPointF(0.7, 0.5) << blue;
        QTest::newRow("google open right top")
            << BrandMark::Kind::Google << QPointF(0.85, 0.3) << QColor(Qt::transparent);
        QTest::newRow("calendar band") << BrandMark::Kind::Calendar << QPointF(0.5, 0.17) << blue;
        QTest::newRow("calendar sheet") << BrandMark::Kind::Calendar << QPointF(0.2, 0.5) << QColor(Qt::white);
    }
    void coloursWhereTheShapesAre()
    {
        QFETCH(BrandMark::Kind, kind);
        QFETCH(QPointF, at);
        QFETCH(QColor, colour);
        // Fractions are scaled and truncated: at 200 pixels, (0.5, 0.62) samples pixel (100, 124).
        constexpr int side = 200;
        BrandMark mark;
        mark.setKind(kind);
        mark.setSize(QSizeF(side, side));
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            // The painter lives in its own scope, so painting ends before the image is saved or
            // read.
            QPainter painter(&image);
            mark.paint(&painter);
        }
        // Setting this variable dumps each drawn mark to a file named by the kind's number, for
        // looking at the shapes by eye.
        if (qEnvironmentVariableIsSet("PELLO_TEST_OUT"))
            image.save(qEnvironmentVariable("PELLO_TEST_OUT") + u"/mark-%1.png"_s.arg(int(kind)));
        const QColor found = image.pixelColor(int(at.x() * side), int(at.y() * side));
        // Transparent expectations are compared by alpha alone, because a fully transparent pixel
        // carries no meaningful colour.
        if (colour.alpha() == 0)
            QCOMPARE(found.alpha(), 0);
        else
            QCOMPARE(found.rgb(), colour.rgb());
    }

    void calendarShowsItsDate()
    {
        BrandMark mark;
        mark.setKind(BrandMark::Kind::Calendar);
        mark.setSize(QSizeF(200, 200));
        QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            mark.paint(&painter);
        }
        // The "31" sits below the centre: blue ink among the white sheet there.
        int blueInk = 0;
        // The window spans x 50 to 149 and y 90 to 149, below the centre at 100. The white sheet
        // fails the red-below-120 test, while the blue (66, 133, 244) passes, so only the digits
        // are counted.
        for (int y = 90; y < 150; ++y)
            for (int x = 50; x < 150; ++x)
                blueInk += image.pixelColor(x, y).blue() > 200 && image.pixelColor(x, y).red() < 120;
        // More than 300 such pixels are needed; the message shows the count found.
        QVERIFY2(blueInk > 300, qPrintable(QString::number(blueInk)));
    }
};

// Painting text needs a GUI application, hence QTEST_MAIN rather than the GUI-less variant.
QTEST_MAIN(TestBrandMark)
#include "tst_brandmark.moc"
