/*
 * Turns an archiver command line into a command word, switches, an archive, a target folder and
 * member names. ParseCommandLine cuts off the word, has Tokenize split the rest, and sorts the
 * tokens in one pass from left to right, where a token's meaning depends on whether the archive
 * has been seen yet. Names given as "@file" go through ReadResponseFile, which splits the file's
 * content with the same Tokenize. Text that cannot be read ends the parse with a CommandLineError.
 */
#include "platform/libs/tar32/arc_command_line.hpp"

#include <fstream>
#include <sstream>

#include "platform/libs/tar32/archiver_abi.hpp"

namespace quarno::arclib {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool EndsWithSeparator(const std::string& text) {
  return !text.empty() && (text.back() == '/' || text.back() == '\\');
}

// Response files are small lists of names; a larger one is refused.
constexpr std::streamsize kMaxResponseFile = 64 << 20;

void ReadResponseFile(const std::string& name, std::vector<std::string>& files) {
  std::ifstream in(name, std::ios::binary);
  if (!in) throw CommandLineError{kArcErrorResponseRead};
  std::string content;
  char buffer[65536];
  while (in) {
    in.read(buffer, sizeof buffer);
    // The last read usually comes up short and fails the stream, yet its bytes count: a file of
    // 70000 bytes arrives as 65536 and then 4464.
    content.append(buffer, static_cast<size_t>(in.gcount()));
    if (static_cast<std::streamsize>(content.size()) > kMaxResponseFile) {
      throw CommandLineError{kArcErrorResponseRead};
    }
  }
  std::vector<CommandToken> tokens;
  if (!Tokenize(content, tokens)) throw CommandLineError{kArcErrorResponseRead};
  for (CommandToken& token : tokens) {
    // Names from the file go straight to the list, so one that starts with "-" or "@" has no
    // special meaning there.
    if (!token.text.empty()) files.push_back(std::move(token.text));
  }
}

}  // namespace

// Appends to tokens without clearing it; after a false return the tokens before the open quote are
// still in it.
bool Tokenize(std::string_view text, std::vector<CommandToken>& tokens) {
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i >= text.size()) break;
    CommandToken token;
    // A quote opens quoted text only at the start of a token: a"b c" without a leading quote
    // splits into a"b and c".
    if (text[i] == '"') {
      token.quoted = true;
      ++i;
      bool closed = false;
      while (i < text.size()) {
        if (text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            token.text += '"';
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        token.text += text[i++];
      }
      if (!closed) return false;
    } else {
      while (i < text.size() && !IsBlank(text[i])) token.text += text[i++];
    }
    tokens.push_back(std::move(token));
  }
  return true;
}

bool ParsedCommand::HasSwitch(std::string_view name) const {
  for (const std::string& s : switches) {
    if (s == name) return true;
  }
  return false;
}

std::optional<std::string> ParsedCommand::SwitchValue(std::string_view prefix) const {
  for (const std::string& s : switches) {
    // A switch equal to the prefix gives an empty value, which differs from nullopt for no such
    // switch.
    if (s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0) {
      return s.substr(prefix.size());
    }
  }
  return std::nullopt;
}

ParsedCommand ParseCommandLine(std::string_view text, const std::set<std::string>& value_switches) {
  ParsedCommand command;
  // The word runs up to the first blank; an empty word leaves the line starting blank.
  size_t blank = 0;
  while (blank < text.size() && !IsBlank(text[blank])) ++blank;
  command.word = std::string(text.substr(0, blank));
  std::vector<CommandToken> tokens;
  if (!Tokenize(text.substr(blank), tokens)) throw CommandLineError{kArcErrorCommandName};
  bool archive_seen = false;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const CommandToken& token = tokens[i];
    // An empty pair of quotes is dropped here, so the looks at text[0] below always have a
    // character.
    if (token.text.empty()) continue;
    const bool dash = token.text[0] == '-';
    // Before the archive a quoted switch is still a switch ("-jo..." in quotes); after
    // it only a bare one is, so names in quotes never read as switches.
    const bool is_switch = dash && (!token.quoted || !archive_seen);
    if (is_switch) {
      // The next token is taken as the value even if it starts with "-". At the end of the line
      // there is none, and the switch is kept as a plain one.
      if (value_switches.count(token.text) != 0 && i + 1 < tokens.size()) {
        const std::string& value = tokens[++i].text;
        if (token.text == "-f") {
          command.archive = value;
          archive_seen = true;
        } else if (token.text == "-o") {
          command.folder = value;
        } else {
          // Joined so that SwitchValue can find it: "-z" followed by "9" is stored as "-z9".
          command.switches.push_back(token.text + value);
        }
        continue;
      }
      command.switches.push_back(token.text);
      continue;
    }
    if (!archive_seen) {
      command.archive = token.text;
      archive_seen = true;
      continue;
    }
    if (token.text[0] == '@' && token.text.size() > 1) {
      ReadResponseFile(token.text.substr(1), command.files);
      continue;
    }
    // Only the first such name becomes the folder, and only if "-o" has not set it; later ones
    // count as members.
    if (command.folder.empty() && token.quoted && EndsWithSeparator(token.text)) {
      command.folder = token.text;
      continue;
    }
    command.files.push_back(token.text);
  }
  return command;
}

}  // namespace quarno::arclib
