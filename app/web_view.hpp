// The view pane's web page: a small interface so the pane does not depend on
// which browser control stands behind it. The one built here shows HTML,
// plain data files and GIF pictures; every other kind gets a page saying it
// cannot be displayed.
#pragma once

#include <memory>
#include <string>

class QWidget;
class QTextBrowser;

namespace quarno {

class TWebView {
 public:
  virtual ~TWebView() = default;
  virtual QWidget* Widget() = 0;
  // Shows the file; never raises for a kind it cannot show.
  virtual void Navigate(const std::string& file_name) = 0;
  // An empty page, at no location.
  virtual void Clear() = 0;
  virtual std::string Location() const = 0;
  // True when the last file could not be shown and the "cannot display" page is up.
  virtual bool ShowsFallback() const = 0;
};

std::unique_ptr<TWebView> CreateTextBrowserView(QWidget* parent);

}  // namespace quarno
