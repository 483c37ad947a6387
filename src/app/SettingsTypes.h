/*
 * Declares the cursor style and colour choices as gadget-wrapped enums, each with an allCases list
 * and raw-string conversion, plus a QColor lookup for colours; the aliases give the enums short
 * names.
 */
#pragma once

#include "platform/Permission.h"

#include <QColor>
#include <QObject>
#include <QString>

#include <optional>

// Shape of the agent's on-screen cursor.
class CursorStyles
{
    Q_GADGET
public:
    enum class Style { Arrow, Dot, Ring };
    Q_ENUM(Style)
    static constexpr Style allCases[] = {Style::Arrow, Style::Dot, Style::Ring};
    [[nodiscard]] static QString rawValue(Style style);
    [[nodiscard]] static std::optional<Style> fromRawValue(const QString &raw);
};
using CursorStyle = CursorStyles::Style;

// Colour of the agent's cursor and of its drawings.
class CursorColors
{
    Q_GADGET
public:
    enum class Color { Blue, Ink, Coral, Mint };
    Q_ENUM(Color)
    static constexpr Color allCases[] = {Color::Blue, Color::Ink, Color::Coral, Color::Mint};
    [[nodiscard]] static QString rawValue(Color color);
    [[nodiscard]] static std::optional<Color> fromRawValue(const QString &raw);
    // Ink, Coral and Mint are fixed RGB values; only Blue follows the theme.
    [[nodiscard]] static QColor color(Color color);
};
using CursorColor = CursorColors::Color;
