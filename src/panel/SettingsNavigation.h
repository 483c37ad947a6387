#pragma once

#include "SettingsPage.h"
#include "app/PelloState.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The settings frame's navigation: the numbered pages, which one is selected (the shared state's
// `settingsPage`) and what the content area shows for it.
class SettingsNavigation : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(PelloState *state READ state WRITE setState NOTIFY stateChanged)
    // One entry per page, in order: {name, number ("01"), title, subtitle, file ("AccountPage.qml")}.
    Q_PROPERTY(QVariantList pages READ pages CONSTANT)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentChanged)
    Q_PROPERTY(QString current READ current NOTIFY currentChanged)

public:
    using QObject::QObject;

    [[nodiscard]] PelloState *state() const { return m_state; }
    void setState(PelloState *state);
    [[nodiscard]] static QVariantList pages();
    [[nodiscard]] int currentIndex() const;
    [[nodiscard]] QString current() const;

    // Selects the page by its name ("tasks"); unknown names change nothing.
    Q_INVOKABLE void select(const QString &name);

    // "01" for the first page.
    [[nodiscard]] static QString number(int position);
    // The page's view file, next to the settings view: "AccountPage.qml".
    [[nodiscard]] static QString file(SettingsPage page);

signals:
    void stateChanged();
    void currentChanged();

private:
    QPointer<PelloState> m_state;
};

// How the foot of the navigation column shows the agent connection: a coloured dot and a word.
class ConnectionStatus : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // By the connection's name ("offline", "connecting", "online", "failed").
    Q_INVOKABLE [[nodiscard]] static QString label(const QString &connection);
    Q_INVOKABLE [[nodiscard]] static QColor dotColor(const QString &connection);
};
