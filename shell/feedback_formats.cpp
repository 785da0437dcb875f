/*
 * Carries drop-effect values between a TFeedbackDataFormat and the clipboard formats that each
 * hold one of them. Assign copies a value out of the feedback, and AssignTo stores a received one
 * back through its setters. The 32-bit formats share one class, told apart by the class name given
 * at registration, while the 16-byte class identifier has its own.
 */
#include "shell/feedback_formats.hpp"

#include <cstring>

#include "platform/ole/clipboard_formats.hpp"

namespace quarno {

std::uint16_t TNamedDWORDClipboardFormat::GetClipboardFormat() {
  return ole::RegisterClipboardFormat(format_name_);
}

// The class name decides for the preferred effect: a stored 0 still counts there, while a
// performed effect of 0 reads as no data.
bool TNamedDWORDClipboardFormat::HasData() const {
  return class_name_ == "TPreferredDropEffectClipboardFormat" || Value != 0;
}

// Picks the feedback value by class name, so these strings must match the table in
// RegisterFeedbackFormats letter for letter; an unlisted name gives false and leaves Value alone.
bool TNamedDWORDClipboardFormat::Assign(TCustomDataFormat& from) {
  auto* feedback = dynamic_cast<TFeedbackDataFormat*>(&from);
  if (!feedback) return false;
  if (class_name_ == "TPreferredDropEffectClipboardFormat") Value = feedback->PreferredDropEffect();
  else if (class_name_ == "TPerformedDropEffectClipboardFormat") Value = feedback->PerformedDropEffect();
  else if (class_name_ == "TLogicalPerformedDropEffectClipboardFormat") Value = feedback->LogicalPerformedDropEffect();
  else if (class_name_ == "TPasteSuccededClipboardFormat") Value = feedback->PasteSucceeded();
  else if (class_name_ == "TInShellDragLoopClipboardFormat") Value = feedback->InShellDragLoop() ? 1 : 0;
  else return false;
  return true;
}

// Mirrors Assign. A received InShellDragLoop of 0 still goes through SetInShellDragLoop, which
// records that the flag arrived, so the feedback's HasData turns true.
bool TNamedDWORDClipboardFormat::AssignTo(TCustomDataFormat& to) {
  auto* feedback = dynamic_cast<TFeedbackDataFormat*>(&to);
  if (!feedback) return false;
  if (class_name_ == "TPreferredDropEffectClipboardFormat") feedback->SetPreferredDropEffect(Value);
  else if (class_name_ == "TPerformedDropEffectClipboardFormat") feedback->SetPerformedDropEffect(Value);
  else if (class_name_ == "TLogicalPerformedDropEffectClipboardFormat") feedback->SetLogicalPerformedDropEffect(Value);
  else if (class_name_ == "TPasteSuccededClipboardFormat") feedback->SetPasteSucceeded(Value);
  else if (class_name_ == "TInShellDragLoopClipboardFormat") feedback->SetInShellDragLoop(Value != 0);
  else return false;
  return true;
}

std::uint16_t TTargetCLSIDClipboardFormat::GetClipboardFormat() {
  return ole::RegisterClipboardFormat("TargetCLSID");
}

bool TTargetCLSIDClipboardFormat::TakeBytes(const std::uint8_t* bytes, std::size_t size) {
  if (size != 16) return false;
  std::memcpy(ClassId.data(), bytes, 16);
  return true;
}

bool TTargetCLSIDClipboardFormat::PutBytes(std::uint8_t* buffer, std::size_t size) const {
  if (size != 16) return false;
  std::memcpy(buffer, ClassId.data(), 16);
  return true;
}

bool TTargetCLSIDClipboardFormat::Assign(TCustomDataFormat& from) {
  auto* feedback = dynamic_cast<TFeedbackDataFormat*>(&from);
  if (feedback) ClassId = feedback->TargetCLSID();
  return feedback != nullptr;
}

bool TTargetCLSIDClipboardFormat::AssignTo(TCustomDataFormat& to) {
  auto* feedback = dynamic_cast<TFeedbackDataFormat*>(&to);
  if (feedback) feedback->SetTargetCLSID(ClassId);
  return feedback != nullptr;
}

void TFeedbackDataFormat::Clear() {
  NotifyChanging();
  preferred_ = performed_ = 0;
  in_loop_ = got_in_loop_ = false;
}

bool TFeedbackDataFormat::HasData() const {
  return preferred_ != 0 || performed_ != 0 || paste_ != 0 || got_in_loop_;
}

// One missing value of the four is enough: preferred 1 and performed 1 with a paste result of 0 is
// still incomplete. The logical effect and the class identifier are not consulted.
bool TFeedbackDataFormat::IsIncomplete() const {
  return preferred_ == 0 || performed_ == 0 || paste_ == 0 || !got_in_loop_;
}

void RegisterFeedbackFormats(TDataFormatMap& map) {
  struct Named {
    const char* cls;
    const char* name;
    unsigned directions;
  };
  // The order the map keeps them in (what a source lists for setting);
  // equal priorities put the newest first, so they are added last first.
  const Named named[] = {
      {"TLogicalPerformedDropEffectClipboardFormat", "Logical Performed DropEffect", kDirSet},
      {"TTargetCLSIDClipboardFormat", "TargetCLSID", kDirSet},
      {"TInShellDragLoopClipboardFormat", "InShellDragLoop", kDirGet},
      {"TPasteSuccededClipboardFormat", "Paste Succeeded", kDirSet},
      {"TPerformedDropEffectClipboardFormat", "Performed DropEffect", kDirSet},
      {"TPreferredDropEffectClipboardFormat", "Preferred DropEffect", kDirGet},
  };
  // Walking backwards adds Preferred DropEffect first and Logical Performed DropEffect last, which
  // puts the latter at the front.
  for (auto it = std::rbegin(named); it != std::rend(named); ++it) {
    const Named& n = *it;
    std::string cls = n.cls, name = n.name;
    // The first branch names std::function because two lambda types have no common type for the
    // conditional. The second captures copies, so the factory owns its strings once this pass
    // ends.
    auto make = cls == "TTargetCLSIDClipboardFormat"
                    ? std::function<std::unique_ptr<TClipboardFormat>()>(
                          [] { return std::make_unique<TTargetCLSIDClipboardFormat>(); })
                    : [cls, name] { return std::make_unique<TNamedDWORDClipboardFormat>(cls, name); };
    map.Add("TFeedbackDataFormat", cls, make, 0, n.directions, kUsageSource | kUsageTarget);
  }
}

}  // namespace quarno
