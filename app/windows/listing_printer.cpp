#include "app/windows/listing_printer.hpp"
#include "app/windows/web_address.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quarno {

namespace {

constexpr TColor kSilver = 0xC0C0C0;
constexpr int kIconSize = 16;
// A cell's text stands this far inside its column on either side.
constexpr int kCellInset = 8;
// A new page starts when less than this remains below the current line.
constexpr int kFootRoom = 250;
// The page number stands this far above the bottom edge.
constexpr int kPageNumberRise = 200;

class ListingLayout {
 public:
  ListingLayout(TPreviewPrinter& printer, const TPrintedList& list, const TListingStyle& style)
      : printer_(printer), list_(list), style_(style) {}

  void Run() {
    printer_.Orientation = style_.orientation;
    printer_.TextOptions.BodyFont.Name = style_.font_name;
    printer_.TextOptions.BodyFont.Size = style_.font_size;
    printer_.TextOptions.HeaderFont.Name = style_.font_name;
    printer_.TextOptions.HeaderFont.Style = fsBold;
    printer_.TextOptions.HeaderFont.Size = style_.font_size * 3 / 2;
    printer_.BeginDoc();
    StartPage();
    for (size_t row = 0; row < list_.rows.size(); ++row) {
      DrawRow(static_cast<int>(row));
      if (row + 1 < list_.rows.size() && printer_.PageHeight() - y_ < kFootRoom) {
        DrawPageNumber();
        printer_.NewPage();
        StartPage();
      }
    }
    DrawPageNumber();
    printer_.EndDoc();
  }

 private:
  TCanvas& Canvas() { return printer_.Canvas(); }

  void UseBody(bool bold) {
    Canvas().Font = printer_.TextOptions.BodyFont;
    Canvas().Font.Color = clBlack;
    if (bold) Canvas().Font.Style = fsBold;
  }

  void ComputeColumns() {
    margin_ = printer_.UnitsToPixelsX(printer_.TextOptions.MarginLeft);
    const int printable = std::max(0, printer_.PageWidth() - 2 * margin_);
    const std::vector<double> widths = ColumnWidths(printable);
    edges_.assign(1, 0);
    double sum = 0;
    for (double width : widths) {
      sum += width;
      edges_.push_back(static_cast<int>(std::lround(sum)));
    }
    UseBody(false);
    row_height_ = Canvas().TextHeight("Wg") + 5;
    if (style_.images) row_height_ = std::max(row_height_, kIconSize);
  }

  // What each column needs to show its caption and every cell uncut.
  std::vector<int> NeededWidths() {
    std::vector<int> need(list_.columns.size(), 0);
    UseBody(true);
    for (size_t i = 0; i < need.size(); ++i) need[i] = Canvas().TextWidth(list_.columns[i].caption);
    UseBody(false);
    for (const TPrintedRow& row : list_.rows) {
      for (size_t i = 0; i < need.size() && i < row.cells.size(); ++i) {
        int width = Canvas().TextWidth(row.cells[i]);
        if (i == 0 && style_.images && !row.icon.isNull()) width += row.icon.width() + 4;
        need[i] = std::max(need[i], width);
      }
    }
    for (int& width : need) width += 2 * kCellInset;
    return need;
  }

  // The page is shared as the columns are on screen, except that a narrow
  // column (a size, a ratio, a CRC) is not cut while wide ones have room to
  // spare: every column gets what it needs when all fit, and the rest of the
  // width goes as on screen. When not all fit, the narrowest columns get what
  // they need as long as that is no more than an equal share of what is left,
  // and the wider ones share the rest as on screen.
  std::vector<double> ColumnWidths(int printable) {
    const size_t count = list_.columns.size();
    std::vector<double> widths(count, 0);
    if (count == 0) return widths;
    const std::vector<int> need = NeededWidths();
    long long total_need = 0;
    for (int width : need) total_need += width;
    std::vector<bool> fixed(count, false);
    double rest = printable;
    if (total_need <= printable) {
      for (size_t i = 0; i < count; ++i) widths[i] = need[i];
      rest = double(printable - total_need);
    } else {
      std::vector<size_t> order(count);
      for (size_t i = 0; i < count; ++i) order[i] = i;
      std::stable_sort(order.begin(), order.end(),
                       [&need](size_t a, size_t b) { return need[a] < need[b]; });
      size_t left = count;
      for (size_t i : order) {
        if (need[i] > rest / double(left)) break;
        fixed[i] = true;
        widths[i] = need[i];
        rest -= need[i];
        --left;
      }
    }
    long long screen = 0;
    size_t sharing = 0;
    for (size_t i = 0; i < count; ++i) {
      if (fixed[i]) continue;
      screen += std::max(0, list_.columns[i].width);
      ++sharing;
    }
    for (size_t i = 0; i < count; ++i) {
      if (fixed[i]) continue;
      // Columns all of width 0 share equally rather than divide by 0.
      widths[i] += screen > 0 ? rest * std::max(0, list_.columns[i].width) / double(screen)
                              : rest / double(sharing);
    }
    return widths;
  }

  void StartPage() {
    ++page_;
    TCanvas& canvas = Canvas();
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = clWhite;
    canvas.FillRect(TRect{0, 0, printer_.PageWidth(), printer_.PageHeight()});
    canvas.Brush.Style = bsClear;
    if (page_ == 1) ComputeColumns();
    y_ = printer_.UnitsToPixelsX(printer_.TextOptions.MarginTop);
    canvas.Font = printer_.TextOptions.HeaderFont;
    canvas.Font.Color = clBlack;
    Centred(std::string("Quarno Listing - ") + kWebSiteAddress);
    y_ += 10;
    UseBody(true);
    Centred(style_.caption);
    y_ += 10;
    DrawHeaders();
  }

  void Centred(const std::string& text) {
    TCanvas& canvas = Canvas();
    const int height = canvas.TextHeight(text);
    canvas.TextOut((printer_.PageWidth() - canvas.TextWidth(text)) / 2, y_, text);
    y_ += height;
  }

  TRect Cell(size_t column, int top) const {
    return TRect{edges_[column] + margin_ + kCellInset, top,
                 edges_[column + 1] + margin_ - kCellInset, top + row_height_};
  }

  void DrawHeaders() {
    TCanvas& canvas = Canvas();
    UseBody(true);
    for (size_t i = 0; i < list_.columns.size(); ++i) {
      const TRect frame{edges_[i] + margin_, y_, edges_[i + 1] + margin_, y_ + row_height_};
      canvas.Brush.Style = bsSolid;
      canvas.Brush.Color = clBlack;
      canvas.FillRect(frame);
      canvas.Brush.Color = clWhite;
      canvas.FillRect(TRect{frame.Left + 2, frame.Top + 2, frame.Right - 2, frame.Bottom - 2});
      canvas.Brush.Style = bsClear;
      TRect text = Cell(i, y_);
      canvas.DrawText(list_.columns[i].caption, text,
                      DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
    y_ += row_height_ + 6;
  }

  void DrawRow(int index) {
    TCanvas& canvas = Canvas();
    const TPrintedRow& row = list_.rows[index];
    if (style_.colour_rows && index % 2 == 1) {
      canvas.Brush.Style = bsSolid;
      canvas.Brush.Color = kSilver;
      canvas.FillRect(TRect{edges_.front() + margin_, y_, edges_.back() + margin_, y_ + row_height_});
      canvas.Brush.Style = bsClear;
    }
    UseBody(false);
    for (size_t i = 0; i < list_.columns.size(); ++i) {
      TRect text = Cell(i, y_);
      if (i == 0 && style_.images && !row.icon.isNull()) {
        canvas.Draw(text.Left, y_ + (row_height_ - row.icon.height()) / 2, row.icon);
        text.Left += row.icon.width() + 4;
      }
      unsigned align = DT_LEFT;
      if (list_.columns[i].align == TCellAlign::kRight) align = DT_RIGHT;
      if (list_.columns[i].align == TCellAlign::kCenter) align = DT_CENTER;
      const std::string cell = i < row.cells.size() ? row.cells[i] : std::string();
      canvas.DrawText(cell, text, align | DT_SINGLELINE | DT_VCENTER | DT_PATH_ELLIPSIS | DT_NOPREFIX);
    }
    y_ += row_height_ + 5;
  }

  void DrawPageNumber() {
    char text[64];
    std::snprintf(text, sizeof text, "Page %d", page_);
    UseBody(false);
    y_ = printer_.PageHeight() - kPageNumberRise;
    Centred(text);
  }

  TPreviewPrinter& printer_;
  const TPrintedList& list_;
  const TListingStyle& style_;
  std::vector<int> edges_;
  int margin_ = 0;
  int row_height_ = 0;
  int y_ = 0;
  int page_ = 0;
};

}  // namespace

void LayOutListing(TPreviewPrinter& printer, const TPrintedList& list, const TListingStyle& style) {
  ListingLayout(printer, list, style).Run();
}

}  // namespace quarno
