// The decoders refuse an empty file.
#include <gtest/gtest.h>

#include "formats/formats.h"

TEST(decode, emptyrefused) { EXPECT_EQ(decode(nullptr, 0, F_AUTO, P_AUTO, nullptr), -1); }
