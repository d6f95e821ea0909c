#include <gtest/gtest.h>

#include <string>

#include "runtime/unicode_lower.hpp"

using namespace torv;

TEST(UnicodeLower, FullMappingWithoutLocale) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"Work", "work"},
      {"\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9"},  // ÉTÉ -> été
      {"\xC4\xB0", "i\xCC\x87"},                   // İ -> i + combining dot above
      {"I", "i"},                                  // no Turkish dotless i
      {"Stra\xC3\x9F"
       "e",
       "stra\xC3\x9F"
       "e"},                                     // ß stays: lower-casing is not folding
      {"\xE1\xBA\x9E", "\xC3\x9F"},              // ẞ -> ß
      {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},  // Deseret, outside the BMP
      {"\xE1\xBE\x88", "\xE1\xBE\x80"},          // ᾈ -> ᾀ (not expanded)
      {"\xE2\x84\xAA", "k"},                     // Kelvin sign
      {"a\xFF"
       "B",
       "a\xFF"
       "b"},  // invalid bytes copied
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(unicode_lower(c.in), c.out) << c.in;
}

TEST(UnicodeLower, CapitalSigmaBecomesFinalAtTheEndOfAWord) {
  const std::string sigma = "\xCE\xA3", small = "\xCF\x83", final_sigma = "\xCF\x82";
  const std::string alpha = "\xCE\x91", small_alpha = "\xCE\xB1";
  EXPECT_EQ(unicode_lower(alpha + sigma), small_alpha + final_sigma);
  EXPECT_EQ(unicode_lower(sigma), small);  // no cased letter before it
  EXPECT_EQ(unicode_lower(alpha + sigma + alpha), small_alpha + small + small_alpha);
  EXPECT_EQ(unicode_lower(alpha + sigma + " x"), small_alpha + final_sigma + " x");
  EXPECT_EQ(unicode_lower(alpha + "'" + sigma), small_alpha + "'" + final_sigma);  // apostrophe is skipped
  EXPECT_EQ(unicode_lower(alpha + sigma + "'a"), small_alpha + small + "'a");
}
