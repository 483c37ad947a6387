#pragma once

#include "PanelModel.h"
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The interface page: the cursor colours with their names, and the paper of the whiteboard.
class InterfacePageController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(PanelModel *panel READ panel WRITE setPanel NOTIFY panelChanged REQUIRED)
    // Every cursor colour in order: { id, name, color }.
    Q_PROPERTY(QVariantList colors READ colors CONSTANT)
    Q_PROPERTY(QColor cursorColor READ cursorColor NOTIFY cursorColorChanged)
    Q_PROPERTY(QString colorName READ colorName NOTIFY cursorColorChanged)
    // "dark" or "light".
    Q_PROPERTY(QString paper READ paper NOTIFY paperChanged)

public:
    using QObject::QObject;

    [[nodiscard]] PanelModel *panel() const { return m_panel; }
    void setPanel(PanelModel *panel);
    [[nodiscard]] static QVariantList colors();
    [[nodiscard]] QColor cursorColor() const;
    [[nodiscard]] QString colorName() const;
    [[nodiscard]] QString paper() const;

    Q_INVOKABLE void choosePaper(const QString &id);

Q_SIGNALS:
    void panelChanged();
    void cursorColorChanged();
    void paperChanged();

private:
    QPointer<PanelModel> m_panel;
};
