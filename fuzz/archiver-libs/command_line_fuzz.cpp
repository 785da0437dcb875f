// The libraries' command-line reader on arbitrary text, and a round trip: names cut
// from the input, passed through the component's builder, must come back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "formats/archiver-libs/archiver_options.hpp"
#include "platform/libs/tar32/arc_command_line.hpp"
#include "platform/libs/tar32/arc_library_core.hpp"

using namespace quarno;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  // "@file" would read files of this machine; the fuzzer keeps to its own bytes.
  for (char& c : text) {
    if (c == '@') c = '#';
  }
  try {
    arclib::ParseCommandLine(text, {"-f", "-o"});
    arclib::ParseCommandLine(text, {});
  } catch (const arclib::CommandLineError&) {
  }

  // Names: the input split at NUL bytes; names without NUL are what the builder takes.
  FileArguments names;
  std::vector<std::string> expected;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\0', start);
    if (end == std::string::npos) end = text.size();
    std::string name = text.substr(start, end - start);
    if (!name.empty()) {
      names.push_back(name);
      expected.push_back(name);
    }
    start = end + 1;
  }
  TArchiverOptions options;
  TCmdOpt cmd;
  cmd.AddArchiveAndFolder("/archive.tar", "/target");
  cmd.AddFiles(options, false, names);
  const arclib::ParsedCommand parsed = arclib::ParseCommandLine("x" + cmd.Text, {});
  if (parsed.archive != "/archive.tar" || parsed.folder != "/target/" ||
      parsed.files.size() != expected.size()) {
    std::abort();
  }
  for (size_t i = 0; i < expected.size(); ++i) {
    if (arclib::NormalizeMemberName(parsed.files[i]) != arclib::NormalizeMemberName(expected[i])) {
      std::abort();
    }
  }
  return 0;
}
