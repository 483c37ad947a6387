#include "account/IntegrationPinController.h"
#include "account/PinModel.h"
#include "notch/FloatingWindows.h"
#include "panel/Theme.h"
#include "platform/null/NullPlatform.h"
#include "platform/null/NullWindowSystem.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {
// provider|label|state of every pin, oldest first.
QStringList shown(const PinModel &model)
{
    QStringList out;
    for (const IntegrationPin &pin : model.pins())
        out << pin.provider + u'|' + pin.label + u'|' + IntegrationPin::stateName(pin.state);
    return out;
}
} // namespace

// The integration pins without a window: one pin per provider updated in place, removal a while after
// done or error unless the pin works again, the window's place and when it leaves.
class TestPins : public QObject
{
    Q_OBJECT
    platform::NullScreens m_screens;
    platform::NullWindowSystem m_system;
    FloatingWindows m_windows{m_system, m_screens};

    static IntegrationPinController::Timing fast() { return {80ms, 40ms}; }

private Q_SLOTS:
    // A pin updated in place keeps its id and place; once done it goes, and then the window.
    void updateInPlaceThenRemove()
    {
        IntegrationPinController pins(m_windows, fast(), false);
        PinModel &model = *pins.model();
        pins.show(u"gmail"_s, u"working"_s, u"Lese Mails …"_s);
        pins.show(u"calendar"_s, u"working"_s, u"Suche Termin …"_s);
        QVERIFY(pins.windowShown());
        const QString id = model.pins().first().id;
        pins.show(u"gmail"_s, u"done"_s, u"3 neue Mails"_s);
        QCOMPARE(shown(model), (QStringList{u"gmail|3 neue Mails|done"_s, u"calendar|Suche Termin …|working"_s}));
        QCOMPARE(model.pins().first().id, id);

        QTRY_COMPARE(shown(model), QStringList{u"calendar|Suche Termin …|working"_s});
        QTest::qWait(100);
        QVERIFY(pins.windowShown()); // a working pin is never removed here

        QSignalSpy windowShown(&pins, &IntegrationPinController::windowShownChanged);
        pins.show(u"calendar"_s, u"error"_s, u"Kein Zugriff"_s);
        QTRY_COMPARE(model.count(), 0);
        QVERIFY(pins.windowShown()); // the last row slides out first
        QTRY_VERIFY(!pins.windowShown());
        QCOMPARE(windowShown.count(), 1);

        // The next pin brings the window back.
        pins.show(u"gmail"_s, u"working"_s, QString());
        QVERIFY(pins.windowShown());
    }

    // What a call leaves after the removal time, by the states it was called with.
    void removal_data()
    {
        QTest::addColumn<QStringList>("states");
        QTest::addColumn<QStringList>("left");
        QTest::addRow("done") << QStringList{u"done"_s} << QStringList();
        QTest::addRow("error") << QStringList{u"error"_s} << QStringList();
        QTest::addRow("working") << QStringList{u"working"_s} << QStringList{u"gmail||working"_s};
        QTest::addRow("unknown state works") << QStringList{u"busy"_s} << QStringList{u"gmail||working"_s};
        QTest::addRow("capitalised state works") << QStringList{u"Done"_s} << QStringList{u"gmail||working"_s};
        QTest::addRow("done, then working again")
            << QStringList{u"done"_s, u"working"_s} << QStringList{u"gmail||working"_s};
        QTest::addRow("error, then done") << QStringList{u"error"_s, u"done"_s} << QStringList();
    }
    void removal()
    {
        QFETCH(QStringList, states);
        QFETCH(QStringList, left);
        IntegrationPinController pins(m_windows, fast(), false);
        for (const QString &state : states)
            pins.show(u"gmail"_s, state, QString());
        QCOMPARE(pins.model()->count(), 1);
        QTest::qWait(200); // past every removal and the window's leaving
        QTRY_COMPARE(pins.windowShown(), !left.isEmpty());
        QCOMPARE(shown(*pins.model()), left);
    }

    // The list model gives the newest pin first: the view stacks rows upward, so it is the bottom one.
    void newestRowFirst()
    {
        IntegrationPinController pins(m_windows, fast(), false);
        PinModel &model = *pins.model();
        pins.show(u"gmail"_s, u"working"_s, u"A"_s);
        pins.show(u"notion"_s, u"done"_s, u"B"_s);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.data(model.index(0), PinModel::ProviderRole).toString(), u"notion"_s);
        QCOMPARE(model.data(model.index(0), PinModel::MarkRole).toString(), u"✓"_s);
        QCOMPARE(model.data(model.index(1), PinModel::ProviderRole).toString(), u"gmail"_s);
        QCOMPARE(model.data(model.index(1), PinModel::MarkRole).toString(), QString());
        pins.show(u"gmail"_s, u"error"_s, u"C"_s);
        QCOMPARE(model.data(model.index(1), PinModel::LabelRole).toString(), u"C"_s);
        QCOMPARE(model.data(model.index(1), PinModel::MarkRole).toString(), u"!"_s);
        QCOMPARE(model.data(model.index(1), PinModel::MarkColorRole).value<QColor>(), Theme::red());
        QCOMPARE(model.data(model.index(0), PinModel::MarkColorRole).value<QColor>(), Theme::green());
    }

    void panelFrame_data()
    {
        QTest::addColumn<QRect>("visible");
        QTest::addColumn<QRectF>("panel");
        QTest::addRow("laptop") << QRect(0, 32, 1512, 950) << QRectF(1160, 670, 340, 300);
        QTest::addRow("bottom panel") << QRect(0, 0, 1920, 1040) << QRectF(1568, 728, 340, 300);
        QTest::addRow("second screen") << QRect(1920, 0, 1280, 1024) << QRectF(2848, 712, 340, 300);
    }
    void panelFrame()
    {
        QFETCH(QRect, visible);
        QFETCH(QRectF, panel);
        QCOMPARE(IntegrationPinController::panelFrame(
                     {u"s"_s, QRect(visible.x(), 0, visible.width(), 1080), visible, true, 1.0, std::nullopt}),
                 panel);
    }

    // The working dots: a wave from 0.3 to full, each dot 0.8 rad behind the one before.
    void workingDots()
    {
        QCOMPARE(PinStyle::dotOpacity(0, 0), 0.3);
        QCOMPARE(PinStyle::dotOpacity(std::numbers::pi / 10, 0), 1.0);
        QCOMPARE(PinStyle::dotOpacity((std::numbers::pi / 2 + 0.8) / 5, 1), 1.0);
        for (double t = 0; t < 3; t += 0.05) {
            for (int i = 0; i < 3; ++i)
                QVERIFY(PinStyle::dotOpacity(t, i) >= 0.3 && PinStyle::dotOpacity(t, i) <= 1.0);
        }
    }
};

QTEST_MAIN(TestPins)
#include "tst_pins.moc"
