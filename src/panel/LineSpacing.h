#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QtQml/qqmlregistration.h>

class QTextDocument;

// Extra space between the lines of a TextEdit, which has no line height of its own: every block of the
// document gets `spacing` points added below each line, again whenever the text is replaced.
class LineSpacing : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument *document READ document WRITE setDocument NOTIFY documentChanged)
    Q_PROPERTY(double spacing READ spacing WRITE setSpacing NOTIFY spacingChanged)
public:
    using QObject::QObject;

    [[nodiscard]] QQuickTextDocument *document() const { return m_document; }
    void setDocument(QQuickTextDocument *document);
    [[nodiscard]] double spacing() const { return m_spacing; }
    void setSpacing(double spacing);

    // Gives every block of `document` `spacing` points between its lines; false when all had it already.
    static bool apply(QTextDocument &document, double spacing);

Q_SIGNALS:
    void documentChanged();
    void spacingChanged();

private:
    void reapply();

    QPointer<QQuickTextDocument> m_document;
    QMetaObject::Connection m_contents;
    double m_spacing = 0;
    bool m_applying = false;
};
