// The facts about the machine that the about box shows, gathered in one
// record so the window can be shown with facts of a test's choosing, and
// the texts the box makes of them.
#pragma once

#include <cstdint>
#include <string>

namespace quarno {

struct TSystemFacts {
  std::string operating_system;  // the distribution's name
  int major = 0, minor = 0, build = 0;  // the kernel release
  std::string service_pack;      // the rest of the kernel release, if any
  std::string computer_name;
  std::string registered_owner;
  std::string registered_organisation;
  std::string product_id;
  std::string plus_version;
  std::string current_type;
  std::string identifier;        // the processor model line
  std::uint64_t total_memory = 0;  // bytes
  std::string cpu_vendor;
  std::string cpu_brand;
  std::uint32_t cpu_mhz = 0;
  std::uint16_t l1_data_cache = 0, l1_code_cache = 0, l2_cache = 0;
};

// Reads the running system; measuring the clock takes a little over a second.
TSystemFacts ReadSystemFacts();

// "Up: 03:04:05:06" for 3 days, 4 hours, 5 minutes and 6 seconds.
std::string UpTimeText(std::uint64_t milliseconds);
// "Version 6.1 (Build 0)" or "Version 6.1 (Build 0: rest)", the build cut to
// its low 16 bits.
std::string WindowsVersionText(int major, int minor, int build, const std::string& service_pack);
// Total memory in whole megabytes, rounded up by one as the box always did.
std::string TotalMemoryText(std::uint64_t bytes);
std::string CpuClockText(const std::string& brand, std::uint32_t mhz);
std::string L1CacheText(std::uint16_t data_kb, std::uint16_t code_kb);
std::string L2CacheText(std::uint16_t kb);
// The computer name as a 17-character buffer receives it: empty when it
// does not fit.
std::string ComputerNameFrom(const std::string& host_name);
// Splits a kernel release ("6.1.0-18-amd64") into its numbers and the rest.
void ParseKernelRelease(const std::string& release, int& major, int& minor, int& build,
                        std::string& rest);

}  // namespace quarno
