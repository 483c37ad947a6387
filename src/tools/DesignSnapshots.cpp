/*
 * Renders the app's views offscreen into PNG files. Each scene builds its own state and models,
 * loads one QML file into a QQuickView sized to the sample notch or the sample screen, grabs the
 * window and returns the image. render registers fonts, creates the folder and a settings store in
 * a temporary directory, then writes the notch states, the chat, the settings pages, the overlay,
 * the whiteboard, the pins and finally the onboarding steps. A scene that fails logs a warning and
 * clears the result, but the remaining scenes still run. The models are declared before their
 * view, so C++ destroys the view first.
 */
#include "DesignSnapshots.h"

#include "account/AccountClient.h"
#include "account/IntegrationPinController.h"
#include "account/PinModel.h"
#include "account/TokenStore.h"
#include "account/WebAuthSession.h"
#include "app/PelloSettings.h"
#include "app/PelloState.h"
#include "app/QmlModule.h"
#include "base/Logging.h"
#include "guidance/OverlayModel.h"
#include "guidance/WhiteboardController.h"
#include "guidance/WhiteboardItem.h"
#include "guidance/WhiteboardModel.h"
#include "notch/NotchGeometry.h"
#include "notch/NotchViewModel.h"
#include "panel/Fonts.h"
#include "panel/PanelActions.h"
#include "panel/PanelModel.h"
#include "panel/Theme.h"
#include "tools/OnboardingSnapshots.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSettings>
#include <QTemporaryDir>

#include <cmath>
#include <functional>

using namespace Qt::StringLiterals;

namespace {
// One notch scene: `name` becomes the PNG file name without extension, and `configure` adjusts a
// freshly constructed PelloState before any model reads it.
struct Snapshot
{
    QString name;
    // An empty lambda keeps the constructed defaults, as "01-closed" and "10-chat-empty" do.
    std::function<void(PelloState &)> configure;
};

// A notch under a 32-point menu bar, as on a laptop with a camera housing.
constexpr QSizeF sampleNotch{190, 32};

// Returns a null image when the QML scene does not load, and the caller counts that as an
// unwritten file.
QImage renderOne(PelloSettings &settings, const Snapshot &snapshot)
{
    PelloState state;
    // Runs before the view model is built, so the model starts from the configured state.
    snapshot.configure(state);
    PanelActions actions;
    // The actions are passed by address, so `actions` must outlive `model`; both are locals of
    // this call, declared before the view.
    NotchViewModel model(state, settings, NotchLayout(sampleNotch), &actions);

    QQuickView view;
    // The module is installed on this view's own engine before setSource, because setSource loads
    // the scene at once.
    QmlModule::install(*view.engine());
    view.setColor(Qt::black);
    // The root item follows the window, so the resize on the next line sets the scene's size.
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(NotchGeometry::windowSize(sampleNotch).toSize());
    // Initial properties must be in place before setSource, because the scene reads `model` while
    // it is created.
    view.setInitialProperties({{u"model"_s, QVariant::fromValue(&model)}});
    view.setSource(QUrl(u"qrc:/qt/qml/Pello/tools/DesignSnapshots.qml"_s));
    // Without this check grabWindow would capture an empty black window and the failure would go
    // unnoticed.
    if (view.status() != QQuickView::Ready) {
        qCWarning(lcApp) << "snapshot scene did not load:" << view.errors();
        return {};
    }
    // Not shown: grabWindow renders the scene offscreen.
    return view.grabWindow();
}

// The notch opened into its chat panel, with a panel model that has no backend client.
QImage renderChat(PelloSettings &settings, const std::function<void(PelloState &)> &configure)
{
    // The panel is set to Chat before `configure`, so a configure step only adds content, such as
    // the history, on top of the open chat.
    PelloState state;
    state.setPanel(PelloPanel::Chat);
    configure(state);
    PanelActions actions;
    // With nullptr as the backend client, the panel shows only what the state holds and sends
    // nothing anywhere.
    PanelModel panel(state, settings, nullptr, actions);
    NotchViewModel model(state, settings, NotchLayout(sampleNotch), &actions);

    QQuickView view;
    QmlModule::install(*view.engine());
    view.setColor(Qt::black);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(NotchGeometry::windowSize(sampleNotch).toSize());
    // The scene receives both objects: `model` for the notch and `panel` for the chat inside it.
    view.setInitialProperties({{u"model"_s, QVariant::fromValue(&model)}, {u"panel"_s, QVariant::fromValue(&panel)}});
    view.setSource(QUrl(u"qrc:/qt/qml/Pello/tools/DesignSnapshots.qml"_s));
    if (view.status() != QQuickView::Ready) {
        qCWarning(lcApp) << "chat snapshot scene did not load:" << view.errors();
        return {};
    }
    return view.grabWindow();
}

// "10-chat-empty" and "11-chat": the chat before the first question and with a short conversation.
bool renderChatSnapshots(PelloSettings &settings, const QString &folder)
{
    // Times fall on one fixed calendar day and are converted to UTC, so the rendered timestamps
    // are the same on every run; at(14, 5) gives 14:05 local time on that day, expressed in UTC.
    const auto at = [](int hour, int minute) { return QDateTime(QDate(2025, 3, 4), QTime(hour, minute)).toUTC(); };
    const QList<Snapshot> snapshots = {
        {u"10-chat-empty"_s, [](PelloState &) {}},
        {u"11-chat"_s,
         [at](PelloState &s) {
             ChatTurn first;
             first.question = u"Wie lege ich hier eine neue Rechnung an?"_s;
             first.answer = u"Klick oben links auf „Neu“ und wähle dann „Rechnung“. Ich zeige dir, wo."_s;
             // Only the first turn is marked as spoken, so one snapshot shows both kinds of turn.
             first.spoken = true;
             first.date = at(14, 2);
             ChatTurn second;
             second.question = u"Und wo trage ich die Steuernummer ein?"_s;
             second.answer =
                 u"Unter Einstellungen → Firma, ganz unten im Feld „Steuernummer“. Ich habe es dir eingekreist."_s;
             second.date = at(14, 5);
             // The turns are listed oldest first, 14:02 before 14:05.
             s.setHistory({first, second});
         }},
    };
    bool ok = true;
    for (const Snapshot &snapshot : snapshots) {
        const QImage image = renderChat(settings, snapshot.configure);
        // isNull is tested first, so a scene that failed to load is reported without an attempt to
        // save an empty image.
        if (image.isNull() || !image.save(QDir(folder).filePath(snapshot.name + u".png"_s), "PNG")) {
            qCWarning(lcApp) << "snapshot" << snapshot.name << "could not be written";
            ok = false;
        }
    }
    return ok;
}

// The overlay over the sample desktop of a 1512 × 982 screen: the agent's cursor with its label, its
// marks around the sample window, a click ripple and the user's ink.
QImage renderOverlay(PelloSettings &settings)
{
    OverlayModel overlay;
    QList<QPointF> ink;
    // 41 ink points: x runs from 700 to 1060 in steps of 9, and y = 640 + 36·sin(i/6) + 1.5·i, a
    // wave that drifts down; i = 0 gives (700, 640), i = 40 gives about (1060, 713.5).
    for (int i = 0; i <= 40; ++i)
        ink.append({700 + 9.0 * i, 640 + 36 * std::sin(i / 6.0) + i * 1.5});
    // The braces wrap the points as a single stroke.
    overlay.setInk({ink});
    overlay.addShape(OverlayShape::circle(QRectF(84, 184, 330, 38), u"Hier speichern"_s));
    overlay.addShape(OverlayShape::arrow({760, 420}, {560, 300}, u"Dann hier"_s));
    overlay.addShape(OverlayShape::highlight(QRectF(94, 330, 420, 80)));
    // The ripple sits at the cursor's point, (1100, 260), so the click shows where the cursor
    // stands.
    overlay.addRipple(OverlayRipple{QUuid::createUuid(), QPointF(1100, 260)});
    overlay.setCursor({1100, 260}, true);
    overlay.setCursorVisible(true);
    overlay.setCursorLabel(u"Auf „Neu“ klicken"_s);

    QQuickView view;
    QmlModule::install(*view.engine());
    view.setColor(Qt::black);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    // Matches the sample screen's 1512 × 982 frame, so the overlay's coordinates land on the
    // sample desktop.
    view.resize(1512, 982);
    view.setInitialProperties(
        {{u"overlay"_s, QVariant::fromValue(&overlay)}, {u"settings"_s, QVariant::fromValue(&settings)}});
    view.setSource(QUrl(u"qrc:/qt/qml/Pello/tools/DesignSnapshots.qml"_s));
    if (view.status() != QQuickView::Ready) {
        qCWarning(lcApp) << "overlay snapshot scene did not load:" << view.errors();
        return {};
    }
    return view.grabWindow();
}

// The sample desktop's screen: 1512 × 982 under a 32-point menu bar.
const platform::ScreenInfo sampleScreen{u"sample"_s, QRect(0, 0, 1512, 982), QRect(0, 32, 1512, 950), true, 1.0,
                                        std::nullopt};

// Renders the sample desktop with the view that `properties` give a model.
QImage renderDesktop(PelloSettings &settings, const QVariantMap &properties, const char *what)
{
    QQuickView view;
    QmlModule::install(*view.engine());
    // Four samples per pixel smooth the edges of the drawn shapes. The format is set before the
    // window's surface exists, which happens only at the grab.
    QSurfaceFormat format = view.format();
    format.setSamples(4);
    view.setFormat(format);
    view.setColor(Qt::black);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(sampleScreen.frame.size());
    // `properties` is copied so `settings` can be added; insert replaces any "settings" key the
    // caller passed.
    QVariantMap initial = properties;
    initial.insert(u"settings"_s, QVariant::fromValue(&settings));
    view.setInitialProperties(initial);
    view.setSource(QUrl(u"qrc:/qt/qml/Pello/tools/DesignSnapshots.qml"_s));
    if (view.status() != QQuickView::Ready) {
        // `what` names the scene in the warning, because the desktop scenes share this function.
        qCWarning(lcApp) << what << "snapshot scene did not load:" << view.errors();
        return {};
    }
    return view.grabWindow();
}

// The whiteboard centred on the sample desktop with a drawing built from the agent's item maps.
QImage renderWhiteboard(PelloSettings &settings)
{
    // Coordinates are numbers between 0 and 1. The items use different spellings side by side:
    // arrows by x1/y1 and by fromX/fromY, circles by a centre with r and by a w × h box.
    const QJsonArray items = QJsonDocument::fromJson(R"([
        {"type":"rect","x":0.02,"y":0.05,"w":0.25,"h":0.2},
        {"type":"text","x":0.05,"y":0.09,"text":"Neu","size":1.2},
        {"type":"arrow","x1":0.3,"y1":0.15,"x2":0.4,"y2":0.15},
        {"type":"rect","x":0.42,"y":0.05,"w":0.25,"h":0.2},
        {"type":"text","x":0.45,"y":0.09,"text":"Rechnung","size":1.2},
        {"type":"arrow","fromX":0.7,"fromY":0.15,"toX":0.78,"toY":0.15},
        {"type":"circle","x":0.89,"y":0.15,"r":0.08,"color":"green"},
        {"type":"text","x":0.84,"y":0.1,"text":"Fertig!","color":"green"},
        {"type":"text","x":0.04,"y":0.42,"text":"Steuernummer: Einstellungen → Firma, ganz unten"},
        {"type":"path","points":[[0.04,0.56],[0.2,0.53],[0.36,0.58],[0.52,0.53],[0.68,0.57]],"color":"orange"},
        {"type":"text","x":0.06,"y":0.72,"text":"Vor dem Senden prüfen!","color":"red","size":1.3},
        {"type":"circle","x":0.03,"y":0.66,"w":0.45,"h":0.26,"color":"red"},
        {"type":"line","x1":0.6,"y1":0.8,"x2":0.95,"y2":0.8,"color":"ink"}
    ])")
                                 .array();
    WhiteboardModel model;
    model.setTitle(u"So legst du eine Rechnung an"_s);
    // The board's frame is derived from the sample screen, the same screen the desktop view is
    // sized to.
    model.setBoard(WhiteboardController::boardFrame(sampleScreen));
    QList<WhiteboardItem> parsed;
    for (qsizetype i = 0; i < items.size(); ++i) {
        // An item that parse rejects is simply left out, so one bad map drops only itself; `i`
        // passes the item's position in the array.
        if (std::optional<WhiteboardItem> item = WhiteboardItem::parse(items.at(i).toObject(), int(i)))
            parsed.append(*item);
    }
    // All items are appended in a single call, in their array order.
    model.append(parsed);
    model.setShown(true);
    return renderDesktop(settings, {{u"whiteboard"_s, QVariant::fromValue(&model)}}, "whiteboard");
}

// Three pins at the bottom right of the sample desktop: working, done and failed.
QImage renderPins(PelloSettings &settings)
{
    PinModel model;
    // Pins are keyed by integration name, and the three calls cover the Working, Done and Error
    // states.
    model.show(u"gmail"_s, IntegrationPin::State::Working, u"Lese 3 neue Mails …"_s);
    model.show(u"calendar"_s, IntegrationPin::State::Done, u"Termin um 15:00 eingetragen"_s);
    model.show(u"notion"_s, IntegrationPin::State::Error, u"Keine Verbindung zu Notion"_s);
    // The pins' frame comes from the sample screen, so the pins sit on the desktop at the size the
    // view is given.
    return renderDesktop(settings,
                         {{u"pins"_s, QVariant::fromValue(&model)},
                          {u"pinsFrame"_s, IntegrationPinController::panelFrame(sampleScreen)}},
                         "pins");
}

// The settings panel as the notch's panel form shows it, drawn still, on each of `pages` in turn: one window
// for all of them, since every window costs a graphics context.
QList<QImage> renderSettings(PelloSettings &settings, AccountClient &account, const QList<SettingsPage> &pages)
{
    PelloState state;
    state.setPanel(PelloPanel::Settings);
    // The first requested page is set before the view loads; an empty `pages` falls back to
    // Account.
    state.setSettingsPage(pages.value(0, SettingsPage::Account));
    PanelModel panel(state, settings, &account, PanelActions{});
    panel.setSnapshotMode(true);

    QQuickView view;
    QmlModule::install(*view.engine());
    // The window takes the panel colour, so areas the view does not cover match the panel.
    view.setColor(Theme::panel());
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(816, 530);
    view.setInitialProperties({{u"panel"_s, QVariant::fromValue(&panel)}});
    view.setSource(QUrl(u"qrc:/qt/qml/Pello/panel/qml/SettingsView.qml"_s));
    QList<QImage> images;
    // An empty list makes renderSettingsPages find null images by index, so each of its names is
    // reported as unwritten.
    if (view.status() != QQuickView::Ready) {
        qCWarning(lcApp) << "settings snapshot did not load:" << view.errors();
        return images;
    }
    for (SettingsPage page : pages) {
        // Only the page on the shared state changes, and the same window is grabbed again, so the
        // result holds one image for each entry of `pages`, in order.
        state.setSettingsPage(page);
        images.append(view.grabWindow());
    }
    return images;
}

// "20-settings-account" … "28-settings-about" with the sample account, and the account page signed out.
bool renderSettingsPages(PelloSettings &settings, const QDir &folder)
{
    // Clients that never reach a backend: no token, and a browser that does not open.
    NoTokenStore tokens;
    QNetworkAccessManager network;
    // The browser callback returns false, so any attempt to sign in through the web fails at once.
    WebAuthSession web([](const QUrl &) { return false; });
    AccountClient sample(settings, tokens, network, web);
    sample.useSampleData();
    // The second client shares the token store, the network manager and the web session, but skips
    // useSampleData, so it appears signed out.
    AccountClient signedOut(settings, tokens, network, web);

    const QList<SettingsPage> pages(std::begin(SettingsPages::allCases), std::end(SettingsPages::allCases));
    QStringList names;
    for (SettingsPage page : pages)
        names.append(u"2%1-settings-%2"_s.arg(names.size()).arg(SettingsPages::rawValue(page)));
    names.append(u"29-settings-account-signed-out"_s);
    // The sample pages come first and the signed-out account page last, in the same order as
    // `names`, so index i pairs each image with its name.
    const QList<QImage> images =
        renderSettings(settings, sample, pages) + renderSettings(settings, signedOut, {SettingsPage::Account});

    bool ok = true;
    for (qsizetype i = 0; i < names.size(); ++i) {
        // value(i) returns a null image where a render produced fewer images, so that name is
        // reported rather than read out of range.
        const QImage image = images.value(i);
        if (image.isNull() || !image.save(folder.filePath(names[i] + u".png"_s), "PNG")) {
            qCWarning(lcApp) << "snapshot" << names[i] << "could not be written";
            ok = false;
        }
    }
    return ok;
}
} // namespace

bool DesignSnapshots::render(const QString &folder)
{
    // Fonts are registered before the first view is built, so every scene lays out text with them.
    Fonts::registerFonts();
    // If the folder cannot be created, nothing is rendered and the result is false.
    if (!QDir().mkpath(folder))
        return false;
    // Settings are read from and written to an INI file in a temporary directory, so snapshots
    // never touch the user's settings. `settings` is declared after `store` and is therefore
    // destroyed before the directory is removed.
    QTemporaryDir store;
    PelloSettings settings(nullptr,
                           std::make_unique<QSettings>(store.filePath(u"snapshots.ini"_s), QSettings::IniFormat));

    const QList<Snapshot> snapshots = {
        {u"01-closed"_s, [](PelloState &) {}},
        {u"02-hint"_s, [](PelloState &s) { s.setHovering(true); }},
        {u"03-listening-ears"_s,
         [](PelloState &s) {
             s.setPhase(PelloPhase::Kind::Listening);
             s.setMicLive(true);
             // Level 0.8 with the microphone live shows the listening state near full loudness;
             // the speaking scene uses 0.6.
             s.setLevel(0.8);
         }},
        {u"04-thinking-ears"_s, [](PelloState &s) { s.setPhase(PelloPhase::Kind::Thinking); }},
        {u"05-speaking-hover"_s,
         [](PelloState &s) {
             s.setPhase(PelloPhase::Kind::Speaking);
             s.setLevel(0.6);
             s.setHovering(true);
             s.setReply(u"Klick oben links auf „Neu“ und wähle dann „Rechnung“. Ich zeige dir, wo."_s);
         }},
        {u"06-acting-hover"_s,
         [](PelloState &s) {
             s.setActing(true);
             s.setHovering(true);
         }},
        {u"07-notice"_s,
         [](PelloState &s) {
             s.setNotice(PelloNotice{u"Erinnerung"_s,
                                     u"Dein Termin mit Jana beginnt in 15 Minuten – der Link liegt im Kalender."_s});
         }},
    };

    bool ok = true;
    for (const Snapshot &snapshot : snapshots) {
        const QImage image = renderOne(settings, snapshot);
        if (image.isNull() || !image.save(QDir(folder).filePath(snapshot.name + u".png"_s), "PNG")) {
            qCWarning(lcApp) << "snapshot" << snapshot.name << "could not be written";
            ok = false;
        }
    }
    // The render is called before `&& ok` is evaluated, so it still runs when an earlier snapshot
    // has already failed.
    ok = renderChatSnapshots(settings, folder) && ok;
    if (!renderSettingsPages(settings, QDir(folder)))
        ok = false;
    const QImage overlay = renderOverlay(settings);
    if (overlay.isNull() || !overlay.save(QDir(folder).filePath(u"40-overlay.png"_s), "PNG")) {
        qCWarning(lcApp) << "snapshot 40-overlay could not be written";
        ok = false;
    }
    const QImage whiteboard = renderWhiteboard(settings);
    if (whiteboard.isNull() || !whiteboard.save(QDir(folder).filePath(u"41-whiteboard.png"_s), "PNG")) {
        qCWarning(lcApp) << "snapshot 41-whiteboard could not be written";
        ok = false;
    }
    const QImage pins = renderPins(settings);
    if (pins.isNull() || !pins.save(QDir(folder).filePath(u"42-pins.png"_s), "PNG")) {
        qCWarning(lcApp) << "snapshot 42-pins could not be written";
        ok = false;
    }
    // The onboarding images go into the same folder and use the same settings, and follow the same
    // ordering rule as the chat above.
    ok = OnboardingSnapshots::render(settings, folder) && ok;
    return ok;
}
