/*
 * Picks what happens to a file by its extension and reports failures through the engine's
 * messages. OpenFileWithTool is the entry point for files: it tries the two registry-related
 * extensions first, then hands over to OpenWithParameters or the desktop's opener. The import runs
 * in stages: read, ask, sort the lines by root, parse each root's text into a tree, and merge the
 * trees into the store. The store is opened after all parsing has succeeded, so a malformed file
 * leaves it unchanged.
 */
#include "engine/open_file.hpp"

#include <unistd.h>

#include <functional>
#include <map>

#include "engine/ark_dir.hpp"
#include "engine/command_line.hpp"
#include "platform/base/atomic_file.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/message_box.hpp"
#include "platform/base/open_document.hpp"
#include "platform/base/files.hpp"
#include "platform/base/paths.hpp"
#include "platform/base/process.hpp"
#include "platform/base/registry.hpp"
#include "platform/base/registry_store.hpp"
#include "platform/base/strings.hpp"

namespace quarno {

namespace {

// Keys of one root read from the file, merged into the store's keys.
void MergeKeys(RegistryKeyNode& target, const RegistryKeyNode& source) {
  // Merging adds and replaces but removes nothing: values and sub-keys that the source does not
  // name stay in the target.
  for (const RegistryValue& value : source.values) {
    target.SetValue(value.name, value.type, value.data);
  }
  for (const auto& sub : source.subkeys) MergeKeys(target.SubkeyOrNew(sub->name), *sub);
}

// Expects a trimmed line that starts with '['. The name must match one of the two roots in full,
// so "[-HKEY_CURRENT_USER\X]" yields "-HKEY_CURRENT_USER", which is not known.
HKEY RootOfKeyLine(const std::string& line, bool& known) {
  // "[HKEY_CURRENT_USER\Software\..." -> the root named before the first '\'.
  std::string name = line.substr(1);
  // Matters for a line naming a bare root, "[HKEY_CURRENT_USER]": without a '\' to cut at, the
  // bracket would stay in the name.
  if (!name.empty() && name.back() == ']') name.pop_back();
  const size_t slash = name.find('\\');
  if (slash != std::string::npos) name.resize(slash);
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_CLASSES_ROOT}) {
    if (SameText(name, RegistryRootName(root))) {
      known = true;
      return root;
    }
  }
  known = false;
  return 0;
}

}  // namespace

bool OpenWithParameters(TArkDir& engine, const std::string& file, const std::string& parameters) {
  // X_OK alone also holds for a folder that may be entered, hence the second test. A program that
  // fails to start is reported and is not passed on to the desktop's opener.
  if (::access(file.c_str(), X_OK) == 0 && FileExists(file)) {
    try {
      StartDetached(file, SplitCommandLine(parameters), ExtractFileDir(file));
      return true;
    } catch (const Exception& e) {
      engine.Message("Cannot run " + file + ": " + e.Message());
      return false;
    }
  }
  // A document goes to the desktop's opener, which has no way to take them.
  engine.Message("The parameters " + parameters + " are not passed: " + file +
                 " is not a program, and the desktop's opener takes none.");
  if (!OpenDocument(file)) {
    engine.Message("Cannot open " + file + ": the desktop's opener (xdg-open) failed.");
    return false;
  }
  return true;
}

bool OpenFileWithTool(TArkDir& engine, const std::string& file, const std::string& parameters) {
  // The extension tests come before the parameters are looked at, so parameters given with an INF
  // or REG file are ignored without a message.
  const std::string extension = UpperCase(ExtractFileExt(file));
  // The reason goes to the engine's messages, so the window names it in the
  // one box that reports the command's failure.
  if (extension == ".INF") {
    if (InstallInf(file, "") != 0) return true;
    engine.Message("Cannot install " + ExtractFileName(file) +
                   ": installing setup-information (INF) files is not available on this system.");
    return false;
  }
  if (extension == ".REG") {
    std::string why;
    if (ImportRegFile(file, why)) return true;
    engine.Message(why);
    return false;
  }
  if (!parameters.empty()) return OpenWithParameters(engine, file, parameters);
  if (!OpenDocument(file)) {
    engine.Message("Cannot open " + file + ": the desktop's opener (xdg-open) failed.");
    return false;
  }
  return true;
}

int InstallInf(const std::string& file, const std::string& section_suffix) {
  (void)file;
  (void)section_suffix;
  return 0;
}

bool ImportRegFile(const std::string& file, std::string& why) {
  std::string text;
  try {
    if (!ReadFileIfExists(file, text)) {
      why = "Cannot import " + file + ": the file does not exist.";
      return false;
    }
  } catch (const Exception& e) {
    why = "Cannot import " + file + ": " + e.Message();
    return false;
  }
  const int answer = MessageBox("Quarno",
                                "Import the registry keys of " + file +
                                    " into Quarno's registry?\r\n"
                                    "Existing values with the same names are replaced.",
                                MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
  // Any answer but Yes counts as a refusal. The question comes before the text is parsed, so the
  // user may agree and still get a parse error.
  if (answer != IDYES) {
    why = "The keys of " + file + " were not imported.";
    return false;
  }

  // The store's parser reads one root per text: the file's lines are sorted out
  // by the root of the key they follow.
  std::map<HKEY, std::string> texts;
  // 0 means that no key line has been met yet.
  HKEY current = 0;
  std::string error;
  size_t pos = 0;
  int line_no = 0;
  bool signed_off = false;
  // A UTF-8 byte order mark is skipped; left in place it would become part of the first line and
  // the REGEDIT4 comparison would fail.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
  while (pos < text.size() && error.empty()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(pos, end - pos);
    pos = end;
    // "\r\n", a lone '\r' and a lone '\n' each end one line. Blank lines are therefore counted
    // too, which keeps line_no equal to the line in the file.
    if (pos < text.size() && text[pos] == '\r') ++pos;
    if (pos < text.size() && text[pos] == '\n') ++pos;
    ++line_no;
    const std::string trimmed = Trim(line);
    if (!signed_off) {
      if (trimmed.empty()) continue;
      // Blank lines may precede the header, but its text must match exactly, including case.
      // Setting error ends the loop at its next test.
      if (trimmed != "REGEDIT4") error = "the file does not start with REGEDIT4";
      signed_off = true;
      continue;
    }
    if (!trimmed.empty() && trimmed.front() == '[') {
      bool known = false;
      current = RootOfKeyLine(trimmed, known);
      if (!known) {
        error = "line " + IntToStr(line_no) +
                ": only keys under HKEY_CURRENT_USER and "
                "HKEY_CLASSES_ROOT can be imported";
        break;
      }
    }
    // Before the first key only blank lines and ';' comments are accepted, and they are dropped.
    // Later lines are copied untrimmed, comments included.
    if (current == 0) {
      if (!trimmed.empty() && trimmed.front() != ';') {
        error = "line " + IntToStr(line_no) + ": a value before the first key";
      }
      continue;
    }
    // Keys of the two roots may alternate in the file. With [HKEY_CURRENT_USER\A],
    // [HKEY_CLASSES_ROOT\B], [HKEY_CURRENT_USER\C], one text receives A and C and the other B,
    // each under its own header line.
    std::string& chunk = texts[current];
    if (chunk.empty()) chunk = "REGEDIT4\n";
    chunk += line + "\n";
  }
  // Reached with signed_off still false when the file has no bytes or only blank lines.
  if (error.empty() && !signed_off) error = "the file is empty";

  std::map<HKEY, RegistryKeyNode> trees;
  for (const auto& [root, chunk] : texts) {
    if (!error.empty()) break;
    // Hides the parameter of the same name: the parser's reason travels through error and gets its
    // root's name in front before the caller sees it.
    std::string why;
    if (!ParseRegistryText(chunk, RegistryRootName(root), trees[root], why)) {
      error = RegistryRootName(root) + ", " + why;
    }
  }
  if (!error.empty()) {
    why = "Cannot import " + file + ": " + error + ". Nothing was imported.";
    return false;
  }
  try {
    RegistryStore store;
    for (const auto& [root, tree] : trees) {
      // The init-capture gives the lambda a real reference, since C++17 does not let a structured
      // binding be captured directly.
      store.Update(root, [&tree = tree](RegistryKeyNode& keys) {
        MergeKeys(keys, tree);
        return true;
      });
    }
  } catch (const Exception& e) {
    why = "Cannot import " + file + ": " + e.Message();
    return false;
  }
  return true;
}

bool OpenFolderWithTool(TArkDir& engine, const std::string& folder) {
  if (!OpenDocument(folder)) {
    engine.Message("Cannot open the folder " + folder +
                   ": the desktop's opener (xdg-open) failed.");
    return false;
  }
  return true;
}

}  // namespace quarno
