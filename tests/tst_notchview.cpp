/*
 * Loads the notch QML view over a real state, settings and view model, then changes the state and
 * checks what the view's named items show for each phase, hover, notice and panel. init builds
 * fresh objects for every test, and cleanup destroys them. Items are found by object name under
 * the root object. Their text, colour and visibility are read as plain properties.
 */
#include "app/PelloSettings.h"
#include "app/PelloState.h"
#include "app/QmlModule.h"
#include "notch/NotchViewModel.h"
#include "panel/Fonts.h"
#include "panel/PanelActions.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The notch view loaded for real, read through its items.
class TestNotchView : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Rebuilt in init and released in cleanup, so no state carries over from one test to the next
    // through these objects.
    std::unique_ptr<PelloSettings> m_settings;
    std::unique_ptr<PelloState> m_state;
    std::unique_ptr<NotchViewModel> m_model;
    std::unique_ptr<QQuickView> m_view;
    PanelActions m_actions;

    // Searches the whole item tree under the root for the given object name, and warns and returns
    // null when nothing matches.
    QQuickItem *item(const char *name) const
    {
        auto *found = m_view->rootObject()->findChild<QQuickItem *>(QString::fromLatin1(name));
        if (!found)
            qWarning() << "no item" << name;
        return found;
    }
    QString text(const char *name) const { return item(name)->property("text").toString(); }
    QColor color(const char *name) const { return item(name)->property("color").value<QColor>(); }
    bool shows(const char *name) const { return item(name)->isVisible(); }

private Q_SLOTS:
    void initTestCase() { Fonts::registerFonts(); }

    void init()
    {
        // The settings are backed by an INI file in the temporary folder, which lives as long as
        // the test object.
        m_settings = std::make_unique<PelloSettings>(
            nullptr, std::make_unique<QSettings>(m_dir.filePath(u"s.ini"_s), QSettings::IniFormat));
        m_state = std::make_unique<PelloState>();
        // The model reads the state and settings by reference and gets a 200 × 32 notch and the
        // actions object, which the test owns.
        m_model = std::make_unique<NotchViewModel>(*m_state, *m_settings, NotchLayout({200, 32}), &m_actions);
        m_view = std::make_unique<QQuickView>();
        QmlModule::install(*m_view->engine());
        m_view->resize(980, 652);
        // Set before setSource so the model is already there when the QML component is created.
        m_view->setInitialProperties({{u"model"_s, QVariant::fromValue(m_model.get())}});
        m_view->setSource(QUrl(u"qrc:/qt/qml/Pello/notch/qml/NotchView.qml"_s));
        // On failure, the QML errors become the message.
        QVERIFY2(m_view->status() == QQuickView::Ready, qPrintable(QDebug::toString(m_view->errors())));
    }
    void cleanup()
    {
        // The view goes first, while the model, state and settings it reads still exist.
        m_view.reset();
        m_model.reset();
        m_state.reset();
        m_settings.reset();
    }

    void listeningTexts()
    {
        m_state->setPhase(PelloPhase::Kind::Listening);
        m_state->setHovering(true);
        QCOMPARE(m_model->form(), NotchLayout::Form::Open);
        QCOMPARE(text("statusLabel"), u"HÖRT ZU"_s);
        QCOMPARE(text("detailText"), u"Verbinde …"_s);
        // While only connecting, the detail is faint at 0.45 alpha; once a transcript arrives, it
        // is 0.95.
        QVERIFY(qAbs(color("detailText").alphaF() - 0.45) < 0.01);
        // Lays out the column before positions are compared, so the y values are settled.
        item("phaseDetails")->ensurePolished();
        QVERIFY(item("statusLabel")->y() < item("detailText")->y()); // the label over the detail

        m_state->setMicLive(true);
        QCOMPARE(text("detailText"), u"Ich höre zu …"_s);
        m_state->setTranscript(u"Wo ist die Rechnung?"_s);
        QCOMPARE(text("detailText"), u"Wo ist die Rechnung?"_s);
        QVERIFY(qAbs(color("detailText").alphaF() - 0.95) < 0.01);
    }

    void failureInLightRed()
    {
        m_state->setPhase(PelloPhase::failed(u"Keine Verbindung."_s));
        m_state->setHovering(true);
        QCOMPARE(text("statusLabel"), u"FEHLER"_s);
        QCOMPARE(color("statusLabel"), QColor(255, 138, 138));
        QCOMPARE(text("detailText"), u"Keine Verbindung."_s);
        QCOMPARE(color("detailText"), QColor(255, 138, 138));
    }

    void speakingWithoutTranscript()
    {
        m_settings->setShowTranscript(false);
        m_state->setPhase(PelloPhase::Kind::Speaking);
        m_state->setReply(u"Klick oben links auf „Neu“."_s);
        m_state->setHovering(true);
        QCOMPARE(text("statusLabel"), u"ANTWORTET"_s);
        QCOMPARE(text("detailText"), u"Pello spricht …"_s);
        m_settings->setShowTranscript(true);
        QCOMPARE(text("detailText"), u"Klick oben links auf „Neu“."_s);
    }

    // Hovering with no phase set gives the hint form, with key caps instead of a status and
    // detail.
    void idleHintShowsKeys()
    {
        m_state->setHovering(true);
        QCOMPARE(m_model->form(), NotchLayout::Form::Hint);
        // The content fades in after the shape has grown.
        QTRY_VERIFY(shows("keyHint"));
        QVERIFY(!shows("statusLabel"));
        QVERIFY(!shows("detailText"));

        // Control and Alt as a German keyboard labels them, each word inside its cap, the row inside the card.
        QQuickItem *row = item("keyHint");
        row->ensurePolished();
        QStringList labels;
        for (QQuickItem *cap : row->childItems()) {
            // Only children with a label property are caps; other children of the row are skipped.
            if (!cap->property("label").isValid())
                continue;
            labels.append(cap->property("label").toString());
            // The cap's last child is taken as its word, and it must stay 6 pixels clear of both
            // of the cap's sides.
            const auto *word = cap->childItems().constLast();
            QVERIFY2(word->x() >= 6 && word->x() + word->width() <= cap->width() - 6, qPrintable(labels.last()));
        }
        QCOMPARE(labels, (QStringList{u"Strg"_s, u"Alt"_s, u"Strg"_s}));
        QVERIFY2(row->width() <= item("phaseDetails")->width(),
                 qPrintable(u"%1 > %2"_s.arg(row->width()).arg(item("phaseDetails")->width())));
    }

    void noticeReplacesDetails()
    {
        m_state->setNotice(PelloNotice{u"Erinnerung"_s, u"Termin in 15 Minuten"_s});
        QCOMPARE(m_model->form(), NotchLayout::Form::Open);
        QTRY_VERIFY(shows("notice"));
        QVERIFY(!shows("phaseDetails"));
        QCOMPARE(text("noticeTitle"), u"ERINNERUNG"_s);
    }

    void closedShowsNoLogo()
    {
        // With nothing set on the fresh state, the form is Closed.
        QCOMPARE(m_model->form(), NotchLayout::Form::Closed);
        QVERIFY(!shows("logo"));
        QVERIFY(!shows("content"));
    }

    // Acting shows the thinking logo and its own label and detail, checked on the model without
    // the view.
    void actingCountsAsThinking()
    {
        m_state->setActing(true);
        QCOMPARE(m_model->logoPhase(), u"thinking"_s);
        QCOMPARE(m_model->statusLabel(), u"ARBEITET"_s);
        QCOMPARE(m_model->detailText(), u"Ich bin dran …"_s);
    }

    void buttonsChangeThePanel()
    {
        m_model->openSettings();
        QCOMPARE(m_state->panelName(), u"settings"_s);
        QCOMPARE(m_model->form(), NotchLayout::Form::Panel);
        // Closing the panel leaves the state with no panel.
        m_model->closePanel();
        QVERIFY(!m_state->panel());
    }
};

QTEST_MAIN(TestNotchView)
#include "tst_notchview.moc"
