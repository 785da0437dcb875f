#include "app/windows/cpu_identification.hpp"

#include <chrono>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#define QUARNO_HAS_CPUID 1
#endif

#include "platform/base/tick_count.hpp"

namespace quarno {

namespace {

void AppendBytes(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

CpuidRegisters Cpuid(std::uint32_t leaf) {
  CpuidRegisters r;
#ifdef QUARNO_HAS_CPUID
  // A leaf above the highest one the processor knows answers with data of its
  // highest leaf; ask only for leaves it reports.
  const std::uint32_t highest = __get_cpuid_max(leaf & 0x80000000u, nullptr);
  if (highest == 0 || leaf > highest) return r;
  __cpuid_count(leaf, 0, r.eax, r.ebx, r.ecx, r.edx);
#else
  (void)leaf;
#endif
  return r;
}

std::string VendorFromLeaf0(const CpuidRegisters& r) {
  std::string out;
  AppendBytes(out, r.ebx);
  AppendBytes(out, r.edx);
  AppendBytes(out, r.ecx);
  return out;
}

std::string BrandFromLeaves(const std::array<CpuidRegisters, 3>& leaves) {
  std::string out;
  for (const auto& r : leaves) {
    AppendBytes(out, r.eax);
    AppendBytes(out, r.ebx);
    AppendBytes(out, r.ecx);
    AppendBytes(out, r.edx);
  }
  return out;
}

std::uint16_t L1DataCacheOf(const CpuidRegisters& r) { return (r.ecx >> 24) & 0xFF; }
std::uint16_t L1CodeCacheOf(const CpuidRegisters& r) { return (r.edx >> 24) & 0xFF; }
std::uint16_t L2CacheOf(const CpuidRegisters& r) { return (r.ecx >> 16) & 0xFFFF; }

std::string GetCpuVendor() { return VendorFromLeaf0(Cpuid(0)); }

std::string GetCpuBrand() {
  return BrandFromLeaves({Cpuid(0x80000002u), Cpuid(0x80000003u), Cpuid(0x80000004u)});
}

std::uint16_t GetL1DataCache() { return L1DataCacheOf(Cpuid(0x80000005u)); }
std::uint16_t GetL1CodeCache() { return L1CodeCacheOf(Cpuid(0x80000005u)); }
std::uint16_t GetL2Cache() { return L2CacheOf(Cpuid(0x80000006u)); }

std::uint32_t GetCpuSpeed() {
#ifdef QUARNO_HAS_CPUID
  // Start on a fresh millisecond so the second measured is a whole one.
  const std::uint32_t t0 = GetTickCount();
  std::uint32_t t1 = t0;
  while (t1 - t0 < 2) t1 = GetTickCount();
  Cpuid(0);
  // The whole counter: its low 32 bits wrap within a second above 4.29 GHz.
  const std::uint64_t c0 = __rdtsc();
  while (GetTickCount() - t1 <= 1000) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  Cpuid(0);
  const std::uint64_t c1 = __rdtsc();
  return static_cast<std::uint32_t>((c1 - c0) / 1000000u);
#else
  return 0;
#endif
}

}  // namespace quarno
