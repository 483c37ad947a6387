/*
 * Declares the QObject that holds what the assistant and its notch UI currently show, and exposes
 * each field to QML as a property whose notify signal comes from the matching setter. C++ setters
 * take typed values. QML reads and writes the panel and settings page as strings and reads history
 * as a variant list. It sees the optional notice and pointer as a has-flag plus a value, and each
 * pair shares one signal. isBusy has no setter: it is derived from phase and acting, and its
 * signal fires from within a setter only when the write flips that derived value.
 */
#pragma once

#include "PelloTypes.h"
#include "SettingsPage.h"

#include <QList>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The one observable description of what the assistant is doing right now.
// Every field announces a change (willChange before, <field>Changed after) only when its value differs.
class PelloState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("PelloState is created once by the application")
    Q_PROPERTY(PelloPhase phase READ phase WRITE setPhase NOTIFY phaseChanged)
    Q_PROPERTY(double level READ level WRITE setLevel NOTIFY levelChanged)
    Q_PROPERTY(QString transcript READ transcript WRITE setTranscript NOTIFY transcriptChanged)
    Q_PROPERTY(QString reply READ reply WRITE setReply NOTIFY replyChanged)
    Q_PROPERTY(bool hovering READ hovering WRITE setHovering NOTIFY hoveringChanged)
    Q_PROPERTY(QString panel READ panelName WRITE setPanelName NOTIFY panelChanged)
    Q_PROPERTY(QString settingsPage READ settingsPageName WRITE setSettingsPageName NOTIFY settingsPageChanged)
    Q_PROPERTY(QVariantList history READ historyList NOTIFY historyChanged)
    Q_PROPERTY(PelloUsage usage READ usage WRITE setUsage NOTIFY usageChanged)
    Q_PROPERTY(bool micLive READ micLive WRITE setMicLive NOTIFY micLiveChanged)
    Q_PROPERTY(bool acting READ acting WRITE setActing NOTIFY actingChanged)
    Q_PROPERTY(bool hasNotice READ hasNotice NOTIFY noticeChanged)
    Q_PROPERTY(PelloNotice notice READ noticeValue NOTIFY noticeChanged)
    Q_PROPERTY(PelloConnection connection READ connection WRITE setConnection NOTIFY connectionChanged)
    Q_PROPERTY(bool hasPointer READ hasPointer NOTIFY pointerChanged)
    Q_PROPERTY(PelloPointer pointer READ pointerValue NOTIFY pointerChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)

public:
    // Starts idle and offline, with no panel, notice or pointer, and on the Voice settings page;
    // construction emits nothing.
    explicit PelloState(QObject *parent = nullptr);

    [[nodiscard]] PelloPhase phase() const { return m_phase; }
    void setPhase(const PelloPhase &phase);
    [[nodiscard]] double level() const { return m_level; }
    void setLevel(double level);
    [[nodiscard]] QString transcript() const { return m_transcript; }
    void setTranscript(const QString &transcript);
    [[nodiscard]] QString reply() const { return m_reply; }
    void setReply(const QString &reply);
    [[nodiscard]] bool hovering() const { return m_hovering; }
    void setHovering(bool hovering);
    // An empty optional means no panel is open.
    [[nodiscard]] std::optional<PelloPanel> panel() const { return m_panel; }
    void setPanel(std::optional<PelloPanel> panel);
    [[nodiscard]] SettingsPage settingsPage() const { return m_settingsPage; }
    void setSettingsPage(SettingsPage page);
    // Returns a reference to the stored list, so what it shows follows later setHistory calls; QML
    // reads the copy made by historyList instead.
    [[nodiscard]] const QList<ChatTurn> &history() const { return m_history; }
    void setHistory(const QList<ChatTurn> &history);
    [[nodiscard]] PelloUsage usage() const { return m_usage; }
    void setUsage(const PelloUsage &usage);
    [[nodiscard]] bool micLive() const { return m_micLive; }
    void setMicLive(bool live);
    [[nodiscard]] bool acting() const { return m_acting; }
    void setActing(bool acting);
    [[nodiscard]] std::optional<PelloNotice> notice() const { return m_notice; }
    void setNotice(const std::optional<PelloNotice> &notice);
    [[nodiscard]] PelloConnection connection() const { return m_connection; }
    void setConnection(const PelloConnection &connection);
    [[nodiscard]] std::optional<PelloPointer> pointer() const { return m_pointer; }
    void setPointer(const std::optional<PelloPointer> &pointer);

    // Busy whenever something is in progress; a failure counts as busy until it clears.
    [[nodiscard]] bool isBusy() const;

    // QML-facing forms of the optional fields ("" means no panel).
    [[nodiscard]] QString panelName() const;
    void setPanelName(const QString &name);
    [[nodiscard]] QString settingsPageName() const;
    void setSettingsPageName(const QString &name);
    // History has no QML writer, so only C++ can replace it, through setHistory.
    [[nodiscard]] QVariantList historyList() const;
    [[nodiscard]] bool hasNotice() const { return m_notice.has_value(); }
    // With no notice this returns a default notice with empty title and text, so only hasNotice
    // tells absence apart from a blank banner.
    [[nodiscard]] PelloNotice noticeValue() const { return m_notice.value_or(PelloNotice{}); }
    [[nodiscard]] bool hasPointer() const { return m_pointer.has_value(); }
    // With no pointer this yields x and y of 0 and an empty label, which is also a valid top-left
    // position, so hasPointer decides whether a pointer exists.
    [[nodiscard]] PelloPointer pointerValue() const { return m_pointer.value_or(PelloPointer{}); }

Q_SIGNALS:
    // Emitted once per effective write, after the equality check and before the field changes; a
    // write of an equal value emits neither this nor the field's signal.
    void willChange();
    void phaseChanged();
    void levelChanged();
    void transcriptChanged();
    void replyChanged();
    void hoveringChanged();
    void panelChanged();
    void settingsPageChanged();
    void historyChanged();
    void usageChanged();
    void micLiveChanged();
    void actingChanged();
    // One signal drives both hasNotice and notice; pointerChanged does the same for hasPointer and
    // pointer.
    void noticeChanged();
    void connectionChanged();
    void pointerChanged();
    // Emitted after the field's own signal, and only when the derived busy value flips.
    void isBusyChanged();

private:
    // Writes value into field and emits willChange, then changed, then isBusyChanged if needed;
    // changed is a member pointer to one of the signals above.
    template<typename T, typename Signal>
    void assign(T &field, const T &value, Signal changed);

    PelloPhase m_phase;
    double m_level = 0;
    QString m_transcript;
    QString m_reply;
    bool m_hovering = false;
    std::optional<PelloPanel> m_panel;
    // Defaults to Voice, so settingsPage reads "voice" until it is set.
    SettingsPage m_settingsPage = SettingsPage::Voice;
    QList<ChatTurn> m_history;
    PelloUsage m_usage;
    bool m_micLive = false;
    // Together with a non-idle phase, this decides isBusy.
    bool m_acting = false;
    std::optional<PelloNotice> m_notice;
    PelloConnection m_connection;
    std::optional<PelloPointer> m_pointer;
};
