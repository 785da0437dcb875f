/*
 * Throws a file-open error and catches it as its stream-error base, checking that both accessors
 * return the exact text.
 */
#include "platform/base/exceptions.hpp"

#include <gtest/gtest.h>

namespace quarno {
namespace {

TEST(Exceptions, FileErrorsAreStreamErrorsAndCarryTheirMessage) {
  try {
    throw EFOpenError("Cannot open file \"x\".");
  } catch (const EStreamError& e) {
    EXPECT_EQ(e.Message(), "Cannot open file \"x\".");
    EXPECT_STREQ(e.what(), "Cannot open file \"x\".");
    return;
  }
  FAIL() << "EFOpenError was not caught as EStreamError";
}

}  // namespace
}  // namespace quarno
