// Listing export: the member lists of a range of archives written into one file
// as an HTML page, a text table or CSV.
#pragma once

#include <cstdint>
#include <string>

namespace quarno {

class TArkDir;

enum ExportMode {
  kExportHtml = 0,
  kExportText = 1,
  kExportCsv = 2,
  kExportPdf = 3,
  kExportPdf2 = 4
};

// Lists each archive from first to last alone (so the engine's member list ends
// up holding the last one's members) and writes all of them into file_name,
// created or overwritten once. Shows "Created " + file_name at the end and
// returns true. Modes 3 and 4 (PDF listings) are not available: they say so,
// write nothing and return false. A file that cannot be made raises
// EFCreateError and nothing is written. Texts are escaped for their format: HTML
// entities in the page (which declares UTF-8), doubled quotes in CSV.
bool ExportContentList(TArkDir& engine, int mode, const std::string& file_name, int first,
                       int last);

// "0 kb" for 0; else size / 1000 as "##0.00" up to 999.99, else "###,###,###,##0";
// then " kb".
std::string FormatKb(std::int64_t size);

// The text with &, <, >, " and ' written as entities.
std::string HtmlEscape(const std::string& text);
// The text as one quoted CSV field: in double quotes, inner ones doubled.
std::string CsvField(const std::string& text);

}  // namespace quarno
