// A file name that many records hold alike (the archive of every member of a
// listing): one copy of the text, shared, read like a const std::string. A copy
// of a 100,000-member list then costs no copies of the name, and a member costs
// no allocation of its own for it.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace quarno {

class TSharedName {
 public:
  TSharedName() = default;
  TSharedName(std::string text)  // NOLINT(google-explicit-constructor): reads as a string
      : text_(text.empty() ? nullptr : std::make_shared<const std::string>(std::move(text))) {}
  TSharedName(const char* text) : TSharedName(std::string(text)) {}  // NOLINT

  const std::string& str() const { return text_ ? *text_ : Empty(); }
  operator const std::string&() const { return str(); }  // NOLINT
  const char* c_str() const { return str().c_str(); }
  bool empty() const { return str().empty(); }
  std::size_t size() const { return str().size(); }
  char back() const { return str().back(); }

  // Whether both hold the very same copy (then their texts are equal too).
  bool SharesTextWith(const TSharedName& other) const { return text_ && text_ == other.text_; }

  friend bool operator==(const TSharedName& a, const TSharedName& b) {
    return a.text_ == b.text_ || a.str() == b.str();
  }
  friend bool operator==(const TSharedName& a, const std::string& b) { return a.str() == b; }
  friend bool operator==(const TSharedName& a, const char* b) { return a.str() == b; }
  friend bool operator==(const TSharedName& a, std::string_view b) { return a.str() == b; }
  friend std::string operator+(const TSharedName& a, std::string_view b) {
    return a.str() + std::string(b);
  }
  friend std::string operator+(std::string_view a, const TSharedName& b) {
    return std::string(a) + b.str();
  }
  friend std::ostream& operator<<(std::ostream& out, const TSharedName& name) {
    return out << name.str();
  }

 private:
  static const std::string& Empty() {
    static const std::string empty;
    return empty;
  }
  std::shared_ptr<const std::string> text_;
};

}  // namespace quarno
