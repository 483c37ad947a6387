#pragma once

#include "PanelModel.h"
#include "app/PelloSettings.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

// The voice page: one row per offered voice, which one is chosen, which is the standard, and the one
// sample that may play at a time.
class VoicePageModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(PanelModel *panel READ panel WRITE setPanel NOTIFY panelChanged REQUIRED)
    // The voice whose sample is playing; empty while none is.
    Q_PROPERTY(QString playing READ playing NOTIFY playingChanged)
    Q_PROPERTY(QString rateText READ rateText NOTIFY rateTextChanged)

public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        DescriptionRole,
        SelectedRole,
        // The first of the offered voices.
        StandardRole,
        PlayingRole,
        // "Spielt …" on the playing row, "Anhören" elsewhere.
        PreviewTitleRole,
    };

    explicit VoicePageModel(QObject *parent = nullptr);

    [[nodiscard]] PanelModel *panel() const { return m_panel; }
    void setPanel(PanelModel *panel);
    [[nodiscard]] QString playing() const { return m_playing; }
    [[nodiscard]] QString rateText() const;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE void choose(const QString &voice);
    // Starts the sample of `voice` unless one is playing; whether it started.
    Q_INVOKABLE bool play(const QString &voice);

Q_SIGNALS:
    void panelChanged();
    void playingChanged();
    void rateTextChanged();

private:
    void reload();
    void setPlaying(const QString &voice);
    void rowsChanged(const QList<int> &roles);

    QPointer<PanelModel> m_panel;
    QList<VoiceOption> m_options;
    QString m_playing;
};
