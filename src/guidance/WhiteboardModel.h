#pragma once

#include "guidance/WhiteboardItem.h"

#include <QAbstractListModel>
#include <QColor>
#include <QtQml/qqmlregistration.h>

// What the whiteboard shows: its title, whether it is up, and its items in drawing order. Items that a
// clear takes away stay as rows marked `leaving` while the view fades them; `items()` no longer lists them.
class WhiteboardModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the whiteboard controller")
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    // The title as shown: the default one when the agent gave none.
    Q_PROPERTY(QString displayTitle READ displayTitle NOTIFY titleChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // Where the board stands in its window.
    Q_PROPERTY(QRectF board READ board NOTIFY boardChanged)
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        KindRole,
        ColorRole,
        DefaultColorRole,
        DelayRole,
        LeavingRole,
        TextRole,
        SizeRole,
        OriginRole,
    };
    Q_ENUM(Role)

    explicit WhiteboardModel(QObject *parent = nullptr);

    [[nodiscard]] QString title() const { return m_title; }
    [[nodiscard]] QString displayTitle() const;
    void setTitle(const QString &title);
    [[nodiscard]] bool shown() const { return m_shown; }
    void setShown(bool shown);
    [[nodiscard]] QRectF board() const { return m_board; }
    void setBoard(const QRectF &board);
    // The board's close button.
    Q_INVOKABLE void requestClose() { Q_EMIT closeRequested(); }

    // Everything on the board, in drawing order (leaving rows excluded).
    [[nodiscard]] QList<WhiteboardItem> items() const;
    [[nodiscard]] int count() const;
    // Adds the items in one change; the rows already there stay as they are.
    void append(const QList<WhiteboardItem> &items);
    // Takes every item away from the board at once; their rows stay, marked leaving, until dropLeaving.
    void fadeOutAll();
    void dropLeaving();
    // Takes every row away without a fade.
    void removeAll();

    // The item's outline in `area` (window points), drawn up to `progress` of its length, as an SVG path.
    Q_INVOKABLE [[nodiscard]] QString stroke(const QString &id, const QRectF &area, double progress) const;
    // Where the item's whole outline lies in `area`, grown by the stroke's half width; null for text.
    Q_INVOKABLE [[nodiscard]] QRectF bounds(const QString &id, const QRectF &area) const;
    // A board fraction at window points.
    Q_INVOKABLE [[nodiscard]] static QPointF map(QPointF fraction, const QRectF &area);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void titleChanged();
    void shownChanged();
    void countChanged();
    void boardChanged();
    void closeRequested();

private:
    struct Row
    {
        WhiteboardItem item;
        bool leaving = false;
    };

    QString m_title;
    bool m_shown = false;
    QRectF m_board;
    QList<Row> m_rows;
};

// The board's colours in light and dark paper, for the views.
class WhiteboardStyle : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE [[nodiscard]] static QColor paper(bool dark);
    Q_INVOKABLE [[nodiscard]] static QColor ink(bool dark);
    // The 1-point border inside the board's edge.
    Q_INVOKABLE [[nodiscard]] static QColor border(bool dark);
    Q_INVOKABLE [[nodiscard]] static QColor gridDot(bool dark);
    // What an item is drawn in: its colour, except that text of no named colour takes the board's ink.
    Q_INVOKABLE [[nodiscard]] static QColor itemColor(const QColor &color, bool defaultColor, const QString &kind,
                                                      bool dark);
};
