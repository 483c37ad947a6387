#include "tools/DesignSnapshots.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The design snapshots of the notch render into image files. PELLO_SNAPSHOTS keeps them in that folder.
class TestNotchSnapshots : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void rendersEveryNotchSnapshot()
    {
        if (QGuiApplication::platformName() != u"xcb")
            QSKIP("renders on the test desktop");
        QTemporaryDir temporary;
        const QString folder = qEnvironmentVariableIsSet("PELLO_SNAPSHOTS") ? qEnvironmentVariable("PELLO_SNAPSHOTS")
                                                                             : temporary.path();
        QVERIFY(DesignSnapshots::render(folder));
        const QStringList names = {u"01-closed"_s, u"02-hint"_s, u"03-listening-ears"_s, u"04-thinking-ears"_s,
                                   u"05-speaking-hover"_s, u"06-acting-hover"_s, u"07-notice"_s};
        QImage closed;
        for (const QString &name : names) {
            const QImage image(QDir(folder).filePath(name + u".png"_s));
            QVERIFY2(!image.isNull(), qPrintable(name));
            QCOMPARE(image.size(), QSize(980, 652));
            // The notch is black at the top centre in every state.
            QCOMPARE(image.pixelColor(490, 2), QColor(Qt::black));
            if (name == u"01-closed")
                closed = image;
        }
        // Closed, the shape is exactly the 190-wide notch: just beside it the desktop shows.
        QVERIFY(closed.pixelColor(490 - 95 - 3, 20) != QColor(Qt::black));
    }
};

QTEST_MAIN(TestNotchSnapshots)
#include "tst_notchsnapshots.moc"
