#pragma once

#include <QSizeF>
#include <QString>

class PelloState;

// The notch's size and the shapes that grow out of it.
class NotchLayout
{
public:
    // In order of growth.
    enum class Form { Closed, Ears, Hint, Open, Panel };

    struct Radii
    {
        double top = 0;
        double bottom = 0;
        friend bool operator==(const Radii &, const Radii &) = default;
    };

    explicit NotchLayout(QSizeF notch)
        : m_notch(notch)
    {
    }

    [[nodiscard]] QSizeF notch() const { return m_notch; }

    // First match wins: panel open, notice, busy and hovering, hovering, busy, otherwise closed.
    [[nodiscard]] static Form form(bool panelOpen, bool hasNotice, bool busy, bool hovering);
    [[nodiscard]] static Form form(const PelloState &state);

    [[nodiscard]] QSizeF size(Form form) const;
    [[nodiscard]] static Radii radii(Form form);
    // hint, open and panel.
    [[nodiscard]] static bool isBig(Form form) { return form >= Form::Hint; }

    [[nodiscard]] static QString name(Form form);

private:
    QSizeF m_notch;
};
