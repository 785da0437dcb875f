// File names that must leave room for an ending of ours: the name of an
// archive may take all 255 bytes a name may have, and the files we make beside
// it (its lock, the copy a rewrite writes) are named after it.
#pragma once

#include <cstddef>
#include <string>

namespace quarno {

// The most bytes one part of a path may have.
constexpr size_t kMostNameBytes = 255;

// `name` when it has at most `room` bytes; else its start (cut between
// characters) with "~" and eight hex digits that come from the whole name, in
// `room` bytes at most (`room` of nine or more): the same for every run, and different for two long
// names that start alike.
std::string ShortenedName(const std::string& name, size_t room);

}  // namespace quarno
