// The drop-effect feedback that a drop source and its target exchange during
// a drop: the effect the source prefers, the effects the target performed,
// the effect of a completed paste, whether the source's drag loop runs, and
// the target's class identifier. Every drop source owns one.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "shell/data_format.hpp"

namespace quarno {

// A registered format of one 32-bit value: "Preferred DropEffect",
// "Performed DropEffect", "Logical Performed DropEffect", "Paste Succeeded",
// "InShellDragLoop".
class TNamedDWORDClipboardFormat : public TCustomDWORDClipboardFormat {
 public:
  TNamedDWORDClipboardFormat(std::string class_name, std::string format_name)
      : class_name_(std::move(class_name)), format_name_(std::move(format_name)) {}
  std::string ClassName() const override { return class_name_; }
  std::uint16_t GetClipboardFormat() override;
  // The preferred effect counts as given even when 0.
  bool HasData() const override;
  bool Assign(TCustomDataFormat& from) override;
  bool AssignTo(TCustomDataFormat& to) override;

 private:
  std::string class_name_;
  std::string format_name_;
};

using TClassId = std::array<std::uint8_t, 16>;

// "TargetCLSID": exactly 16 bytes.
class TTargetCLSIDClipboardFormat : public TCustomSimpleClipboardFormat {
 public:
  TClassId ClassId{};
  std::string ClassName() const override { return "TTargetCLSIDClipboardFormat"; }
  std::uint16_t GetClipboardFormat() override;
  void Clear() override { ClassId = {}; }
  bool HasData() const override { return ClassId != TClassId{}; }
  bool Assign(TCustomDataFormat& from) override;
  bool AssignTo(TCustomDataFormat& to) override;

 protected:
  bool TakeBytes(const std::uint8_t* bytes, std::size_t size) override;
  bool PutBytes(std::uint8_t* buffer, std::size_t size) const override;
  std::size_t ByteSize() const override { return 16; }
};

class TFeedbackDataFormat : public TCustomDataFormat {
 public:
  explicit TFeedbackDataFormat(TDragDropComponent* owner) : TCustomDataFormat(owner, "TFeedbackDataFormat") {}

  std::uint32_t PreferredDropEffect() const { return preferred_; }
  void SetPreferredDropEffect(std::uint32_t v) { NotifyChanging(); preferred_ = v; }
  std::uint32_t PerformedDropEffect() const { return performed_; }
  void SetPerformedDropEffect(std::uint32_t v) { NotifyChanging(); performed_ = v; }
  std::uint32_t LogicalPerformedDropEffect() const { return logical_; }
  void SetLogicalPerformedDropEffect(std::uint32_t v) { NotifyChanging(); logical_ = v; }
  std::uint32_t PasteSucceeded() const { return paste_; }
  void SetPasteSucceeded(std::uint32_t v) { NotifyChanging(); paste_ = v; }
  bool InShellDragLoop() const { return in_loop_; }
  void SetInShellDragLoop(bool v) { NotifyChanging(); in_loop_ = v; got_in_loop_ = true; }
  const TClassId& TargetCLSID() const { return target_; }
  void SetTargetCLSID(const TClassId& id) { NotifyChanging(); target_ = id; }

  // Keeps the logical performed effect, the paste result and the target.
  void Clear() override;
  bool HasData() const override;
  bool IsIncomplete() const override;

 private:
  std::uint32_t preferred_ = 0, performed_ = 0, logical_ = 0, paste_ = 0;
  bool in_loop_ = false, got_in_loop_ = false;
  TClassId target_{};
};

void RegisterFeedbackFormats(TDataFormatMap& map);

}  // namespace quarno
