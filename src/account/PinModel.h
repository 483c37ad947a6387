#pragma once

#include <QAbstractListModel>
#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// What the agent is doing in one connected service, as a pin shows it.
struct IntegrationPin
{
    enum class State { Working, Done, Error };

    QString id; // a random UUID, made with the pin
    QString provider;
    QString label;
    State state = State::Working;

    // "working", "done" or "error"; anything else counts as working.
    [[nodiscard]] static State stateFrom(const QString &text);
    [[nodiscard]] static QString stateName(State state);
    friend bool operator==(const IntegrationPin &, const IntegrationPin &) = default;
};

// The pins on screen, at most one per provider. `pins()` lists them in order of creation; as a list model
// the newest comes first, because the view stacks its rows upward from the bottom.
class PinModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the integration pin controller")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { IdRole = Qt::UserRole + 1, ProviderRole, LabelRole, StateRole, MarkRole, MarkColorRole };
    Q_ENUM(Role)

    explicit PinModel(QObject *parent = nullptr);

    [[nodiscard]] const QList<IntegrationPin> &pins() const { return m_pins; }
    [[nodiscard]] int count() const { return int(m_pins.size()); }
    // Updates the provider's pin in place (its place and id stay), or adds a new one after the others.
    void show(const QString &provider, IntegrationPin::State state, const QString &label);
    // Removes the provider's pin unless it is working (again).
    void removeFinished(const QString &provider);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    [[nodiscard]] int rowOf(qsizetype position) const { return int(m_pins.size() - 1 - position); }

    QList<IntegrationPin> m_pins;
};

// Drawing helpers of the pins for QML.
class PinStyle : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // The state mark beside the label: none while working (the dots show), a check when done, "!" on error.
    Q_INVOKABLE [[nodiscard]] static QString mark(const QString &state);
    Q_INVOKABLE [[nodiscard]] static QColor markColor(const QString &state);
    // The opacity of working dot `index` (0…2) at `seconds`: a wave running through the three.
    Q_INVOKABLE [[nodiscard]] static double dotOpacity(double seconds, int index);
};
