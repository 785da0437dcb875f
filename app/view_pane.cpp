#include "app/view_pane.hpp"

#include <algorithm>
#include <optional>

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>

#include "app/web_view.hpp"
#include "platform/base/exceptions.hpp"
#include "platform/base/strings.hpp"
#include "shell/shell_thumb_thread.hpp"
#include "viewers/hex/hex_editor.hpp"
#include "viewers/image/file_format_list.hpp"
#include "viewers/image/graphic_errors.hpp"
#include "viewers/image/picture.hpp"
#include "viewers/text/code_edit.hpp"
#include "viewers/text/highlighter.hpp"
#include "viewers/text/highlighters/dfm_highlighter.hpp"
#include "viewers/text/highlighters/form_file.hpp"
#include "viewers/text/highlighters/viewer_highlighters.hpp"
#include "viewers/text/highlighter_lookup.hpp"

namespace quarno {

namespace {

// The editor's own width, for files whose lines all fit in it.
constexpr int kViewWidth = 1024;

// Thumbnails are read by the same registry as the picture page.
QImage ReadRegisteredPicture(const std::string& path) {
  try {
    TPicture picture;
    picture.LoadFromFile(path);
    return picture.Graphic() ? picture.Graphic()->ToQImage() : QImage();
  } catch (...) {  // on the thumbnail thread: no exception may leave it
    return {};
  }
}

}  // namespace

const char* ViewPageCaption(TViewPage page) {
  switch (page) {
    case TViewPage::kWebBrowser: return "WebBrowser";
    case TViewPage::kPicture: return "Picture";
    case TViewPage::kText: return "Text";
    case TViewPage::kHexa: return "Hexa";
  }
  return "";
}

TViewPane::TViewPane(QWidget* parent) : QStackedWidget(parent) {
  setObjectName("Notebook1");
  web_ = CreateTextBrowserView(this);
  addWidget(web_->Widget());

  scroll_box_ = new QScrollArea(this);
  scroll_box_->setObjectName("ScrollBox1");
  image_ = new QLabel;
  image_->setObjectName("Image1");
  image_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  scroll_box_->setWidget(image_);
  scroll_box_->setWidgetResizable(true);
  addWidget(scroll_box_);

  code_edit_ = new TCodeEdit(this);
  code_edit_->setObjectName("CodeEdit1");
  code_edit_->SetReadOnly(true);
  addWidget(code_edit_);

  hex_editor_ = new THexEditor(this);
  hex_editor_->setObjectName("HexEditor1");
  hex_editor_->SetReadOnlyView(true);
  addWidget(hex_editor_);

  // The pane owns one highlighter per language; the text page picks among
  // them by extension.
  CreateViewerHighlighters(this);
  CollectHighlighters(this, &highlighters_, false);
  FileFormatList();  // the picture kinds are registered before the first picture loads
  SetThumbPictureReader(ReadRegisteredPicture);
  setCurrentIndex(static_cast<int>(TViewPage::kText));
}

TViewPane::~TViewPane() {
  // The editor may still point at a highlighter; let go before both are freed.
  code_edit_->SetHighlighter(nullptr);
}

std::string TViewPane::ActivePage() const {
  return ViewPageCaption(static_cast<TViewPage>(currentIndex()));
}

void TViewPane::SetActivePage(TViewPage page) { setCurrentIndex(static_cast<int>(page)); }

void TViewPane::ViewFile(const std::string& file_name) {
  std::optional<TViewPage> page;
  try {
    const TViewChoice choice = ChooseViewPage(file_name);
    page = choice.page;
    switch (choice.page) {
      case TViewPage::kWebBrowser:
        web_->Navigate(file_name);
        break;
      case TViewPage::kPicture:
        ShowPicture(file_name);
        break;
      case TViewPage::kText:
        ShowText(file_name, choice.highlight);
        break;
      case TViewPage::kHexa:
        if (!hex_editor_->LoadFromFile(file_name)) throw EInOutError(hex_editor_->LastError());
        break;
    }
  } catch (...) {
    // The file before must not pass for the one that failed.
    Clear();
    if (page) SetActivePage(*page);
    throw;
  }
  SetActivePage(*page);
}

void TViewPane::Clear() {
  web_->Clear();
  image_->clear();
  code_edit_->SetHighlighter(nullptr);
  code_edit_->SetText(QString());
  hex_editor_->Clear();
}

void TViewPane::ShowPicture(const std::string& file_name) {
  // Every registered kind has its own reader: a file it refuses is not
  // handed to another reader that might guess it into some picture.
  TPicture loaded;
  loaded.LoadFromFile(file_name);
  const QImage picture = loaded.Graphic() ? loaded.Graphic()->ToQImage() : QImage();
  if (picture.isNull()) {
    // Some readers give up on a header they do not know without a word.
    GraphicErrorEx(gesInvalidImage, {UpperCase(ViewExtension(file_name).substr(1))});
  }
  image_->setPixmap(QPixmap::fromImage(picture));
}

void TViewPane::ShowText(const std::string& file_name, bool highlight) {
  TCodeCustomHighlighter* highlighter =
      highlight ? FindHighlighterForExtension(&highlighters_, ViewExtension(file_name)) : nullptr;
  if (dynamic_cast<TCodeDfmHighlighter*>(highlighter)) {
    // Form files may be stored in their binary form; they are shown as text.
    TStringList lines;
    bool was_text = false;
    LoadFormFileToStrings(file_name, lines, was_text);
    QStringList text;
    for (int i = 0; i < lines.Count(); ++i) text << QString::fromStdString(lines[i]);
    code_edit_->SetHighlighter(highlighter);
    code_edit_->SetText(text.join('\n'));
  } else {
    code_edit_->SetHighlighter(highlighter);
    code_edit_->Lines().LoadFromFile(file_name);
  }
  // The editor keeps the caret and selection within its width: as wide as the
  // longest line, so Select All takes every character and the end is seen.
  code_edit_->Model().SetMaxLeftChar(
      std::max(kViewWidth, code_edit_->Lines().LengthOfLongestLine() + 1));
}

}  // namespace quarno
