/*
 * Turns the bytes of a file into lines and lines back into bytes. DecodeTextFile settles one
 * encoding for the whole file, then splits at line ends and passes each piece to DecodeLine.
 * EncodeTextFile goes the other way and needs the line end style and encoding that decoding
 * reported to write the same kind of file. It ends the last line as well, even if the file read
 * had no final line end.
 */
#include "viewers/text/text_file.hpp"

#include <array>

#include "platform/base/code_pages.hpp"
#include "platform/base/exceptions.hpp"

namespace quarno {
namespace {

const std::array<char16_t, 256>& Cp1252Table() {
  // Filled once, on first use; after that a windows-1252 line costs one lookup per byte.
  static const std::array<char16_t, 256> table = [] {
    std::array<char16_t, 256> t{};
    for (int b = 0; b < 256; ++b) {
      t[b] = static_cast<char16_t>(CodePageToCodePoint(CodePage::Windows1252, static_cast<unsigned char>(b)));
    }
    return t;
  }();
  return table;
}

QString DecodeLine(std::string_view bytes, TTextEncoding encoding) {
  if (encoding == TTextEncoding::Utf8) {
    // The decoder drops a byte-order mark that starts its input: the marks
    // that start the file, or any line, are kept apart so saving writes them.
    QString line;
    // Each leading mark becomes one U+FEFF character, so two marks in a row give two characters
    // and toUtf8 writes both back.
    while (bytes.starts_with("\xEF\xBB\xBF")) {
      line += QChar(0xFEFF);
      bytes.remove_prefix(3);
    }
    return line + QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
  }
  const auto& table = Cp1252Table();
  QString line(qsizetype(bytes.size()), Qt::Uninitialized);
  QChar* out = line.data();
  for (unsigned char b : bytes) *out++ = QChar(table[b]);
  return line;
}

}  // namespace

TTextFileContents DecodeTextFile(std::string_view bytes) {
  TTextFileContents result;
  result.encoding = IsValidUtf8(bytes) ? TTextEncoding::Utf8 : TTextEncoding::Windows1252;
  std::size_t start = 0;
  const std::size_t n = bytes.size();
  // Splitting before decoding cannot cut a character: in UTF-8 the bytes of CR and LF never occur
  // inside a longer sequence.
  while (start < n) {
    std::size_t end = start;
    while (end < n && bytes[end] != '\n' && bytes[end] != '\r') ++end;
    result.lines.append(DecodeLine(bytes.substr(start, end - start), result.encoding));
    if (end < n && bytes[end] == '\r') {
      // A single carriage return, even one without a line feed, sets this for the whole file.
      result.dos_line_ends = true;
      if (end + 1 < n && bytes[end + 1] == '\n') ++end;
    }
    start = end + 1;
  }
  return result;
}

std::string EncodeTextFile(const QStringList& lines, bool dos_line_ends, TTextEncoding encoding) {
  std::string out;
  std::size_t size = 0;
  // An estimate of one byte per UTF-16 unit plus a CR LF; text that needs more bytes in UTF-8
  // makes the string grow.
  for (const QString& line : lines) size += std::size_t(line.size()) + 2;
  out.reserve(size);
  const std::string_view line_end = dos_line_ends ? "\r\n" : "\n";
  for (int i = 0; i < lines.size(); ++i) {
    const QString& line = lines[i];
    if (encoding == TTextEncoding::Utf8) {
      const QByteArray utf8 = line.toUtf8();
      out.append(utf8.constData(), std::size_t(utf8.size()));
    } else {
      const QByteArray utf8 = line.toUtf8();
      std::string bytes;
      if (!Utf8ToCodePage(CodePage::Windows1252, std::string_view(utf8.constData(), std::size_t(utf8.size())),
                          bytes)) {
        // Lines are counted from 1 in the message. The throw discards the output built so far, so
        // the caller gets no partial text.
        throw EConvertError("Line " + std::to_string(i + 1) +
                            " holds characters that windows-1252 cannot hold; the file was not saved");
      }
      out += bytes;
    }
    out += line_end;
  }
  return out;
}

}  // namespace quarno
