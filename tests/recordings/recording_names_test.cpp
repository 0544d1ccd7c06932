/*
 * Checks the file name built from a key index and a view, against the hand-written stems and a few
 * literal names, and that other indexes throw.
 */
#include "recordings/recording_names.h"
#include "support/key_spellings.h"

#include <gtest/gtest.h>

#include <set>

using harmony::HarmonicView;
using recordings::KeyRecordingFileName;

TEST(KeyRecordingFileName, NamesBothRecordingsOfEveryKey)
{
    std::set<std::string> names;
    for (const auto& key : testdata::Keys) {
        const std::string stem(key.stem);
        EXPECT_EQ(KeyRecordingFileName(key.keyIndex, HarmonicView::Diatonic), stem + " maior.MID")
            << key.listText;
        EXPECT_EQ(KeyRecordingFileName(key.keyIndex, HarmonicView::SecondaryDominants),
                  stem + " dom.MID")
            << key.listText;
        names.insert(KeyRecordingFileName(key.keyIndex, HarmonicView::Diatonic));
        names.insert(KeyRecordingFileName(key.keyIndex, HarmonicView::SecondaryDominants));
    }
    // The set drops duplicates, so two keys sharing a stem would leave it two names short.
    EXPECT_EQ(names.size(), 2 * testdata::Keys.size());
    // Written out whole, because the loop above would still pass if a stem were wrong in both
    // places.
    EXPECT_TRUE(names.contains("do maior.MID"));
    EXPECT_TRUE(names.contains("dosus maior.MID"));
    EXPECT_TRUE(names.contains("dobem dom.MID"));
}

TEST(KeyRecordingFileName, RefusesWhatIsNotAKey)
{
    for (const std::int32_t notAKey : {harmony::NoKey, 1, 17, 0, -1})
        EXPECT_THROW(KeyRecordingFileName(notAKey, HarmonicView::Diatonic), std::out_of_range)
            << notAKey;
}
