/*
 * Keeps the pins in creation order in a list but shows them to QML reversed, so list-model row 0
 * is the newest pin; rowOf and the reversed lookup in data translate between the two orders. show
 * updates a provider's existing pin in place or appends a new one, which appears at the top, and
 * removeFinished drops a provider's pin only while it is not working. State text converts both
 * ways through stateFrom and stateName, and the PinStyle helpers derive the mark, its colour and
 * the working-dot opacity from that text.
 */
#include "PinModel.h"

#include "panel/Theme.h"

#include <QUuid>

#include <cmath>

using namespace Qt::StringLiterals;

IntegrationPin::State IntegrationPin::stateFrom(const QString &text)
{
    // Matching is exact and case-sensitive, so "Done" or "failed" fall through to Working.
    if (text == u"done")
        return State::Done;
    if (text == u"error")
        return State::Error;
    return State::Working;
}

QString IntegrationPin::stateName(State state)
{
    switch (state) {
    case State::Working:
        return u"working"_s;
    case State::Done:
        return u"done"_s;
    case State::Error:
        return u"error"_s;
    }
    // Reached only for a value outside the three enumerators, and then yields an empty name.
    return {};
}

PinModel::PinModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void PinModel::show(const QString &provider, IntegrationPin::State state, const QString &label)
{
    // A linear scan; a match returns before any append, so the list holds at most one pin per
    // provider.
    for (qsizetype i = 0; i < m_pins.size(); ++i) {
        IntegrationPin &pin = m_pins[i];
        if (pin.provider != provider)
            continue;
        pin.label = label;
        pin.state = state;
        // The pin at list position i sits at row size−1−i: with three pins, position 0 is row 2.
        const QModelIndex at = index(rowOf(i));
        // Mark and mark colour follow from the state, so they are announced with it; id and
        // provider never change here.
        Q_EMIT dataChanged(at, at, {LabelRole, StateRole, MarkRole, MarkColorRole});
        return;
    }
    // Appending to the end of m_pins puts the new pin at row 0, so the insertion is announced at
    // the top.
    beginInsertRows({}, 0, 0);
    m_pins.append({QUuid::createUuid().toString(QUuid::WithoutBraces), provider, label, state});
    endInsertRows();
    Q_EMIT countChanged();
}

void PinModel::removeFinished(const QString &provider)
{
    bool removed = false;
    // Walks backwards so removeAt never shifts a position still to be visited, and each row is
    // computed before its removal while the size is still the old one.
    for (qsizetype i = m_pins.size() - 1; i >= 0; --i) {
        if (m_pins[i].provider != provider || m_pins[i].state == IntegrationPin::State::Working)
            continue;
        const int row = rowOf(i);
        beginRemoveRows({}, row, row);
        m_pins.removeAt(i);
        endRemoveRows();
        removed = true;
    }
    if (removed)
        Q_EMIT countChanged();
}

int PinModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant PinModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    // Row 0 reads the last element, mirroring rowOf.
    const IntegrationPin &pin = m_pins.at(m_pins.size() - 1 - index.row());
    switch (role) {
    case IdRole:
        return pin.id;
    case ProviderRole:
        return pin.provider;
    case LabelRole:
        return pin.label;
    case StateRole:
        return IntegrationPin::stateName(pin.state);
    case MarkRole:
        return PinStyle::mark(IntegrationPin::stateName(pin.state));
    case MarkColorRole:
        return PinStyle::markColor(IntegrationPin::stateName(pin.state));
    default:
        return {};
    }
}

QHash<int, QByteArray> PinModel::roleNames() const
{
    return {{IdRole, "pinId"},       {ProviderRole, "provider"}, {LabelRole, "label"},
            {StateRole, "pinState"}, {MarkRole, "mark"},         {MarkColorRole, "markColor"}};
}

QString PinStyle::mark(const QString &state)
{
    switch (IntegrationPin::stateFrom(state)) {
    case IntegrationPin::State::Done:
        return u"✓"_s;
    case IntegrationPin::State::Error:
        return u"!"_s;
    case IntegrationPin::State::Working:
        break;
    }
    return {};
}

QColor PinStyle::markColor(const QString &state)
{
    // Anything that is not an error, working included, gets green.
    return IntegrationPin::stateFrom(state) == IntegrationPin::State::Error ? Theme::red() : Theme::green();
}

double PinStyle::dotOpacity(double seconds, int index)
{
    // Negative sine values are clamped to 0, so each dot rests at 0.3 for half of each 2π/5 ≈ 1.26
    // s period and peaks at 1.0, and the 0.8 phase step per index moves the peak from dot 0 to dot
    // 2; at seconds 0.5, dot 1 gives 0.3 + 0.7·sin(1.7) ≈ 0.99.
    return 0.3 + 0.7 * std::max(0.0, std::sin(5 * seconds - 0.8 * index));
}
