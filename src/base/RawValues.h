#pragma once

#include <QString>

#include <optional>
#include <type_traits>

// The case of `Names` (a type listing `allCases` and naming each with a static `rawValue`) whose stored name is
// `raw`; none for a name it does not know, so a stale or hand-edited setting falls back to the caller's default.
template<typename Names>
auto caseWithRawValue(const QString &raw) -> std::optional<std::remove_cvref_t<decltype(Names::allCases[0])>>
{
    for (const auto value : Names::allCases) {
        if (Names::rawValue(value) == raw)
            return value;
    }
    return std::nullopt;
}
