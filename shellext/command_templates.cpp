#include "shellext/command_templates.hpp"

#include "platform/base/paths.hpp"

namespace quarno::shellext {
namespace {

// The template cut into pieces: its own text, and text put in for placeholders,
// which later placeholders never look into.
struct Piece {
  std::string text;
  bool from_template;
};

class TemplateText {
 public:
  explicit TemplateText(std::string_view text) { pieces_.push_back({std::string(text), true}); }

  // Replaces the first occurrence of `placeholder` in the template's own text.
  void ReplaceFirst(std::string_view placeholder, const std::string& replacement) {
    for (size_t i = 0; i < pieces_.size(); ++i) {
      if (!pieces_[i].from_template) continue;
      const size_t at = pieces_[i].text.find(placeholder);
      if (at == std::string::npos) continue;
      Split(i, at, placeholder.size(), replacement);
      return;
    }
  }

  // The three-character form: looks at the first "%" of the template's own text
  // only; `make` turns the three characters into the replacement.
  template <typename Make>
  void ReplaceExtensionForm(Make make) {
    for (size_t i = 0; i < pieces_.size(); ++i) {
      if (!pieces_[i].from_template) continue;
      const std::string& text = pieces_[i].text;
      const size_t at = text.find('%');
      if (at == std::string::npos) continue;
      if (at + 4 < text.size() && text[at + 4] == '%') {
        Split(i, at, 5, make(text.substr(at + 1, 3)));
      }
      return;
    }
  }

  std::string Joined() const {
    std::string result;
    for (const Piece& piece : pieces_) result += piece.text;
    return result;
  }

  // The program's arguments: blanks and tabs of the template's own text
  // separate them and its double quotes group and are dropped; the text put in
  // for a placeholder stays whole in its argument, whatever it holds.
  std::vector<std::string> Arguments() const {
    std::vector<std::string> arguments;
    std::string current;
    bool in_argument = false;
    bool quoted = false;
    for (const Piece& piece : pieces_) {
      if (!piece.from_template) {
        current += piece.text;
        in_argument = true;
        continue;
      }
      for (char c : piece.text) {
        if (c == '"') {
          quoted = !quoted;
          in_argument = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
          if (in_argument) arguments.push_back(current);
          current.clear();
          in_argument = false;
        } else {
          current += c;
          in_argument = true;
        }
      }
    }
    if (in_argument) arguments.push_back(current);
    return arguments;
  }

 private:
  void Split(size_t index, size_t at, size_t length, const std::string& replacement) {
    const std::string text = pieces_[index].text;
    std::vector<Piece> parts;
    parts.push_back({text.substr(0, at), true});
    parts.push_back({replacement, false});
    parts.push_back({text.substr(at + length), true});
    pieces_.erase(pieces_.begin() + static_cast<std::ptrdiff_t>(index));
    pieces_.insert(pieces_.begin() + static_cast<std::ptrdiff_t>(index), parts.begin(),
                   parts.end());
  }

  std::vector<Piece> pieces_;
};

// A name that is all extension (".bashrc", ".zip") keeps it: an empty stem would
// make ".zip" of every dotfile in the folder, and extract ".zip" into the folder
// itself. A stem of "." or ".." ("..zip", "...zip") names the folder or its
// parent just as well, so it is kept whole too.
std::string WithoutExtension(const std::string& path) {
  const std::string folder = ExtractFilePath(path);
  const std::string stem = path.substr(0, path.size() - ExtractFileExt(path).size());
  const std::string name = stem.substr(folder.size());
  return name.empty() || name == "." || name == ".." ? path : stem;
}

std::string BaseName(const std::string& path) {
  return WithoutExtension(ExtractFileName(path));
}

}  // namespace

std::string ExpandCaption(std::string_view caption_template, const std::string& first_path) {
  const std::string base = BaseName(first_path);
  TemplateText text(caption_template);
  text.ReplaceFirst("%ad%", base + PathDelim);
  text.ReplaceFirst("%f%", first_path);
  text.ReplaceExtensionForm([&](const std::string& ext) { return base + "." + ext; });
  return text.Joined();
}

std::vector<std::string> CommandArguments(std::string_view command_template,
                                          const std::string& first_path) {
  const std::string stem = WithoutExtension(first_path);
  TemplateText text(command_template);
  text.ReplaceFirst("%d%", ExtractFilePath(first_path));
  text.ReplaceFirst("%ad%", stem + PathDelim);
  text.ReplaceFirst("%f%", first_path);
  text.ReplaceExtensionForm([&](const std::string& ext) { return stem + "." + ext; });
  return text.Arguments();
}

}  // namespace quarno::shellext
