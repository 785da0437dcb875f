/*
 * Turns binary form definitions into their text form and loads either kind of file into a string
 * list. LoadFormFileToStrings reads the whole file, tests for the signature and either converts
 * the data or takes it as text. The conversion is a recursive descent: a component holds
 * properties and child components, and a property's value may hold further values or collections.
 * All reads move one shared cursor and all output passes one size check, so malformed input ends
 * in EReadError.
 */
#include "viewers/text/highlighters/form_file.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

#include <QString>

#include "platform/base/code_pages.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/string_list.hpp"

namespace quarno {
namespace {

// The order is the format: each name's position is the byte stored in the data, from vaNull at 0
// to vaDouble at 21. Inserting or moving a name would change how existing files are read.
enum ValueType : std::uint8_t {
  vaNull, vaList, vaInt8, vaInt16, vaInt32, vaExtended, vaString, vaIdent, vaFalse, vaTrue, vaBinary, vaSet,
  vaLString, vaNil, vaCollection, vaSingle, vaCurrency, vaDate, vaWString, vaInt64, vaUTF8String, vaDouble
};

// Component prefix flags, in the low nibble of a byte whose high nibble is F.
constexpr unsigned ffInherited = 1, ffChildPos = 2, ffInline = 4;

[[noreturn]] void Malformed(const char* what) { throw EReadError(std::string("Invalid form data: ") + what); }

// Resource files wrap the form: 0xFF, a 16-bit type (10), a zero-ended name,
// 16-bit flags and a 32-bit size.
std::string_view Unwrap(std::string_view data) {
  if (data.size() >= 3 && std::uint8_t(data[0]) == 0xFF && data[1] == 10 && data[2] == 0) {
    const std::size_t name_end = data.find('\0', 3);
    // Seven bytes are the name's zero, two of flags and four of size. With the name "A" the zero
    // is at 4 and the form starts at 11. The stored size is skipped, not compared with the data.
    if (name_end == std::string_view::npos || data.size() - name_end < 7) Malformed("resource header");
    data.remove_prefix(name_end + 7);
  }
  return data;
}

// Holds a view, not a copy, so the data must outlive the reader. An object serves one conversion,
// since Convert moves the output away.
class FormReader {
 public:
  explicit FormReader(std::string_view data) : data_(data) {}

  // Reads one root component; bytes that follow it are ignored.
  std::string Convert() {
    if (Take(4) != "TPF0") Malformed("signature");
    Component(0);
    return std::move(out_);
  }

 private:
  std::string_view Take(std::size_t n) {
    // pos_ never exceeds the size, so the subtraction cannot wrap, whereas pos_ + n might with a
    // huge n.
    if (data_.size() - pos_ < n) Malformed("unexpected end");
    const std::string_view s = data_.substr(pos_, n);
    pos_ += n;
    return s;
  }
  std::uint8_t Byte() { return std::uint8_t(Take(1)[0]); }
  std::uint8_t Peek() {
    if (pos_ >= data_.size()) Malformed("unexpected end");
    return std::uint8_t(data_[pos_]);
  }
  template <typename T>
  T Little() {
    // Bytes are stored lowest first, so the loop runs from the last one down: 34 12 becomes
    // 0x1234. Copying the bits instead of converting the number lets the same code serve signed
    // integers, float and double.
    const std::string_view s = Take(sizeof(T));
    std::uint64_t v = 0;
    for (std::size_t i = sizeof(T); i-- > 0;) v = (v << 8) | std::uint8_t(s[i]);
    T result;
    std::memcpy(&result, &v, sizeof(T));  // the low bytes on a little-endian host
    return result;
  }
  std::uint32_t Length() {
    const std::uint32_t n = Little<std::uint32_t>();
    if (n > data_.size() - pos_) Malformed("length past the end");
    return n;
  }
  std::string_view ShortString() { return Take(Byte()); }

  void Emit(std::string_view s) {
    // Tested before appending, so the output never grows past the limit.
    if (out_.size() + s.size() > kMaxFormText) Malformed("text too large");
    out_.append(s);
  }
  void Line(std::size_t depth, std::string_view s) {
    Emit(std::string(depth * 2, ' '));
    Emit(s);
    Emit("\n");
  }
  // Bounds the recursion, and with it the stack: depth 64 is accepted and 65 throws.
  void Enter(std::size_t depth) {
    if (depth > kMaxFormDepth) Malformed("nested too deeply");
  }

  // Reads a type byte and then the number, for child positions and item indexes. A 64-bit integer
  // is refused here although Value accepts one.
  std::int64_t Integer() {
    switch (Byte()) {
      case vaInt8: return Little<std::int8_t>();
      case vaInt16: return Little<std::int16_t>();
      case vaInt32: return Little<std::int32_t>();
      default: Malformed("integer expected");
    }
  }

  // Stored order is an optional prefix, class name, object name, properties, a zero, children, a
  // zero. The text puts the object name first and leaves it out with its colon when empty.
  void Component(std::size_t depth) {
    Enter(depth);
    std::string keyword = "object";
    std::string position;
    // The prefix shares its place with the class name's length byte, so a length of 240 or more is
    // taken as flags.
    if ((Peek() & 0xF0) == 0xF0) {
      const unsigned flags = Byte() & 0x0F;
      if (flags & ffInherited) keyword = "inherited";
      // Tested after ffInherited, so "inline" wins when both flags are set.
      if (flags & ffInline) keyword = "inline";
      if (flags & ffChildPos) position = " [" + std::to_string(Integer()) + "]";
    }
    const std::string_view class_name = ShortString();
    const std::string_view name = ShortString();
    std::string head = keyword + " ";
    if (!name.empty()) head += std::string(name) + ": ";
    Line(depth, head + std::string(class_name) + position);
    Properties(depth + 1);
    while (Peek() != vaNull) Component(depth + 1);
    // Consumes the zero that ended the child list; Properties has already consumed its own.
    Byte();
    Line(depth, "end");
  }

  void Properties(std::size_t depth) {
    // The end mark is the length byte of an empty name, so a property without a name cannot occur.
    while (Peek() != vaNull) {
      const std::string name(ShortString());
      Emit(std::string(depth * 2, ' ') + name + " = ");
      Value(depth);
      Emit("\n");
    }
    Byte();
  }

  // Writes the value after "name = " (or on a list line); nested lines are
  // indented one level deeper than `depth`.
  void Value(std::size_t depth) {
    Enter(depth);
    const std::uint8_t type = Byte();
    switch (type) {
      case vaList: {
        Emit("(");
        while (Peek() != vaNull) {
          // The break comes before each element, so the closing bracket directly follows the last
          // one and an empty list gives "()".
          Emit("\n" + std::string((depth + 1) * 2, ' '));
          Value(depth + 1);
        }
        Byte();
        Emit(")");
        break;
      }
      case vaInt8: Emit(std::to_string(Little<std::int8_t>())); break;
      case vaInt16: Emit(std::to_string(Little<std::int16_t>())); break;
      case vaInt32: Emit(std::to_string(Little<std::int32_t>())); break;
      case vaInt64: Emit(std::to_string(Little<std::int64_t>())); break;
      case vaExtended: Emit(Number(Extended())); break;
      case vaSingle: Emit(Number(Little<float>())); break;
      case vaDouble:
      case vaDate: Emit(Number(Little<double>())); break;
      // Stored as an integer count of ten-thousandths: 12345 becomes 1.2345.
      case vaCurrency: Emit(Number(double(Little<std::int64_t>()) / 10000.0)); break;
      case vaString: Emit(Quoted(Ansi(Take(Byte())))); break;
      case vaLString: Emit(Quoted(Ansi(Take(Length())))); break;
      case vaUTF8String: Emit(Quoted(QString::fromUtf8(Take(Length())))); break;
      case vaWString: {
        const std::uint32_t count = Little<std::uint32_t>();
        // The count is in 16-bit units. Dividing the remaining bytes avoids an overflow that
        // doubling the count could cause.
        if (count > (data_.size() - pos_) / 2) Malformed("length past the end");
        const std::string_view bytes = Take(std::size_t(count) * 2);
        QString s;
        s.reserve(qsizetype(count));
        for (std::uint32_t i = 0; i < count; ++i) {
          s.append(QChar(char16_t(std::uint8_t(bytes[2 * i]) | std::uint8_t(bytes[2 * i + 1]) << 8)));
        }
        Emit(Quoted(s));
        break;
      }
      case vaIdent: Emit(Take(Byte())); break;
      case vaFalse: Emit("False"); break;
      case vaTrue: Emit("True"); break;
      case vaNil: Emit("nil"); break;
      case vaBinary: Binary(depth); break;
      case vaSet: {
        Emit("[");
        for (bool first = true;; first = false) {
          // An empty name ends the set, and reading it already consumes its zero, so no further
          // Byte call follows.
          const std::string_view element = ShortString();
          if (element.empty()) break;
          if (!first) Emit(", ");
          Emit(element);
        }
        Emit("]");
        break;
      }
      case vaCollection: Collection(depth); break;
      default: Malformed("unknown value type");
    }
  }

  void Binary(std::size_t depth) {
    static const char hex[] = "0123456789ABCDEF";
    const std::string_view bytes = Take(Length());
    Emit("{");
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      // Starts a new line every 32 bytes, that is 64 digits; 33 bytes take two lines and no bytes
      // give "{}".
      if (i % 32 == 0) Emit("\n" + std::string((depth + 1) * 2, ' '));
      const char pair[2] = {hex[std::uint8_t(bytes[i]) >> 4], hex[std::uint8_t(bytes[i]) & 15]};
      Emit(std::string_view(pair, 2));
    }
    Emit("}");
  }

  void Collection(std::size_t depth) {
    Emit("<");
    while (Peek() != vaNull) {
      std::string item = "item";
      // Integer throws on other types, so the index is read only when one is there.
      if (Peek() == vaInt8 || Peek() == vaInt16 || Peek() == vaInt32) item += " [" + std::to_string(Integer()) + "]";
      if (Byte() != vaList) Malformed("collection item expected");
      // Neither "<" nor an item's "end" finishes its line, so the break is written here and ">"
      // can follow the last "end".
      Emit("\n");
      Line(depth + 1, item);
      Enter(depth + 2);
      Properties(depth + 2);
      Emit(std::string((depth + 1) * 2, ' ') + "end");
    }
    Byte();
    Emit(">");
  }

  // The 80-bit extended format: sign, 15-bit exponent, 64-bit mantissa with
  // an explicit integer bit.
  double Extended() {
    const std::uint64_t mantissa = Little<std::uint64_t>();
    const std::uint16_t top = Little<std::uint16_t>();
    const int exponent = top & 0x7FFF;
    const double sign = (top & 0x8000) ? -1.0 : 1.0;
    if (exponent == 0 && mantissa == 0) return 0.0 * sign;
    // The shift drops the explicit integer bit; what remains is the fraction, which is zero for
    // infinity.
    if (exponent == 0x7FFF) return mantissa << 1 ? std::nan("") : sign * HUGE_VAL;
    // The mantissa is taken as a whole number, so 63 is subtracted along with the bias. For 1.0 it
    // is 2^63 with exponent 16383, and scaling by 2^-63 gives 1.
    return sign * std::ldexp(double(mantissa), exponent - 16383 - 63);
  }

  static std::string Number(double v) {
    char buf[64];
    // Gives the shortest digits that read back as the same double, whatever the locale, so 1.0 is
    // written "1".
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
  }
  // Byte strings of a form are in the writer's code page, windows-1252.
  static QString Ansi(std::string_view s) { return QString::fromStdString(Cp1252ToUtf8(s)); }

  // Printable runs in quotes (a quote doubled), other characters as #code.
  static std::string Quoted(const QString& s) {
    std::string out;
    bool open = false;
    // Quotes open and close as runs change: a, CR, LF, b becomes 'a'#13#10'b'.
    for (QChar c : s) {
      // Control characters, the C1 ones included, are written as codes.
      const char16_t u = c.unicode();
      if (u >= 32 && u != 127 && !(u >= 0x80 && u <= 0x9F)) {
        if (!open) out += '\'';
        open = true;
        if (c == u'\'') out += '\'';
        out += QString(c).toStdString();
      } else {
        if (open) out += '\'';
        open = false;
        out += '#' + std::to_string(c.unicode());
      }
    }
    if (open) out += '\'';
    // An empty string still needs a visible value after the equals sign.
    return out.empty() ? "''" : out;
  }

  std::string_view data_;
  std::size_t pos_ = 0;
  std::string out_;
};

}  // namespace

bool IsBinaryForm(std::string_view data) {
  try {
    return Unwrap(data).substr(0, 4) == "TPF0";
  } catch (const EReadError&) {
    // A damaged resource header counts as not binary, so the loader shows such a file as text
    // instead of failing.
    return false;
  }
}

std::string BinaryFormToText(std::string_view data) { return FormReader(Unwrap(data)).Convert(); }

void LoadFormFileToStrings(const std::string& path, TStrings& lines, bool& was_text) {
  was_text = false;
  // Cleared before anything can throw, so a failed load leaves an empty list and was_text false.
  lines.Clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) throw EFOpenError("Cannot open file \"" + path + "\"");
  const std::string data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) throw EReadError("Cannot read file \"" + path + "\"");
  if (IsBinaryForm(data)) {
    lines.SetText(BinaryFormToText(data));
  } else {
    // Lines are UTF-8; a text form in the writer's code page is read as such.
    was_text = true;
    lines.SetText(IsValidUtf8(data) ? data : Cp1252ToUtf8(data));
  }
}

}  // namespace quarno
