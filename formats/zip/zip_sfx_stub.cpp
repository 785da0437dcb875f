#include "formats/zip/zip_sfx_stub.hpp"

#include "platform/base/paths.hpp"

namespace quarno {

int SfxSettingsBlockSize(const SfxSettings& s) {
  size_t size = 12 + s.Caption.size() + s.DefaultDir.size() + s.CommandLine.size() +
                s.Message.size();
  return static_cast<int>((size + 3) / 4 * 4);
}

std::string BuildSfxSettingsBlock(const SfxSettings& s) {
  const int size = SfxSettingsBlockSize(s);
  std::string block = "MPV";
  block += static_cast<char>(s.OptionBits);
  block += '\0';
  block += '\1';
  block += static_cast<char>(size & 0xFF);
  block += static_cast<char>((size >> 8) & 0xFF);
  for (const std::string* text : {&s.Caption, &s.DefaultDir, &s.CommandLine, &s.Message}) {
    block += static_cast<char>(text->size());
    block += *text;
  }
  block.resize(static_cast<size_t>(size), '\0');
  return block;
}

std::vector<std::string> SfxStubCandidates(const std::string& sfx_path,
                                           const std::vector<std::string>& folders) {
  std::vector<std::string> candidates;
  if (!sfx_path.empty() && sfx_path[0] == PathDelim) candidates.push_back(sfx_path);
  std::vector<std::string> names;
  if (!sfx_path.empty() && sfx_path.find(PathDelim) == std::string::npos)
    names.push_back(sfx_path);
  names.push_back("ZIPSFX.BIN");
  names.push_back("zipsfx.bin");
  for (const std::string& folder : folders) {
    if (folder.empty()) continue;
    for (const std::string& name : names) candidates.push_back(JoinPath(folder, name));
  }
  return candidates;
}

}  // namespace quarno
