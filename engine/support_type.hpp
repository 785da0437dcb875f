// The engine's enumerations: the archive types, the operation codes and the add
// modes. Their ordinals are stored and index fixed tables, so the order is fixed.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace quarno {

enum SupportType : std::uint8_t {
  _Zip,
  _Rar,
  _Cab,
  _Arj,
  _Lha,
  _Tar,
  _Tgz,
  _Ace,
  _Bz2,
  _Bel,
  _Gca,
  _Bza,
  _Rs,
  _Czip,
  _Yz1,
  _Uue,
  _Xxe,
  _B64,
  _Pak,
  _SArc,
  _Zoo,
  _Ext,
  _Aks,
  _WIT,
};

inline constexpr int kSupportTypeCount = 24;

// The enumeration value's name ("_Zip"), for messages and diagnostics.
std::string SupportTypeName(SupportType type);

// The dispatcher's operation codes (plain integers; adapters may know more).
using OperationType = int;
inline constexpr OperationType _List = 1;
inline constexpr OperationType _Extract = 2;
inline constexpr OperationType _Test = 3;
inline constexpr OperationType _Add = 4;
inline constexpr OperationType _Delete = 5;
inline constexpr OperationType _Sfx = 6;

enum AddModeValue : std::uint8_t { _Refresh, _Update, _Move };

// A set over AddModeValue.
class AddModeType {
 public:
  AddModeType() = default;
  AddModeType(std::initializer_list<AddModeValue> values) {
    for (AddModeValue v : values) Include(v);
  }
  bool Contains(AddModeValue v) const { return (bits_ & Bit(v)) != 0; }
  void Include(AddModeValue v) { bits_ |= Bit(v); }
  void Exclude(AddModeValue v) { bits_ &= static_cast<std::uint8_t>(~Bit(v)); }
  bool Empty() const { return bits_ == 0; }
  bool operator==(const AddModeType&) const = default;

 private:
  static std::uint8_t Bit(AddModeValue v) { return static_cast<std::uint8_t>(1u << v); }
  std::uint8_t bits_ = 0;
};

}  // namespace quarno
