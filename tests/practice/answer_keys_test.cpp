// The keys of the answers, as a student reads them on the buttons' tooltips: the digit
// of the degree, Shift with the digit of the degree a secondary dominant leads to; no
// two answers of a level on one key.

#include "practice/answer_keys.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

namespace {

TEST(AnswerKeysTest, EachAnswerHasTheKeyOfItsDegree)
{
    using practice::ChordPlace;
    const std::pair<practice::Answer, std::string> cases[] = {
        {practice::Degree(1), "1"},
        {practice::Degree(2), "2"},
        {practice::Degree(4), "4"},
        {practice::Degree(7), "7"},
        {practice::DominantOver(2), "Shift+5"},  // V / V
        {practice::DominantOver(3), "Shift+6"},  // V / vi
        {practice::DominantOver(6), "Shift+2"},  // V / ii
        {practice::Seventh(0, false), "1"},      // I7+
        {practice::Seventh(1, false), "2"},      // ii7
        {practice::Seventh(3, false), "6"},      // vi7
        {practice::Seventh(0, true), "Shift+4"}, // V7 / IV
        {practice::Seventh(2, true), "Shift+6"}, // V7 / vi
    };
    for (const auto& [answer, key] : cases) {
        SCOPED_TRACE(std::string(answer.Text()));
        const auto found = practice::KeyOf(answer);
        ASSERT_TRUE(found);
        EXPECT_EQ(practice::KeyText(*found), key);
    }
}

TEST(AnswerKeysTest, EveryLevelHasOneKeyPerAnswer)
{
    for (const practice::Level& level : practice::Levels) {
        SCOPED_TRACE(std::string(level.listText));
        std::set<std::string> keys;
        for (const practice::Answer& answer : level.answers) {
            const auto key = practice::KeyOf(answer);
            ASSERT_TRUE(key) << answer.Text();
            EXPECT_TRUE(keys.insert(practice::KeyText(*key)).second) << answer.Text();
        }
    }
}

} // namespace
