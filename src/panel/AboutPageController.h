#pragma once

#include "PanelModel.h"
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The about page: the login item's detail, the development server's host, and the cost figures of the
// current agent connection.
class AboutPageController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(PanelModel *panel READ panel WRITE setPanel NOTIFY panelChanged REQUIRED)
    // The login item's refusal, else what starting at login means.
    Q_PROPERTY(QString launchDetail READ launchDetail NOTIFY launchDetailChanged)
    Q_PROPERTY(QString serverDetail READ serverDetail NOTIFY serverDetailChanged)
    Q_PROPERTY(QString costPerMinute READ costPerMinute NOTIFY usageChanged)
    // { label, amount } for STT, LLM, voice, LiveKit and the total.
    Q_PROPERTY(QVariantList costCells READ costCells NOTIFY usageChanged)

public:
    using QObject::QObject;

    [[nodiscard]] PanelModel *panel() const { return m_panel; }
    void setPanel(PanelModel *panel);
    [[nodiscard]] QString launchDetail() const;
    [[nodiscard]] QString serverDetail() const;
    [[nodiscard]] QString costPerMinute() const;
    [[nodiscard]] QVariantList costCells() const;

Q_SIGNALS:
    void panelChanged();
    void launchDetailChanged();
    void serverDetailChanged();
    void usageChanged();

private:
    QPointer<PanelModel> m_panel;
};
