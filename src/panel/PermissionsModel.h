#pragma once

#include "PanelModel.h"
#include "app/SettingsTypes.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

// The permissions page: one row per permission with its grant state, read afresh on every refresh.
// While `active` (the page is shown) it refreshes every `interval` milliseconds, so a permission granted
// elsewhere shows within that time.
class PermissionsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(PanelModel *panel READ panel WRITE setPanel NOTIFY panelChanged REQUIRED)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(int interval READ interval WRITE setInterval NOTIFY intervalChanged)

public:
    // What the row's control shows.
    enum class Access {
        Granted,
        // Not granted; the desktop's settings can change that ("Erlauben").
        Openable,
        // Not granted and nothing here can change it: the detail says why.
        Unavailable,
    };
    Q_ENUM(Access)

    enum Role { IdRole = Qt::UserRole + 1, TitleRole, DetailRole, AccessRole, DividerRole };

    explicit PermissionsModel(QObject *parent = nullptr);

    [[nodiscard]] PanelModel *panel() const { return m_panel; }
    void setPanel(PanelModel *panel);
    [[nodiscard]] bool active() const { return m_timer.isActive(); }
    void setActive(bool active);
    [[nodiscard]] int interval() const { return m_timer.interval(); }
    void setInterval(int milliseconds);

    [[nodiscard]] Access access(Permission permission) const;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    // Reads every grant state now; rows that changed announce it.
    Q_INVOKABLE void refresh();
    // Opens the desktop's settings for the permission with this raw value.
    Q_INVOKABLE void open(const QString &id);

Q_SIGNALS:
    void panelChanged();
    void activeChanged();
    void intervalChanged();

private:
    [[nodiscard]] Access read(Permission permission) const;

    QPointer<PanelModel> m_panel;
    QList<Access> m_access;
    QTimer m_timer;
};
