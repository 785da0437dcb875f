/*
 * Keeps a highlighter's display attributes sorted by name and copies, loads and saves them as a
 * set. AddAttribute puts each one in its place but sets no change handler; BindAttributeChanges
 * does that for those present, so it has to run after the last one is added. From then on a change
 * in an attribute fires the chain that listeners hook into.
 */
#include "viewers/text/highlighter.hpp"

#include <algorithm>
#include <strings.h>

#include "platform/base/registry.hpp"

namespace quarno {
namespace {

bool NameLess(const std::string& a, const std::string& b) { return ::strcasecmp(a.c_str(), b.c_str()) < 0; }

}  // namespace

TCodeCustomHighlighter::TCodeCustomHighlighter(QObject* owner) : QObject(owner), attribute_change_(this) {}

// Members are destroyed in reverse order of declaration, which would take attribute_change_ before
// attributes_. Emptying the list here lets the attributes go while the chain their handlers call
// still exists.
TCodeCustomHighlighter::~TCodeCustomHighlighter() {
  while (!attributes_.empty()) attributes_.pop_back();
}

TCodeHighlighterAttributes* TCodeCustomHighlighter::AttributeAt(int index) const {
  if (index < 0 || index >= AttributeCount()) return nullptr;
  return attributes_[std::size_t(index)].get();
}

TCodeHighlighterAttributes* TCodeCustomHighlighter::AttributeByName(const std::string& name) const {
  for (const auto& a : attributes_) {
    if (::strcasecmp(a->Name().c_str(), name.c_str()) == 0) return a.get();
  }
  return nullptr;
}

TCodeHighlighterAttributes* TCodeCustomHighlighter::AddAttribute(
    std::unique_ptr<TCodeHighlighterAttributes> attribute) {
  auto at = std::lower_bound(attributes_.begin(), attributes_.end(), attribute->Name(),
                             [](const auto& a, const std::string& name) { return NameLess(a->Name(), name); });
  // lower_bound gives the first name not less than the new one; if the new one is not less either,
  // they are equal, so "Keyword" is refused beside "keyword".
  if (at != attributes_.end() && !NameLess(attribute->Name(), (*at)->Name())) {
    throw EStringListError("String list does not allow duplicates");
  }
  return attributes_.insert(at, std::move(attribute))->get();
}

void TCodeCustomHighlighter::BindAttributeChanges() {
  for (auto it = attributes_.rbegin(); it != attributes_.rend(); ++it) {
    (*it)->OnChange = [this](TCodeHighlighterAttributes&) { FireAttributeChange(); };
    (*it)->TakeDefaults();
  }
}

bool TCodeCustomHighlighter::IsIdentChar(QChar c) const { return c.unicode() >= 33; }

// Ends only if each NextToken moves forward, which every scanner must ensure.
void TCodeCustomHighlighter::NextToLineEnd() {
  while (!IsLineEnd()) NextToken();
}

void TCodeCustomHighlighter::CopyFrom(const TCodeCustomHighlighter& source) {
  if (&source == this) return;
  for (const auto& own : attributes_) {
    for (const auto& theirs : source.attributes_) {
      // Names must match in case here, unlike in AttributeByName; attributes without a match keep
      // their values.
      if (own->Name() == theirs->Name()) own->CopyFrom(*theirs);
    }
  }
  // True when the source is of this object's class or one derived from it, not the other way
  // round.
  if (source.metaObject()->inherits(metaObject())) SetSampleSource(source.SampleSource());
}

bool TCodeCustomHighlighter::LoadAttributesFromRegistry(TRegistry& registry, HKEY root, const std::string& key) {
  registry.SetRootKey(root);
  if (!registry.OpenKeyReadOnly(key)) return false;
  // Stops at the first attribute that fails; those before it keep what they have loaded.
  return std::all_of(attributes_.begin(), attributes_.end(),
                     [&](const auto& a) { return a->LoadFromRegistry(registry); });
}

bool TCodeCustomHighlighter::SaveAttributesToRegistry(TRegistry& registry, HKEY root,
                                                      const std::string& key) const {
  registry.SetRootKey(root);
  if (!registry.OpenKey(key, true)) return false;
  return std::all_of(attributes_.begin(), attributes_.end(),
                     [&](const auto& a) { return a->SaveToRegistry(registry); });
}

}  // namespace quarno
