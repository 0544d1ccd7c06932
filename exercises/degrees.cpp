// SPDX-FileCopyrightText: 2026 Projeto Tonivel
// SPDX-License-Identifier: GPL-3.0-or-later
#include "exercises/degrees.h"

#include "harmony/chord_tones.h"
#include "harmony/notes.h"

#include <array>

namespace exercises {

namespace {

// A scale degree's triad in a major key: its root's distance from the tonic along the
// line of fifths, and its third.
struct ScaleDegree
{
    std::string_view name;
    harmony::FifthsOffset root;
    harmony::FifthsOffset third;
};

constexpr std::array<ScaleDegree, 6> ScaleDegrees{{
    {"I", 0, harmony::MajorThird},
    {"ii", +2, harmony::MinorThird},
    {"iii", +4, harmony::MinorThird},
    {"IV", -1, harmony::MajorThird},
    {"V", +1, harmony::MajorThird},
    {"vi", +3, harmony::MinorThird},
}};

// The degrees a secondary dominant may lead to: not I (its dominant is V) nor iii, whose
// dominant's third falls off the note names in the sharpest keys.
constexpr std::array<std::string_view, 4> SecondaryTargets{"ii", "IV", "V", "vi"};

const ScaleDegree* FindDegree(std::string_view name)
{
    for (const ScaleDegree& degree : ScaleDegrees)
        if (degree.name == name)
            return &degree;
    return nullptr;
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

} // namespace

std::optional<std::string> NormalDegree(std::string_view text)
{
    text = Trimmed(text);
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) {
        if (text == "V7" || FindDegree(text))
            return std::string(text);
        return std::nullopt;
    }
    const std::string_view dominant = Trimmed(text.substr(0, slash));
    const std::string_view target = Trimmed(text.substr(slash + 1));
    if (dominant != "V" && dominant != "V7")
        return std::nullopt;
    for (std::string_view allowed : SecondaryTargets)
        if (target == allowed)
            return std::string(dominant) + " / " + std::string(target);
    return std::nullopt;
}

std::optional<DegreeChord> ChordOfDegree(std::int32_t keyIndex, std::string_view degree)
{
    const std::optional<std::string> normal = NormalDegree(degree);
    if (!normal || !harmony::IsKey(keyIndex))
        return std::nullopt;
    const std::size_t slash = normal->find(" / ");
    if (slash == std::string::npos && *normal != "V7") {
        const ScaleDegree& scale = *FindDegree(*normal);
        const int root = keyIndex + scale.root;
        return DegreeChord{
            *normal, {root, root + scale.third, root + harmony::PerfectFifth}, scale.name == "V"};
    }
    // A dominant: a major triad a fifth above the chord it leads to, with its minor
    // seventh in V7.
    const bool seventh = normal->starts_with("V7");
    const std::string target = slash == std::string::npos ? "I" : normal->substr(slash + 3);
    const int root = keyIndex + FindDegree(target)->root + harmony::PerfectFifth;
    DegreeChord chord{
        *normal, {root, root + harmony::MajorThird, root + harmony::PerfectFifth}, true};
    if (seventh)
        chord.tones.push_back(root + harmony::MinorSeventh);
    return chord;
}

} // namespace exercises
