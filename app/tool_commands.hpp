// The main window's tool commands: self-extractors, conversion, merging,
// batch add and extract, name truncation, repair, whole-file protection,
// password removal, disk and zip spans, the content listing, and the
// commands on the archive file itself (move, copy, rename, delete, wipe).
#pragma once

#include <cstdint>
#include <string>

namespace quarno {

struct TDialogCommands;

void WireToolCommands(TDialogCommands& commands);

// The piece size of the disk-span dialog's size list entry.
std::int64_t DiskSpanSize(int entry);
// The archive extension of the batch-add dialog's type list entry.
std::string BatchAddExtension(int entry);
// The integer in an edit's text, or `fallback` when the text is no number.
std::int64_t NumberOr(const std::string& text, std::int64_t fallback);

}  // namespace quarno
