// The base of every highlighter: it cuts one line into tokens, each with a
// kind and a display attribute. The editor feeds it one line at a time with
// the range state the line starts in, so lines are scanned independently.
// Concrete languages follow the scanner pattern of highlighter_scanner.hpp.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QObject>
#include <QString>

#include "platform/base/exceptions.hpp"
#include "platform/base/registry_store.hpp"
#include "viewers/text/highlighter_attributes.hpp"
#include "viewers/text/method_chain.hpp"
#include "viewers/text/text_buffer.hpp"

namespace quarno {

class TRegistry;

// Kinds DefaultAttribute answers for.
enum TCodeDefaultAttribute { daComment = 0, daIdentifier = 1, daKeyword = 2, daString = 3, daWhitespace = 4 };

// Capabilities bits.
inline constexpr unsigned hcUserSettings = 1;     // takes a development environment's colours
inline constexpr unsigned hcRegistry = 2;         // attributes load from and save to the registry

class TCodeCustomHighlighter : public QObject {
  Q_OBJECT

 public:
  explicit TCodeCustomHighlighter(QObject* owner = nullptr);
  ~TCodeCustomHighlighter() override;

  // Attributes in the order of their names (case-insensitive), not the order
  // they were added in.
  int AttributeCount() const { return int(attributes_.size()); }
  TCodeHighlighterAttributes* AttributeAt(int index) const;
  TCodeHighlighterAttributes* AttributeByName(const std::string& name) const;
  virtual TCodeHighlighterAttributes* DefaultAttribute(int kind) const = 0;

  // "Description|*.ext1;*.ext2" as a file dialog wants it.
  virtual std::string DefaultFilter() const { return default_filter_; }
  virtual void SetDefaultFilter(const std::string& filter) { default_filter_ = filter; }
  virtual bool IsIdentChar(QChar c) const;
  virtual QString SampleSource() const { return {}; }
  virtual void SetSampleSource(const QString&) {}
  virtual unsigned Capabilities() const { return hcRegistry; }
  virtual std::string LanguageName() const { return "<Unknown>"; }

  // Scanning one line.
  virtual void StartLine(const QString& text, int line_number) = 0;
  virtual void NextToken() = 0;
  virtual bool IsLineEnd() const = 0;
  virtual QString TokenText() const = 0;
  virtual TCodeHighlighterAttributes* TokenAttribute() const = 0;
  virtual int TokenKind() const = 0;
  virtual int TokenStart() const = 0;
  virtual bool IsKeywordText(const QString&) const { return false; }
  virtual TCodeRange RangeState() const { return 0; }
  virtual void RestoreRange(TCodeRange) {}
  virtual void ClearRange() {}
  virtual bool ApplyUserSetting(int) { return false; }
  virtual void ListUserSettings(std::vector<std::string>& settings) { settings.clear(); }
  // Scans the rest of the line only to learn the range it ends in.
  void NextToLineEnd();

  // Own attributes take the values of the source's attributes of the same
  // name; the sample text goes along between highlighters of one class.
  virtual void CopyFrom(const TCodeCustomHighlighter& source);

  bool LoadAttributesFromRegistry(TRegistry& registry, HKEY root, const std::string& key);
  bool SaveAttributesToRegistry(TRegistry& registry, HKEY root, const std::string& key) const;

  // Listeners of attribute changes (the editor repaints and remeasures).
  void HookAttributeChange(TCodeMethod handler) { attribute_change_.Add(std::move(handler)); }
  void UnhookAttributeChange(const TCodeMethod& handler) { attribute_change_.Remove(handler); }
  void FireAttributeChange() { attribute_change_.Fire(); }

 protected:
  // Takes ownership; a second attribute of one name raises EStringListError.
  TCodeHighlighterAttributes* AddAttribute(std::unique_ptr<TCodeHighlighterAttributes> attribute);
  TCodeHighlighterAttributes* AddAttribute(const std::string& name) {
    return AddAttribute(std::make_unique<TCodeHighlighterAttributes>(name));
  }
  // Called once at the end of a language's constructor: every attribute
  // change fires the chain, and the present values become the defaults.
  void BindAttributeChanges();

 private:
  std::vector<std::unique_ptr<TCodeHighlighterAttributes>> attributes_;
  TCodeNotifyEventChain attribute_change_;
  std::string default_filter_;
};

}  // namespace quarno
