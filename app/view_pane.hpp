// The view pane of the main window: a notebook with the pages "WebBrowser",
// "Picture", "Text" and "Hexa", and ViewFile, which shows one local file on
// the page its extension (or its content) calls for.
#pragma once

#include <memory>
#include <string>

#include <QStackedWidget>

#include "app/viewer_dispatch.hpp"
#include "platform/base/string_list.hpp"

class QLabel;
class QScrollArea;

namespace quarno {

class TCodeEdit;
class TCodeCustomHighlighter;
class THexEditor;
class TWebView;

class TViewPane : public QStackedWidget {
  Q_OBJECT

 public:
  explicit TViewPane(QWidget* parent = nullptr);
  ~TViewPane() override;

  // Shows the file. Raises (EInOutError, the loaders' own errors) when it
  // cannot be read; every page is emptied then, and the file's own page is
  // the one on show.
  void ViewFile(const std::string& file_name);
  // Empties every page: nothing shown stands for a file that failed.
  void Clear();

  // The caption of the active page.
  std::string ActivePage() const;
  void SetActivePage(TViewPage page);

  TWebView& WebBrowser() const { return *web_; }
  QLabel* Image() const { return image_; }
  TCodeEdit* CodeEdit() const { return code_edit_; }
  THexEditor* HexEditor() const { return hex_editor_; }
  // The highlighters the text page picks from, by language name.
  const TStringList& Highlighters() const { return highlighters_; }

 private:
  void ShowPicture(const std::string& file_name);
  void ShowText(const std::string& file_name, bool highlight);

  std::unique_ptr<TWebView> web_;
  QScrollArea* scroll_box_ = nullptr;
  QLabel* image_ = nullptr;
  TCodeEdit* code_edit_ = nullptr;
  THexEditor* hex_editor_ = nullptr;
  TStringList highlighters_;
};

// The captions of the pages, in TViewPage order.
const char* ViewPageCaption(TViewPage page);

}  // namespace quarno
