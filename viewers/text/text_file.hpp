// Reading and writing text files as lines of Unicode. A file is UTF-8 when its
// bytes are valid UTF-8, else windows-1252 (every byte has a character there,
// so nothing is lost). A line ends at CR, LF or CR LF; a final line end adds no
// empty line; a 0 byte is an ordinary character.
#pragma once

#include <string>
#include <string_view>

#include <QString>
#include <QStringList>

namespace quarno {

enum class TTextEncoding { Utf8, Windows1252 };

struct TTextFileContents {
  QStringList lines;
  bool dos_line_ends = false;  // a carriage return was met
  TTextEncoding encoding = TTextEncoding::Utf8;
};

TTextFileContents DecodeTextFile(std::string_view bytes);

// Every line followed by CR LF (dos) or LF. Raises EConvertError when a line
// holds a character that windows-1252 cannot hold.
std::string EncodeTextFile(const QStringList& lines, bool dos_line_ends, TTextEncoding encoding);

}  // namespace quarno
