/*
 * Picks one of five notch forms from the state's flags and gives each form a size derived from the
 * measured notch, a pair of corner radii and a lower-case name.
 */
#include "NotchLayout.h"

#include "app/PelloState.h"

#include <algorithm>

using namespace Qt::StringLiterals;

NotchLayout::Form NotchLayout::form(bool panelOpen, bool hasNotice, bool busy, bool hovering)
{
    if (panelOpen)
        return Form::Panel;
    // Busy alone shows only the ears; busy while hovered opens fully, as a notice does.
    if (hasNotice || (busy && hovering))
        return Form::Open;
    if (hovering)
        return Form::Hint;
    if (busy)
        return Form::Ears;
    return Form::Closed;
}

NotchLayout::Form NotchLayout::form(const PelloState &state)
{
    return form(state.panel().has_value(), state.notice().has_value(), state.isBusy(), state.hovering());
}

QSizeF NotchLayout::size(Form form) const
{
    const double w = m_notch.width();
    const double h = m_notch.height();
    switch (form) {
    case Form::Closed:
        return {w, h};
    case Form::Ears:
        return {w + 92, h};
    case Form::Hint:
        // For a 190 × 27 notch, Hint is max(400, 410) × 69 = 410 × 69 and Open is max(480, 490) ×
        // 103 = 490 × 103.
        return {std::max(400.0, w + 220), h + 42};
    case Form::Open:
        return {std::max(480.0, w + 300), h + 76};
    case Form::Panel:
        // The panel's width is a fixed 860 whatever the notch width; only its height follows the
        // notch.
        return {860, h + 560};
    }
    // Reached only for a value outside the enum, which falls back to the closed size.
    return {w, h};
}

NotchLayout::Radii NotchLayout::radii(Form form)
{
    switch (form) {
    case Form::Closed:
        return {6, 10};
    case Form::Ears:
        return {7, 12};
    case Form::Hint:
        return {14, 24};
    case Form::Open:
        return {14, 24};
    case Form::Panel:
        return {16, 30};
    }
    return {6, 10};
}

QString NotchLayout::name(Form form)
{
    switch (form) {
    case Form::Closed:
        return u"closed"_s;
    case Form::Ears:
        return u"ears"_s;
    case Form::Hint:
        return u"hint"_s;
    case Form::Open:
        return u"open"_s;
    case Form::Panel:
        return u"panel"_s;
    }
    return u"closed"_s;
}
