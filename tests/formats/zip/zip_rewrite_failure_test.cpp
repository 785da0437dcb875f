// How a failed rewrite (rename, spanning) is reported and what result it gives: the
// one mapping every rewrite's catch hands what was thrown to.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

#include "formats/zip/zip_messages.hpp"
#include "formats/zip/zip_rewrite_support.hpp"

namespace quarno {
namespace {

// The ids start at 0, so an id that is still 0 afterwards shows that its callback was not called.
struct Reported {
  int exception_id = 0;
  int message_id = 0;
  std::string extra;
};

// Gives the result for whatever `throw_it` throws. RewriteFailure is handed two callbacks but no
// exception, so it has to be called inside the catch block, while the exception is still the
// current one. 0 comes back only when nothing was thrown.
template <typename Throw>
int Fail(Throw throw_it, Reported& reported) {
  try {
    throw_it();
  } catch (...) {
    return zipio::RewriteFailure(
        [&](const EZipKit& e) { reported.exception_id = e.Id(); },
        [&](int id, const std::string& extra) {
          reported.message_id = id;
          reported.extra = extra;
        });
  }
  return 0;
}

TEST(ZipRewriteFailure, EachKindOfFailureIsReportedWithItsResult) {
  Reported zip;
  EXPECT_EQ(Fail([] { throw EZipKit(ZM_RenameSpanned); }, zip), -7);
  EXPECT_EQ(zip.exception_id, ZM_RenameSpanned);
  EXPECT_EQ(zip.message_id, 0);

  Reported memory;
  EXPECT_EQ(Fail([] { throw std::bad_alloc(); }, memory), -8);
  EXPECT_EQ(memory.exception_id, 0);
  EXPECT_EQ(memory.message_id, ZM_OutOfMemory);
  EXPECT_EQ(memory.extra, "");

  Reported other;
  EXPECT_EQ(Fail([] { throw std::runtime_error("disk on fire"); }, other), -9);
  EXPECT_EQ(other.message_id, ZM_SpanUnknownError);
  EXPECT_EQ(other.extra, "disk on fire");
}

// The int leaves the mapping again and neither callback runs, so a caller gets no result that
// would pass for a handled failure.
TEST(ZipRewriteFailure, WhatIsNoStdExceptionGoesOnUp) {
  Reported reported;
  EXPECT_THROW(Fail([] { throw 42; }, reported), int);
  EXPECT_EQ(reported.exception_id, 0);
  EXPECT_EQ(reported.message_id, 0);
}

}  // namespace
}  // namespace quarno
