/*
 * Shows files in a QTextBrowser, picking the way by extension: markup is loaded as a source, a GIF
 * is wrapped in an image tag, XML and CSV go in as plain text, and the rest get a notice page.
 * Navigate sets the location and resets the fallback flag before it loads anything, so both
 * describe the latest file until Clear empties them.
 */
#include "app/web_view.hpp"

#include <QFile>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>

#include "app/viewer_dispatch.hpp"

namespace quarno {

namespace {

// More than this is not pulled into the page as text.
constexpr qint64 kMaxPlainBytes = 8 << 20;

class TTextBrowserView : public TWebView {
 public:
  explicit TTextBrowserView(QWidget* parent) : browser_(new QTextBrowser(parent)) {
    browser_->setObjectName("WebBrowser1");
    // A clicked link must not load another page, or location_ would no longer name what is shown.
    browser_->setOpenLinks(false);
  }
  QWidget* Widget() override { return browser_; }
  std::string Location() const override { return location_; }
  bool ShowsFallback() const override { return fallback_; }

  void Clear() override {
    location_.clear();
    fallback_ = false;
    browser_->setSource(QUrl());
    browser_->clear();
  }

  void Navigate(const std::string& file_name) override {
    location_ = file_name;
    fallback_ = false;
    const std::string ext = ViewExtension(file_name);
    const QString path = QString::fromStdString(file_name);
    const QUrl url = QUrl::fromLocalFile(path);
    if (ext == ".html" || ext == ".htm" || ext == ".shtml" || ext == ".shtm" || ext == ".stm" ||
        ext == ".htt" || ext == ".asp") {
      browser_->clear();
      // Relative names inside the page, such as its images, are looked up in the file's own
      // folder.
      browser_->setSearchPaths({QFileInfo(path).absolutePath()});
      browser_->setSource(url, QTextDocument::HtmlResource);
    } else if (ext == ".gif") {
      browser_->setHtml(QStringLiteral("<img src=\"%1\">").arg(url.toString().toHtmlEscaped()));
    } else if (ext == ".xml" || ext == ".csv") {
      QFile file(path);
      // The size is checked before anything is read: a file of exactly 8388608 bytes is still
      // shown, while one byte more, or a failed open, gives the notice page.
      if (file.open(QIODevice::ReadOnly) && file.size() <= kMaxPlainBytes) {
        browser_->setPlainText(QString::fromUtf8(file.readAll()));
      } else {
        ShowFallback(path);
      }
    } else {
      ShowFallback(path);
    }
  }

 private:
  void ShowFallback(const QString& path) {
    fallback_ = true;
    browser_->setHtml(QStringLiteral("<h3>Cannot display this file</h3><p>%1</p>"
                                     "<p>Extract it to open it with its own program.</p>")
                          .arg(QFileInfo(path).fileName().toHtmlEscaped()));
  }

  QTextBrowser* browser_;
  std::string location_;
  bool fallback_ = false;
};

}  // namespace

std::unique_ptr<TWebView> CreateTextBrowserView(QWidget* parent) {
  return std::make_unique<TTextBrowserView>(parent);
}

}  // namespace quarno
