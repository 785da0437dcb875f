#include "controls/engine_views/ark_list_view.hpp"

#include <algorithm>

#include <QHeaderView>

#include "controls/engine_views/qt_icon_provider.hpp"
#include "engine/ark_dir.hpp"
#include "platform/base/date_time.hpp"
#include "platform/base/message_box.hpp"
#include "platform/base/strings.hpp"
#include "platform/gui/gui_environment.hpp"

namespace quarno {

const char* const kLargeListQuestion =
    "Large file list will takelong time to load, \r\n"
    "are you sure want to load it?\r\n"
    "You can extract/add/test without loading the list.";

TArkListView::TArkListView(QWidget* parent) : QTreeWidget(parent) {
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setIconSize(QSize(16, 16));
  struct Column {
    const char* caption;
    int width;
  };
  static constexpr Column kColumns[] = {
      {"Name", 200}, {"Size", 50},  {"Type", 120}, {"Modified", 120},   {"Comp", 50},
      {"Ratio", 40}, {"CRC", 70},   {"Path", 200}, {"Archive File", 200}};
  QStringList captions;
  for (const Column& column : kColumns) captions << QString::fromLatin1(column.caption);
  setHeaderLabels(captions);
  for (int i = 0; i < static_cast<int>(std::size(kColumns)); ++i) {
    header()->resizeSection(i, kColumns[i].width);
  }
}

namespace {

// Stored names keep their archive's separators; the user reads paths the way
// this system writes them.
QString DisplayPath(const std::string& stored) {
  QString shown = QString::fromStdString(stored);
  shown.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return shown;
}

}  // namespace

std::string TArkListView::StoredPath(const QTreeWidgetItem& row) {
  return row.data(kPathColumn, Qt::UserRole).toString().toStdString();
}

std::string TArkListView::CellText(int row, int column) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  return item ? item->text(column).toStdString() : std::string();
}

void TArkListView::ReloadContents() {
  if (!ark_dir_) return;
  clear();
  const auto* icons = dynamic_cast<const QtIconProvider*>(ark_dir_->IconProvider.get());

  // The count is the engine's; the rows are never more than the records there are.
  const int count = std::min<int>(ark_dir_->ContentCount, static_cast<int>(ark_dir_->Contents.size()));
  if (ark_dir_->ContentCount > kLargeListRows) {
    if (MessageDlg(kLargeListQuestion, mtConfirmation, TMsgDlgButtons{mbYes, mbNo}) != mrYes) {
      return;
    }
  }

  const TFormatSettings& format = Locale().FormatSettings();
  setUpdatesEnabled(false);
  QList<QTreeWidgetItem*> rows;
  rows.reserve(count);
  for (int i = 0; i < count; ++i) {
    const ContentType& member = ark_dir_->Contents[static_cast<size_t>(i)];
    QStringList cells;
    cells << QString::fromStdString(member.Name);
    cells << (member.Size == 0 ? QStringLiteral("?") : QString::number(member.Size));
    cells << QString::fromStdString((member.Encrypted ? "+" : "") + member.TypeName);
    cells << QString::fromStdString(DateTimeToStr(member.DateTime, format));
    if (member.PackedSize == 0) {
      cells << QStringLiteral("?") << QStringLiteral("?");
    } else {
      cells << QString::number(member.PackedSize) << QString::number(member.Ratio) + "%";
    }
    cells << QString::fromStdString(member.CRC) << DisplayPath(member.Path)
          << QString::fromStdString(member.Archive);
    auto* row = new QTreeWidgetItem(cells);
    row->setData(0, Qt::UserRole, member.IconIndex);
    row->setData(kPathColumn, Qt::UserRole, QString::fromStdString(member.Path));
    if (icons && member.IconIndex >= 0 &&
        member.IconIndex < static_cast<int>(icons->SmallImages().size())) {
      row->setIcon(0, icons->SmallImages()[static_cast<size_t>(member.IconIndex)]);
    }
    rows.push_back(row);
  }
  addTopLevelItems(rows);
  FitShortColumns();
  setUpdatesEnabled(true);
}

void TArkListView::FitShortColumns() {
  // The widths were chosen for the narrow font the windows were designed with;
  // the fonts that stand in for it are wider, and a date or a CRC cut short
  // says nothing. Those columns grow to their widest text and never shrink, so
  // a width the user chose stays when it is wide enough. Names and paths keep
  // their widths and are shortened with an ellipsis.
  for (int column : {kSizeColumn, kTypeColumn, kModifiedColumn, kCompColumn, kRatioColumn,
                     kCrcColumn}) {
    const int wanted = std::max(sizeHintForColumn(column), header()->sectionSizeHint(column));
    if (wanted > columnWidth(column)) setColumnWidth(column, wanted);
  }
}

}  // namespace quarno
