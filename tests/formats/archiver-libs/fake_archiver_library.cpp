// A stand-in archiver library for the wrapper tests, built once under every library
// file name. It records the last command line and owner window, answers listings with
// two fixed members for files that start with "FAKE", and, while an owner window is
// registered, posts one progress message per command through the host functions.
#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/libs/tar32/archiver_abi.hpp"

using namespace quarno;

namespace {

// Exports the entry points of ten libraries from one macro and a smaller Unbel set by hand, all
// sharing the variables below. Command entries pass through Command, which records its input, may
// send a message to the owner and picks the result code. Opens and type checks look only at the
// first bytes of the file, through Head. A listing must start with a FindFirst, which sets the
// countdown that Next runs down. Nothing resets the recorded state between calls, so the Fake
// functions return what the latest call to touch it left.
std::string last_command;
std::string last_entry;
ArcWindow owner = 0;
// Stays -1 until a message has been answered, which tells "none sent" from an answer of 0. A
// command that sends nothing leaves the earlier answer in place.
int progress_answer = -1;
// Counts runs of Command only; listings, checks and memory extraction do not raise it.
int calls = 0;

// Returns at most 15 bytes. A null path becomes an empty name that cannot be opened, and a file
// that cannot be read gives an empty string, so callers need no error check of their own.
std::string Head(const char* path) {
  std::ifstream in(path ? path : "", std::ios::binary);
  char buffer[16] = {};
  in.read(buffer, sizeof buffer - 1);
  return std::string(buffer, static_cast<size_t>(in.gcount()));
}

int Command(const char* entry, const char* command, char* output, std::uint32_t size) {
  ++calls;
  last_entry = entry;
  last_command = command ? command : "";
  // The text is cut to fit with its terminator: a size of 6 turns "ran Unlha" into "ran U".
  if (output && size > 0) std::snprintf(output, size, "ran %s", entry);
  if (owner != 0) {
    // The host functions are looked up by name in the running process at each command, so the
    // library loads without them; if either is absent, no message goes out.
    auto reg = reinterpret_cast<HostRegisterMessageFunc>(dlsym(RTLD_DEFAULT, kHostRegisterMessageSymbol));
    auto send = reinterpret_cast<HostSendMessageFunc>(dlsym(RTLD_DEFAULT, kHostSendMessageSymbol));
    if (reg && send) {
      // The record lives on this stack frame and is passed by address, so the receiver may use it
      // only until send returns.
      ArcExtractingInfo info;
      std::memset(&info, 0, sizeof info);
      info.FileSize = 1234;
      info.WriteSize = 1234;
      std::strcpy(info.SourceFileName, "dir/file.txt");
      progress_answer = static_cast<int>(
          send(owner, reg(kArcExtractMessageName), kArcStateBegin, reinterpret_cast<std::intptr_t>(&info)));
    }
  }
  // "FAIL" anywhere in the line counts, even inside a file name. The output and the message have
  // already been delivered by then.
  if (last_command.find("FAIL") != std::string::npos) return kArcErrorCrc;
  return 0;
}

// 7 is the one handle given out, and the macro's find functions compare against it; 0 means the
// file was not accepted.
ArcHandle Open(const char* path) { return Head(path).rfind("FAKE", 0) == 0 ? 7 : 0; }

// One countdown serves every handle and prefix, so two listings cannot run side by side.
int records_left = 0;

// Counts down from 2: at 2 it fills docs/readme.txt, at 1 empty.dat, and at 0 it returns -1 and
// leaves the record untouched.
int Next(ArcMemberRecord* record) {
  if (records_left <= 0) return -1;
  std::memset(record, 0, sizeof *record);
  if (records_left == 2) {
    record->OriginalSize = 1000;
    record->CompressedSize = 250;
    record->Crc = 0x1A2B;
    record->DosDate = 0x2821;
    record->DosTime = 0x6000;
    std::strcpy(record->FileName, "docs/readme.txt");
  } else {
    record->OriginalSize = 0;
    record->CompressedSize = 0;
    // Needs more than 16 bits, unlike the first member's 0x1A2B. The date and time of this member
    // stay 0 from the memset.
    record->Crc = 0x12345;
    std::strcpy(record->FileName, "empty.dat");
  }
  --records_left;
  return 0;
}

}  // namespace

// P is pasted into the function names and turned into text for the record: Unlha gives
// UnlhaCheckArchive, which with mode 2 records "UnlhaCheckArchive:2". C linkage keeps the exported
// names plain so they can be looked up by name. A repeated FindFirst starts the listing again.
#define FAKE_ENTRIES(P)                                                                       \
  extern "C" {                                                                                \
  int P(ArcWindow, const char* c, char* o, std::uint32_t s) { return Command(#P, c, o, s); }   \
  ArcHandle P##OpenArchive(ArcWindow, const char* path, std::uint32_t) { return Open(path); } \
  int P##FindFirst(ArcHandle h, const char*, ArcMemberRecord* r) {                            \
    if (h != 7) return kArcErrorHarcNotOpened;                                                \
    records_left = 2;                                                                         \
    return Next(r);                                                                           \
  }                                                                                           \
  int P##FindNext(ArcHandle h, ArcMemberRecord* r) {                                          \
    return h == 7 ? Next(r) : kArcErrorHarcNotOpened;                                         \
  }                                                                                           \
  int P##CloseArchive(ArcHandle) { return 0; }                                                \
  int P##CheckArchive(const char* path, int mode) {                                           \
    last_entry = #P "CheckArchive:" + std::to_string(mode);                                   \
    return Head(path).rfind("FAKE", 0) == 0 ? 1 : 0;                                          \
  }                                                                                           \
  int P##SetOwnerWindowEx(ArcWindow w, void*) {                                               \
    owner = w;                                                                                \
    return 1;                                                                                 \
  }                                                                                           \
  int P##KillOwnerWindowEx(ArcWindow) {                                                       \
    owner = 0;                                                                                \
    return 1;                                                                                 \
  }                                                                                           \
  int P##ExtractMem(ArcWindow, const char* c, unsigned char* b, std::uint32_t s, void*, void*, \
                    std::uint32_t* w) {                                                       \
    last_entry = #P "ExtractMem";                                                             \
    last_command = c;                                                                         \
    if (b && s >= 2) std::memcpy(b, "hi", 2);                                                 \
    if (w) *w = 2;                                                                            \
    return 0;                                                                                 \
  }                                                                                           \
  }

FAKE_ENTRIES(Unlha)
FAKE_ENTRIES(Unarj)
FAKE_ENTRIES(Tar)
FAKE_ENTRIES(Unrar)
FAKE_ENTRIES(Cab)
FAKE_ENTRIES(Bga)
FAKE_ENTRIES(UnGCA)
FAKE_ENTRIES(Yz1)
FAKE_ENTRIES(UnZip)
FAKE_ENTRIES(Zip)

extern "C" {
// This set has no open call: the search takes the path itself, accepts any handle and records
// both.
int UnbelFindFirst(ArcHandle h, const char* path, ArcMemberRecord* r) {
  last_entry = std::string("UnbelFindFirst:") + path + ":" + std::to_string(h);
  records_left = 2;
  return Next(r);
}
int UnbelFindNext(ArcHandle, ArcMemberRecord* r) { return Next(r); }
int UnbelCheckArchive(const char*, int) { return 0; }
int Unbel(ArcWindow, const char* c, char* o, std::uint32_t s) { return Command("Unbel", c, o, s); }
// Stricter than TarCheckArchive: a file that starts with "FAKE" but continues with neither TGZ nor
// TAR passes that check and still gives 0 here.
int TarGetArchiveType(const char* path) {
  const std::string head = Head(path);
  if (head.rfind("FAKETGZ", 0) == 0) return 2;
  if (head.rfind("FAKETAR", 0) == 0) return 1;
  return 0;
}
// Read back by the tests.
const char* FakeLastCommand() { return last_command.c_str(); }
// The pointer leads into the live string, so copy the text before another call changes it.
const char* FakeLastEntry() { return last_entry.c_str(); }
ArcWindow FakeOwner() { return owner; }
int FakeProgressAnswer() { return progress_answer; }
int FakeCalls() { return calls; }
}
