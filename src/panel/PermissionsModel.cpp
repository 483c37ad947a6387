/*
 * A fixed list model with one row per entry of Permissions::allCases, in that order. Each row
 * caches an Access read through the panel's actions. refresh() re-reads every row and announces
 * only the rows that changed. It runs when the panel is set, when active turns on, and on each
 * timer tick while active. data() builds the title and detail from translated text, and the detail
 * gives the reason a permission is unavailable in place of its purpose. open() forwards to the
 * settings action only for a row that is currently Openable.
 */
#include "PermissionsModel.h"

#include "PanelModel.h"

#include <QCoreApplication>

#include <iterator>

using namespace Qt::StringLiterals;

namespace {
// The row count is fixed at compile time, so the model never inserts or removes rows.
constexpr int rows = int(std::size(Permissions::allCases));

QString title(Permission permission)
{
    switch (permission) {
    case Permission::Microphone:
        return QCoreApplication::translate("PermissionsPage", "Mikrofon");
    case Permission::Screen:
        return QCoreApplication::translate("PermissionsPage", "Bildschirm");
    case Permission::Accessibility:
        return QCoreApplication::translate("PermissionsPage", "Bedienungshilfen");
    }
    // Reached only by a value outside the listed enumerators, which gets an empty title.
    return {};
}

QString purpose(Permission permission)
{
    switch (permission) {
    case Permission::Microphone:
        return QCoreApplication::translate("PermissionsPage", "Nur solange du Strg Alt hältst.");
    case Permission::Screen:
        return QCoreApplication::translate("PermissionsPage", "Damit Pello sieht, wobei du Hilfe brauchst.");
    case Permission::Accessibility:
        return QCoreApplication::translate("PermissionsPage", "Damit Pello exakt auf Buttons zeigen kann.");
    }
    return {};
}

// Said instead of the purpose when no setting can grant the permission. On X11 the microphone is an input
// device, the screen is readable whenever the display is, and synthetic input is the server's XTest.
QString whyUnavailable(Permission permission)
{
    switch (permission) {
    case Permission::Microphone:
        return QCoreApplication::translate("PermissionsPage",
                                           "Kein Mikrofon gefunden. Schließe eines an, dann erscheint es hier.");
    case Permission::Screen:
        return QCoreApplication::translate("PermissionsPage", "Der Bildschirm lässt sich gerade nicht aufnehmen.");
    case Permission::Accessibility:
        return QCoreApplication::translate("PermissionsPage",
                                           "Dem X-Server fehlt XTest, ohne das Pello nichts für dich anklicken kann.");
    }
    return {};
}
} // namespace

PermissionsModel::PermissionsModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_access(rows, Access::Unavailable)
{
    // The timer polls every 1000 ms by default but stays stopped until setActive(true).
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &PermissionsModel::refresh);
}

void PermissionsModel::setPanel(PanelModel *panel)
{
    if (m_panel == panel)
        return;
    m_panel = panel;
    // States are re-read for the new panel before panelChanged is emitted. A null panel turns
    // every row Unavailable.
    refresh();
    Q_EMIT panelChanged();
}

void PermissionsModel::setActive(bool active)
{
    // Being active is the timer running itself, so no separate flag can fall out of step.
    if (active == m_timer.isActive())
        return;
    if (active) {
        // An immediate read means a page that has just been shown does not wait a whole interval
        // for current states.
        refresh();
        m_timer.start();
    } else {
        m_timer.stop();
    }
    Q_EMIT activeChanged();
}

void PermissionsModel::setInterval(int milliseconds)
{
    // An interval of zero or less is ignored.
    if (milliseconds <= 0 || milliseconds == m_timer.interval())
        return;
    m_timer.setInterval(milliseconds);
    Q_EMIT intervalChanged();
}

PermissionsModel::Access PermissionsModel::access(Permission permission) const
{
    // This indexes by the enum's integer value, while refresh fills m_access by position in
    // allCases. The two agree when each enumerator's value equals its position.
    return m_access.at(int(permission));
}

int PermissionsModel::rowCount(const QModelIndex &parent) const
{
    // This is a flat list, so a valid parent has no children.
    return parent.isValid() ? 0 : rows;
}

QVariant PermissionsModel::data(const QModelIndex &index, int role) const
{
    // Rejects invalid indexes, indexes out of range and indexes with a parent.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Permission permission = Permissions::allCases[index.row()];
    const Access access = m_access.at(index.row());
    switch (role) {
    case IdRole:
        return Permissions::rawValue(permission);
    case Qt::DisplayRole:
    case TitleRole:
        return title(permission);
    case DetailRole:
        return access == Access::Unavailable ? whyUnavailable(permission) : purpose(permission);
    case AccessRole:
        return int(access);
    case DividerRole:
        // Every row but the last has a divider: with 3 rows, rows 0 and 1.
        return index.row() < rows - 1;
    }
    return {};
}

QHash<int, QByteArray> PermissionsModel::roleNames() const
{
    return {{IdRole, "permission"},
            {TitleRole, "title"},
            {DetailRole, "detail"},
            {AccessRole, "access"},
            {DividerRole, "divider"}};
}

void PermissionsModel::refresh()
{
    for (int row = 0; row < rows; ++row) {
        const Access now = read(Permissions::allCases[row]);
        // Unchanged rows emit nothing, so most one-second ticks cause no view update.
        if (now == m_access.at(row))
            continue;
        m_access[row] = now;
        // Only these two roles can change, because id, title and divider depend on the row alone.
        Q_EMIT dataChanged(index(row), index(row), {DetailRole, AccessRole});
    }
}

void PermissionsModel::open(const QString &id)
{
    if (!m_panel || !m_panel->actions().openPermissionSettings)
        return;
    for (Permission permission : Permissions::allCases) {
        // The cached access is checked, so a granted or unavailable permission opens nothing, and
        // an unknown id matches no row.
        if (Permissions::rawValue(permission) == id && access(permission) == Access::Openable)
            m_panel->actions().openPermissionSettings(permission);
    }
}

PermissionsModel::Access PermissionsModel::read(Permission permission) const
{
    if (!m_panel)
        return Access::Unavailable;
    const PanelActions &actions = m_panel->actions();
    // Granted is checked first, so a granted permission shows as Granted even if its settings
    // could be opened. An unset action counts as not granted and not openable.
    if (actions.permissionGranted && actions.permissionGranted(permission))
        return Access::Granted;
    if (actions.canOpenPermissionSettings && actions.canOpenPermissionSettings(permission))
        return Access::Openable;
    return Access::Unavailable;
}
