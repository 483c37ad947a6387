#pragma once

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// The marks of the services the agent works with, drawn from shapes in Google's brand colours so that no
// logo files are shipped. Coordinates are fractions of a square of side s placed at the item's top left.
class BrandMark : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Kind kind READ kind WRITE setKind NOTIFY kindChanged)
    // Setting the provider chooses the kind; `letter` is its initial for the letter circle.
    Q_PROPERTY(QString provider READ provider WRITE setProvider NOTIFY kindChanged)
    Q_PROPERTY(QString letter READ letter NOTIFY kindChanged)
public:
    enum class Kind { None, Gmail, Calendar, Google };
    Q_ENUM(Kind)

    // One filled or stroked piece of a mark, in drawing order.
    struct Piece
    {
        QPainterPath path;
        QColor fill;
        QColor stroke;
        double strokeWidth = 0;
    };

    explicit BrandMark(QQuickItem *parent = nullptr);

    // Which mark a provider name shows; None means the letter circle.
    [[nodiscard]] static Kind kindFor(const QString &provider);
    // The provider's first character upper-cased, for the letter circle.
    [[nodiscard]] static QString letterFor(const QString &provider);

    [[nodiscard]] static QList<Piece> gmail(double side);
    [[nodiscard]] static QList<Piece> google(double width, double height);
    // The calendar's square and band; the "31" is drawn as text.
    [[nodiscard]] static QList<Piece> calendar(double side);

    [[nodiscard]] Kind kind() const { return m_kind; }
    void setKind(Kind kind);
    [[nodiscard]] QString provider() const { return m_provider; }
    void setProvider(const QString &provider);
    [[nodiscard]] QString letter() const { return letterFor(m_provider); }

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void kindChanged();

private:
    Kind m_kind = Kind::None;
    QString m_provider;
};
