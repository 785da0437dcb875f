// What the processor says about itself through its identification
// instruction, and the clock measured against the millisecond timer. On a
// processor without that instruction every answer is empty or zero.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace quarno {

// The four registers one identification leaf returns.
struct CpuidRegisters {
  std::uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};

CpuidRegisters Cpuid(std::uint32_t leaf);

// The 12 vendor bytes of leaf 0 (EBX, EDX, ECX, each low byte first).
std::string VendorFromLeaf0(const CpuidRegisters& r);
// The 48 brand bytes of the three brand leaves (EAX..EDX, low byte first).
std::string BrandFromLeaves(const std::array<CpuidRegisters, 3>& leaves);
// Cache sizes in kilobytes from the extended cache leaves.
std::uint16_t L1DataCacheOf(const CpuidRegisters& leaf80000005);
std::uint16_t L1CodeCacheOf(const CpuidRegisters& leaf80000005);
std::uint16_t L2CacheOf(const CpuidRegisters& leaf80000006);

std::string GetCpuVendor();
std::string GetCpuBrand();
std::uint16_t GetL1DataCache();
std::uint16_t GetL1CodeCache();
std::uint16_t GetL2Cache();
// Counts cycles for a little over one second: the caller waits that long.
std::uint32_t GetCpuSpeed();

}  // namespace quarno
