/*
 * Implements the whiteboard's list model and the colour helpers its views call. Each row pairs an
 * item with a leaving flag: append adds rows at the end, fadeOutAll marks every row leaving and
 * changes only that role so a view can fade it, and dropLeaving later removes the marked rows,
 * while removeAll resets the model with no fade. count and items skip leaving rows, but rowCount
 * and data still serve them, so a fading row stays drawable. stroke and bounds find an item by its
 * id string and build its outline through WhiteboardPaths in the caller's area.
 */
#include "WhiteboardModel.h"

#include "guidance/OverlayPaths.h"
#include "guidance/WhiteboardPaths.h"
#include "panel/Theme.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

WhiteboardModel::WhiteboardModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

QString WhiteboardModel::displayTitle() const
{
    // An empty title falls back to a translated default, so the view always has something to show.
    return m_title.isEmpty() ? QCoreApplication::translate("Whiteboard", "Pello erklärt") : m_title;
}

void WhiteboardModel::setTitle(const QString &title)
{
    // Unchanged values return early here and in the other setters, so no change signal fires for a
    // no-op.
    if (m_title == title)
        return;
    m_title = title;
    Q_EMIT titleChanged();
}

void WhiteboardModel::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    Q_EMIT shownChanged();
}

void WhiteboardModel::setBoard(const QRectF &board)
{
    if (m_board == board)
        return;
    m_board = board;
    Q_EMIT boardChanged();
}

QList<WhiteboardItem> WhiteboardModel::items() const
{
    QList<WhiteboardItem> items;
    for (const Row &row : m_rows) {
        if (!row.leaving)
            items.append(row.item);
    }
    return items;
}

int WhiteboardModel::count() const
{
    // Leaving rows are not counted, unlike rowCount: with three rows of which one is fading, count
    // is 2 and rowCount is 3.
    return int(std::count_if(m_rows.cbegin(), m_rows.cend(), [](const Row &row) { return !row.leaving; }));
}

void WhiteboardModel::append(const QList<WhiteboardItem> &items)
{
    if (items.isEmpty())
        return;
    // The new rows follow the existing ones: with 3 rows and 2 new items, rows 3 to 4 are
    // announced.
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + items.size() - 1));
    for (const WhiteboardItem &item : items)
        m_rows.append({item, false});
    endInsertRows();
    Q_EMIT countChanged();
}

void WhiteboardModel::fadeOutAll()
{
    // The visible count before marking decides the signal; afterwards it is always 0, so
    // countChanged fires only when items were actually visible.
    const int before = count();
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].leaving)
            continue;
        m_rows[i].leaving = true;
        const QModelIndex at = index(int(i));
        // Only the leaving role changes, so the view keeps the delegate and can animate it out
        // instead of rebuilding the row.
        Q_EMIT dataChanged(at, at, {LeavingRole});
    }
    if (before != 0)
        Q_EMIT countChanged();
}

void WhiteboardModel::dropLeaving()
{
    // Walking backwards keeps the indexes of rows not yet visited valid after each removal. count
    // stays the same because leaving rows were never counted, so no countChanged is emitted.
    for (qsizetype i = m_rows.size() - 1; i >= 0; --i) {
        if (!m_rows[i].leaving)
            continue;
        beginRemoveRows({}, int(i), int(i));
        m_rows.removeAt(i);
        endRemoveRows();
    }
}

void WhiteboardModel::removeAll()
{
    if (m_rows.isEmpty())
        return;
    const int before = count();
    // One reset instead of per-row removals, since every row goes at once.
    beginResetModel();
    m_rows.clear();
    endResetModel();
    // before is 0 when every row was already leaving, and then the visible count has not changed.
    if (before != 0)
        Q_EMIT countChanged();
}

QString WhiteboardModel::stroke(const QString &id, const QRectF &area, double progress) const
{
    // A linear search that takes the first row whose id matches, including leaving rows; no match
    // gives an empty string.
    const QUuid uuid(id);
    for (const Row &row : m_rows) {
        if (row.item.id == uuid)
            return OverlayPaths::svg(OverlayPaths::trimmed(WhiteboardPaths::outline(row.item, area), progress));
    }
    return {};
}

QRectF WhiteboardModel::bounds(const QString &id, const QRectF &area) const
{
    const QUuid uuid(id);
    for (const Row &row : m_rows) {
        if (row.item.id != uuid)
            continue;
        const QRectF outline = OverlayPaths::bounds(WhiteboardPaths::outline(row.item, area));
        // Text items have no outline, so their bounds come back as an empty rectangle.
        if (outline.isNull())
            return {};
        // The outline is widened by half the 3.2-point stroke plus one point, so 2.6 on each side:
        // a 100 by 50 outline becomes 105.2 by 55.2.
        const double half = WhiteboardPaths::strokeWidth / 2 + 1;
        return outline.adjusted(-half, -half, half, half);
    }
    return {};
}

QPointF WhiteboardModel::map(QPointF fraction, const QRectF &area)
{
    return WhiteboardPaths::map(fraction, area);
}

int WhiteboardModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant WhiteboardModel::data(const QModelIndex &index, int role) const
{
    // Rows past the end, for example after a removal the view has not yet seen, give an empty
    // value.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    const WhiteboardItem &item = row.item;
    switch (role) {
    case IdRole:
        return item.id.toString(QUuid::WithoutBraces);
    case KindRole:
        return WhiteboardItem::kindName(item.kind);
    case ColorRole:
        return item.color;
    case DefaultColorRole:
        return item.defaultColor;
    case DelayRole:
        return item.delay;
    case LeavingRole:
        return row.leaving;
    case TextRole:
        return item.text;
    case SizeRole:
        return item.size;
    case OriginRole:
        return item.origin;
    default:
        return {};
    }
}

QHash<int, QByteArray> WhiteboardModel::roleNames() const
{
    // SizeRole is exposed to QML as textSize and IdRole as itemId.
    return {{IdRole, "itemId"},    {KindRole, "kind"},       {ColorRole, "color"}, {DefaultColorRole, "defaultColor"},
            {DelayRole, "delay"},  {LeavingRole, "leaving"}, {TextRole, "text"},   {SizeRole, "textSize"},
            {OriginRole, "origin"}};
}

QColor WhiteboardStyle::paper(bool dark)
{
    return dark ? Theme::rgb(21, 21, 27) : Theme::paper();
}

QColor WhiteboardStyle::ink(bool dark)
{
    return dark ? Theme::white(0.92) : Theme::paperInk();
}

QColor WhiteboardStyle::border(bool dark)
{
    return Theme::rgb(0, 0, 0, dark ? 0.6 : 0.06);
}

QColor WhiteboardStyle::gridDot(bool dark)
{
    return dark ? Theme::white(0.06) : Theme::rgb(0, 0, 0, 0.07);
}

QColor WhiteboardStyle::itemColor(const QColor &color, bool defaultColor, const QString &kind, bool dark)
{
    // Only text without a named colour switches to the board's ink; a line without a named colour
    // keeps the blue that parse gave it.
    return defaultColor && kind == u"text" ? ink(dark) : color;
}
