/*
 * Checks that a kernel file system, a missing path and an empty path all answer false.
 */
#include "engine/removable_drive.hpp"

#include <gtest/gtest.h>

namespace quarno {
namespace {

TEST(RemovableDrive, PlacesThatAreNoDriveAreNotRemovable) {
  EXPECT_FALSE(IsRemovableDrive("/proc"));
  EXPECT_FALSE(IsRemovableDrive("/no/such/place"));
  EXPECT_FALSE(IsRemovableDrive(""));
}

}  // namespace
}  // namespace quarno
