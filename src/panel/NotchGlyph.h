#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// The stroked glyphs of the notch's icon buttons ("close", "settings", "chat"), drawn in the item's square.
class NotchGlyph : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString glyph READ glyph WRITE setGlyph NOTIFY glyphChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
public:
    explicit NotchGlyph(QQuickItem *parent = nullptr);

    [[nodiscard]] QString glyph() const { return m_glyph; }
    void setGlyph(const QString &glyph);
    [[nodiscard]] QColor color() const { return m_color; }
    void setColor(const QColor &color);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void glyphChanged();
    void colorChanged();

private:
    QString m_glyph;
    QColor m_color = Qt::white;
};
