#include "tools/DesignSnapshots.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// The notch of the snapshots is 190 × 32 in a 980-wide window; each form is centred at x = 490.
constexpr int centre = 490;
constexpr int notchHeight = 32;

bool black(QRgb pixel)
{
    return qRed(pixel) <= 3 && qGreen(pixel) <= 3 && qBlue(pixel) <= 3;
}

// The width between the shape's straight sides in `row`, found from the outside in, so whatever is drawn
// inside the shape does not matter.
int sideToSide(const QImage &image, int row)
{
    int left = 0;
    while (left < image.width() && !black(image.pixel(left, row)))
        ++left;
    int right = image.width() - 1;
    while (right > left && !black(image.pixel(right, row)))
        --right;
    return right - left + 1;
}

// The shape's height at the centre, from the bottom up.
int height(const QImage &image)
{
    int bottom = image.height() - 1;
    while (bottom >= 0 && !black(image.pixel(centre, bottom)))
        --bottom;
    return bottom + 1;
}

// What the pixels of a region hold: the two blues of the status label and the notice title, and near-white text.
struct Inks
{
    int blue = 0; // theme blue (0, 104, 255): status labels
    int blueSoft = 0; // (61, 139, 255): notice titles
    int white = 0; // near-white text
    int any = 0; // anything but black
};

Inks inks(const QImage &image, const QRect &region)
{
    Inks found;
    for (int y = region.top(); y <= region.bottom(); ++y) {
        for (int x = region.left(); x <= region.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            const int r = qRed(p), g = qGreen(p), b = qBlue(p);
            if (!black(p))
                ++found.any;
            if (std::min({r, g, b}) > 215)
                ++found.white;
            // Text is antialiased per subpixel, which tints its edges: only fully covered pixels count.
            if (b < 235)
                continue;
            if (r <= 10 && g >= 90 && g <= 115)
                ++found.blue;
            else if (r >= 50 && r <= 72 && g >= 125 && g <= 152)
                ++found.blueSoft;
        }
    }
    return found;
}
} // namespace

// The design snapshots of the notch, checked for what tells each state apart: the form's size, the logo
// in the top row, and what the card below it holds. PELLO_SNAPSHOTS keeps the images in that folder.
class TestNotchSnapshots : public QObject
{
    Q_OBJECT
    QTemporaryDir m_temporary;
    QString m_folder;

    QImage load(const QString &name) const { return QImage(QDir(m_folder).filePath(name + u".png"_s)); }

private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != u"xcb")
            QSKIP("renders on the test desktop");
        m_folder =
            qEnvironmentVariableIsSet("PELLO_SNAPSHOTS") ? qEnvironmentVariable("PELLO_SNAPSHOTS") : m_temporary.path();
        QVERIFY(DesignSnapshots::render(m_folder));
    }

    void eachState_data()
    {
        QTest::addColumn<QSize>("form");
        QTest::addColumn<int>("topRadius");
        QTest::addColumn<int>("bottomRadius");
        QTest::addColumn<bool>("logo");
        QTest::addColumn<QString>("card"); // "" none, "hint" key caps, "status", "quiet status", "notice"

        QTest::newRow("01-closed") << QSize(190, 32) << 6 << 10 << false << QString();
        QTest::newRow("02-hint") << QSize(410, 74) << 14 << 24 << true << u"hint"_s;
        QTest::newRow("03-listening-ears") << QSize(282, 32) << 7 << 12 << true << QString();
        QTest::newRow("04-thinking-ears") << QSize(282, 32) << 7 << 12 << true << QString();
        QTest::newRow("05-speaking-hover") << QSize(490, 108) << 14 << 24 << true << u"status"_s;
        QTest::newRow("06-acting-hover") << QSize(490, 108) << 14 << 24 << true << u"quiet status"_s;
        QTest::newRow("07-notice") << QSize(490, 108) << 14 << 24 << true << u"notice"_s;
    }

    void eachState()
    {
        QFETCH(QSize, form);
        QFETCH(int, topRadius);
        QFETCH(int, bottomRadius);
        QFETCH(bool, logo);
        QFETCH(QString, card);
        const QImage image = load(QString::fromLatin1(QTest::currentDataTag())).convertToFormat(QImage::Format_RGB32);
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(), QSize(980, 652));

        // The form: between the flared top and the rounded bottom the sides run straight, the top radius in.
        const int row = (topRadius + form.height() - bottomRadius) / 2;
        QVERIFY2(qAbs(sideToSide(image, row) - (form.width() - 2 * topRadius)) <= 1,
                 qPrintable(u"width %1 at row %2"_s.arg(sideToSide(image, row)).arg(row)));
        QVERIFY2(qAbs(height(image) - form.height()) <= 1, qPrintable(u"height %1"_s.arg(height(image))));
        // Just beside the shape the desktop shows.
        QVERIFY(!black(image.pixel(centre - form.width() / 2 + topRadius - 3, row)));

        // The logo sits at the left of the top row in every form but the closed one.
        const int left = centre - form.width() / 2 + topRadius;
        const Inks topRow = inks(image, QRect(left + 4, 0, 40, notchHeight));
        QCOMPARE(topRow.blue > 20, logo);

        // The card below the top row: the key hint, a status over its text, or a notice.
        const QRect content(left + 14, notchHeight + 6, form.width() - 2 * topRadius - 28,
                            std::max(0, form.height() - notchHeight - 18));
        const Inks inside = content.isEmpty() ? Inks{} : inks(image, content);
        if (card.isEmpty()) {
            QCOMPARE(content.height(), 0);
        } else if (card == u"hint") {
            QVERIFY(inside.any > 200);
            QCOMPARE(inside.blue + inside.blueSoft, 0);
        } else if (card == u"status" || card == u"quiet status") {
            QVERIFY2(inside.blue > 5, "the status label in blue");
            QCOMPARE(inside.blueSoft, 0);
            // The reply is near-white; "Ich bin dran …" is secondary grey.
            QCOMPARE(inside.white > 30, card == u"status");
        } else {
            QVERIFY2(inside.blueSoft > 5, "the notice title in the soft blue");
            QCOMPARE(inside.blue, 0);
            QVERIFY(inside.white > 30);
        }
    }

    // The chat panel: the panel form, the invitation's large title before the first question, and the
    // conversation's "PELLO" labels in the soft blue once there is one.
    void chatPanel_data()
    {
        QTest::addColumn<bool>("conversation");
        QTest::newRow("10-chat-empty") << false;
        QTest::newRow("11-chat") << true;
    }
    void chatPanel()
    {
        QFETCH(bool, conversation);
        const QImage image = load(QString::fromLatin1(QTest::currentDataTag())).convertToFormat(QImage::Format_RGB32);
        QVERIFY(!image.isNull());
        const int topRadius = 16, bottomRadius = 30;
        const QSize form(860, notchHeight + 560);
        const int row = (topRadius + form.height() - bottomRadius) / 2;
        QVERIFY2(qAbs(sideToSide(image, row) - (form.width() - 2 * topRadius)) <= 1,
                 qPrintable(u"width %1"_s.arg(sideToSide(image, row))));
        QVERIFY2(qAbs(height(image) - form.height()) <= 1, qPrintable(u"height %1"_s.arg(height(image))));

        // The content between the top row and the composer.
        const QRect messages(centre - 400, notchHeight + 14, 800, 440);
        const Inks inside = inks(image, messages);
        QCOMPARE(inside.blueSoft > 5, conversation);
        QVERIFY2(inside.white > 200, "text in the primary white: the title or the answers");
    }

    // No two states render alike, the two ears included (the logo breathes while listening and blinks while
    // thinking).
    void statesDiffer()
    {
        const QStringList names = {u"01-closed"_s,        u"02-hint"_s,           u"03-listening-ears"_s,
                                   u"04-thinking-ears"_s, u"05-speaking-hover"_s, u"06-acting-hover"_s,
                                   u"07-notice"_s};
        QList<QImage> images;
        for (const QString &name : names)
            images.append(load(name));
        for (qsizetype i = 0; i < images.size(); ++i)
            for (qsizetype j = i + 1; j < images.size(); ++j)
                QVERIFY2(images[i] != images[j], qPrintable(names[i] + u" = "_s + names[j]));
    }

    // Each settings snapshot shows its own page: the blue bar beside that page's row of the navigation; the
    // signed-out account page holds the sign-in form with its white Google button.
    void settingsPages_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("signInForm");
        const QStringList pages = {u"account"_s, u"voice"_s,       u"talking"_s, u"interface"_s, u"integrations"_s,
                                   u"tasks"_s,   u"permissions"_s, u"privacy"_s, u"about"_s};
        for (int i = 0; i < pages.size(); ++i)
            QTest::newRow(qPrintable(u"2%1-settings-%2"_s.arg(i).arg(pages[i]))) << i << false;
        QTest::newRow("29-settings-account-signed-out") << 0 << true;
    }
    void settingsPages()
    {
        QFETCH(int, row);
        QFETCH(bool, signInForm);
        const QImage image = load(QString::fromLatin1(QTest::currentDataTag())).convertToFormat(QImage::Format_RGB32);
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(), QSize(816, 530));
        // The bar: 2 × 16 in theme blue at the left edge, centred on the row (8 down, rows 31 high, 1 apart).
        QList<int> bar;
        for (int y = 0; y < image.height(); ++y)
            if (inks(image, QRect(0, y, 2, 1)).blue == 2)
                bar.append(y);
        QCOMPARE(bar.size(), 16);
        // Its top at a half point lands on a whole pixel.
        QVERIFY(qAbs((bar.first() + bar.last() + 1) / 2.0 - (8 + row * 32 + 15.5)) <= 0.5);
        // A white area of the Google button's size (about 380 × 36) only on the form.
        QCOMPARE(inks(image, QRect(170, 0, 646, 530)).white > 8000, signInForm);
    }
};

QTEST_MAIN(TestNotchSnapshots)
#include "tst_notchsnapshots.moc"
