#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// The stroked glyphs of the notch's icon buttons ("close", "settings", "chat"): designed in a square of
// `size`, centred in the item, which leaves room around it for the strokes' width and round caps.
class NotchGlyph : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString glyph READ glyph WRITE setGlyph NOTIFY glyphChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(double size READ size WRITE setSize NOTIFY sizeChanged)
public:
    static constexpr double strokeWidth = 1.4;
    // Room on each side of the design square: half a stroke, a round cap and a pixel of antialiasing.
    static constexpr double margin = 2;

    explicit NotchGlyph(QQuickItem *parent = nullptr);

    [[nodiscard]] QString glyph() const { return m_glyph; }
    void setGlyph(const QString &glyph);
    [[nodiscard]] QColor color() const { return m_color; }
    void setColor(const QColor &color);
    [[nodiscard]] double size() const { return m_size; }
    void setSize(double size);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void glyphChanged();
    void colorChanged();
    void sizeChanged();

private:
    QString m_glyph;
    QColor m_color = Qt::white;
    double m_size = 10;
};
