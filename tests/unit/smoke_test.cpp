/*
 * Checks that text::toUpper upper-cases a short ASCII word.
 */
#include <gtest/gtest.h>
#include "text/text.h"
TEST(Smoke, Upper) { EXPECT_EQ(text::toUpper("abc"), "ABC"); }
