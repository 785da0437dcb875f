/*
 * Turns the member lists of a range of archives into one string and writes it to a single file as
 * HTML, text or CSV. ExportContentList drives it: it turns down modes it cannot write, creates the
 * file, then for each archive calls engine.List and passes the engine to the writer of the chosen
 * format. The writers take their rows from engine.Contents and engine.ContentCount, so they give
 * the right archive only straight after that call. The output gathers in one string and goes to
 * the file in a single write at the end, where failure is checked once.
 */
#include "engine/listing_export.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "engine/ark_dir.hpp"
#include "platform/base/date_time.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/message_box.hpp"
#include "platform/base/strings.hpp"

namespace quarno {

namespace {

// The output file is opened in binary mode, so these two bytes reach it unchanged.
const char* const kCrLf = "\r\n";

const char* const kH1 = "<html>\n<head> ";
const char* const kH2 = "<meta http-equiv=\"Content-Language\" content=\"en-us\">";
const char* const kH3 = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">";
const char* const kH4 = "<meta name=\"GENERATOR\" content=\"Quarno 1.1\">";
const char* const kH6 = "</head>";
const char* const kH7 = "<body bgcolor=\"#BBBBFF\">";
const char* const kH8 = "<h3> Content of archive: <a href=";
const char* const kH9 = "<table border=\"0\" cellpadding=\"2\" width=\"800\">";
const char* const kH10 = "<tr>";
const char* const kH11 =
    "<td bgcolor=\"#336699\" align=\"center\"><b><font face=\"Arial\" color=\"#FFFFFF\" "
    "size=\"1\">";
const char* const kH12 = "</font></b></td>";
const char* const kH13 = "</tr>";
const char* const kH14 =
    "<tr><td bgcolor=\"#EEEEFF\" align=\"left\"><font face=\"Arial\" color=\"#000000\" size=\"1\">";
const char* const kL =
    "<td bgcolor=\"#EEEEFF\" align=\"left\"><font face=\"Arial\" color=\"#000000\" size=\"1\">";
const char* const kR =
    "<td bgcolor=\"#EEEEFF\" align=\"right\"><font face=\"Arial\" color=\"#000000\" size=\"1\">";
const char* const kE = "</font></td>";
const char* const kH18 = "</table>";
const char* const kH19 = "</body>";
const char* const kH20 = "</html>";

// The width of the title row: the columns take 25+25+10+20+10+5+10+50 = 155 characters and the
// nine bars bring it to 164. A changed column width in WriteTextArchive needs this number changed
// too.
std::string Separator() { return std::string(164, '-'); }

std::string DateText(const ContentType& member) { return DateTimeToStr(member.DateTime); }

// A file path as the target of a link: the characters a URL cannot hold as they
// are, percent-encoded.
std::string FileUrl(const std::string& path) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string url;
  // The byte must be unsigned: a negative char would make c >> 4 a negative index into kHex. UTF-8
  // text is encoded byte by byte, so a space gives "%20" and the two bytes C3 A9 give "%C3%A9".
  for (unsigned char c : path) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 15];
    }
  }
  // Only an absolute path gets the scheme; a relative one stays a relative link, and an empty path
  // stays empty.
  return (!path.empty() && path.front() == '/' ? "file://" : "") + url;
}

// Appends one complete table, titles included, so a range of several archives gives several tables
// one after another.
void WriteTextArchive(TArkDir& engine, std::string& out) {
  out += Separator() + kCrLf;
  out += Format("|%-25s|%-25s|%10s|%20s|%10s|%5s|%10s|%-50s|",
                {"File name", "Type", "Size", "Time", "Comp", "Ratio", "CRC", "Defpath"}) +
         kCrLf;
  out += Separator() + kCrLf;
  for (int i = 0; i < engine.ContentCount; ++i) {
    const ContentType& m = engine.Contents[i];
    out += Format("|%-25s|%-25s|%10d|%20s|%10d|%5d%%|%10s|%-50s|",
                  {m.Name, m.TypeName.str(), m.Size, DateText(m), m.PackedSize, m.Ratio, m.CRC, m.Path.str()}) +
           kCrLf;
    out += Separator() + kCrLf;
  }
}

void WriteCsvArchive(TArkDir& engine, std::string& out) {
  const char* const titles[] = {"File name", "Type",  "Size", "Time",
                                "Comp",      "Ratio", "CRC",  "Defpath"};
  std::string header;
  // A finished field holds at least its two quotes, so an empty header means that this is the
  // first title and needs no comma. The title row comes again for each archive in the range.
  for (const char* title : titles) header += (header.empty() ? "" : ",") + CsvField(title);
  out += header + kCrLf;
  for (int i = 0; i < engine.ContentCount; ++i) {
    const ContentType& m = engine.Contents[i];
    out += CsvField(m.Name) + "," + CsvField(m.TypeName) + "," + CsvField(IntToStr(m.Size)) + "," +
           CsvField(DateText(m)) + "," + CsvField(IntToStr(m.PackedSize)) + "," +
           CsvField(IntToStr(m.Ratio) + "%") + "," + CsvField(m.CRC) + "," + CsvField(m.Path) +
           kCrLf;
  }
}

// The index serves only to find the archive's name; the rows come from the member list that the
// engine holds at the moment.
void WriteHtmlArchive(TArkDir& engine, int index, std::string& out) {
  const std::string name = engine.Archives[index].Name;
  out += kH8;
  // Percent-encoding has to come first. An '&' in the path becomes "%26"; escaped first, it would
  // become "&amp;" and then have its own '&' and ';' encoded, and the link would name another
  // file.
  out += "\"" + HtmlEscape(FileUrl(name)) + "\">";
  out += HtmlEscape(name) + "</a> ";
  out += "total " + IntToStr(engine.ContentCount) + " files." + kCrLf;
  out += std::string("</h3>") + kCrLf;
  out += std::string(kH9) + kCrLf;
  out += std::string(kH10) + kCrLf;
  for (const char* title : {"File Name", "Type", "Size", "Date", "Pack", "Ratio", "Crc", "Path"}) {
    out += std::string(kH11) + title + kH12 + kCrLf;
  }
  out += std::string(kH13) + kCrLf;
  for (int i = 0; i < engine.ContentCount; ++i) {
    const ContentType& m = engine.Contents[i];
    // kH14 opens the table row along with its first cell, while kL and kR open a cell only; the
    // row is closed by kH13 after the path.
    out += kH14 + HtmlEscape(m.Name) + kE + kCrLf;
    out += kL + HtmlEscape(m.TypeName) + kE + kCrLf;
    out += kR + FormatKb(m.Size) + kE + kCrLf;
    out += kR + HtmlEscape(DateText(m)) + kE + kCrLf;
    out += kR + FormatKb(m.PackedSize) + kE + kCrLf;
    out += kR + IntToStr(m.Ratio) + "%" + kE + kCrLf;
    out += kR + HtmlEscape(m.CRC) + kE + kCrLf;
    out += kL + HtmlEscape(m.Path) + kE + kH13 + kCrLf;
  }
  out += std::string(kH18) + kCrLf;
}

}  // namespace

// One pass over the input, so the '&' of an entity just written is not escaped again. Bytes of
// multi-byte UTF-8 characters match no case and pass through unchanged.
std::string HtmlEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string CsvField(const std::string& text) {
  return "\"" + StringReplace(text, "\"", "\"\"", rfReplaceAll) + "\"";
}

// A kb is 1000 bytes here. 999990 gives 999.99 and keeps two decimals; 1234567 gives 1234.567,
// which is above the limit and is shown as a whole number, "1,235 kb" where the thousand separator
// is a comma.
std::string FormatKb(std::int64_t size) {
  if (size == 0) return "0 kb";
  const double v = static_cast<double>(size) / 1000.0;
  const TFormatSettings& settings = DefaultFormatSettings();
  const std::string text =
      v <= 999.99 ? FormatFloat("##0.00", v, settings.DecimalSeparator, settings.ThousandSeparator)
                  : FormatFloat("###,###,###,##0", v, settings.DecimalSeparator,
                                settings.ThousandSeparator);
  return text + " kb";
}

bool ExportContentList(TArkDir& engine, int mode, const std::string& file_name, int first,
                       int last) {
  // Both refusals come before the file is opened, since opening truncates it: a listing already
  // there under that name survives a mode that cannot be written.
  if (mode == kExportPdf || mode == kExportPdf2) {
    ShowMessage("PDF listings are not available; " + file_name + " was not created.");
    return false;
  }
  if (mode < kExportHtml || mode > kExportCsv) {
    ShowMessage("Unknown listing format " + IntToStr(mode) + "; " + file_name +
                " was not created.");
    return false;
  }
  // Made first, so that a file that cannot be created stops the export before
  // any archive is listed.
  std::ofstream file(file_name, std::ios::binary | std::ios::trunc);
  if (!file) {
    throw EFCreateError("Cannot create file \"" + file_name + "\": " + std::strerror(errno) + ".");
  }
  // Clears what opening the file left in errno. If it is still 0 when the write turns out to have
  // failed, EIO stands in as the reason.
  errno = 0;

  std::string out;
  if (mode == kExportHtml) {
    out += std::string(kH1) + kCrLf + kH2 + kCrLf + kH3 + kCrLf + kH4 + kCrLf;
    out += "<title>" + HtmlEscape(engine.ArchiveName()) + "Contents </title>" + kCrLf;
    out += std::string(kH6) + kCrLf + kH7 + kCrLf;
  }
  for (int i = first; i <= last; ++i) {
    // Indexes outside the list are skipped: with three archives, a range of -1 to 5 lists 0, 1 and
    // 2. A range that holds none still creates the file.
    if (i < 0 || i >= engine.ArchiveCount) continue;
    engine.List(i, i);
    switch (mode) {
      case kExportHtml:
        WriteHtmlArchive(engine, i, out);
        break;
      case kExportText:
        WriteTextArchive(engine, out);
        break;
      default:
        WriteCsvArchive(engine, out);
        break;
    }
  }
  if (mode == kExportHtml) out += std::string(kH19) + kCrLf + kH20 + kCrLf;
  file << out;
  // Closing flushes the stream's buffer, so an error such as a full disk may show only now; the
  // state is therefore tested after the close and not before it.
  file.close();
  if (!file) {
    // A listing cut short is no listing: it goes, and the reason is told.
    const int error = errno != 0 ? errno : EIO;
    std::remove(file_name.c_str());
    throw EWriteError("Cannot write file \"" + file_name + "\": " + std::strerror(error) + ".");
  }
  ShowMessage("Created " + file_name);
  return true;
}

}  // namespace quarno
