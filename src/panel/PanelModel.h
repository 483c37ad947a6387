#pragma once

#include "PanelActions.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class AccountClient;
class PelloSettings;
class PelloState;

// What the panel's views see of the application: the shared state, the settings store, the backend client
// and the panel's actions. One instance is made by the application delegate and handed to the notch view.
class PanelModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(PelloState *state READ state CONSTANT)
    Q_PROPERTY(PelloSettings *settings READ settings CONSTANT)
    Q_PROPERTY(AccountClient *account READ account CONSTANT)
    // The design snapshots draw the panel still: static fields and columns, and no backend requests.
    Q_PROPERTY(bool snapshotMode READ snapshotMode WRITE setSnapshotMode NOTIFY snapshotModeChanged)

public:
    // `account` may be null (design snapshots without a backend): the account pages then show their
    // signed-out form.
    PanelModel(PelloState &state, PelloSettings &settings, AccountClient *account, PanelActions actions,
               QObject *parent = nullptr);

    [[nodiscard]] PelloState *state() const { return &m_state; }
    [[nodiscard]] PelloSettings *settings() const { return &m_settings; }
    [[nodiscard]] AccountClient *account() const { return m_account; }
    [[nodiscard]] const PanelActions &actions() const { return m_actions; }
    [[nodiscard]] bool snapshotMode() const { return m_snapshotMode; }
    void setSnapshotMode(bool on);

    Q_INVOKABLE void send(const QString &text);
    Q_INVOKABLE void clearHistory();
    Q_INVOKABLE void quit();
    // Plays a sample of `voice`; `previewFinished` follows once it has played or failed.
    Q_INVOKABLE void preview(const QString &voice);
    // Opens a web page in the user's default browser.
    Q_INVOKABLE void openUrl(const QUrl &url);

signals:
    void previewFinished(const QString &voice);
    void snapshotModeChanged();

private:
    PelloState &m_state;
    PelloSettings &m_settings;
    AccountClient *m_account;
    PanelActions m_actions;
    bool m_snapshotMode = false;
};
