// How much of its core a new process gets: reads 1 GiB from a 16 KB block
// that stays in the level-1 cache, and prints the milliseconds it took.
//
// On a virtual machine whose cores are hyperthreads shared with other
// tenants, this takes about twice as long on a core whose other half is busy,
// and the scheduler may start one process on such a core and the next one
// on a quiet core. bench/process_bench.py runs it as separate processes
// around the headless runs, so that a table says which state it was taken in.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr size_t kBlockBytes = 16 << 10;
constexpr size_t kTotalBytes = size_t{1} << 30;

uint64_t block[kBlockBytes / sizeof(uint64_t)];

uint64_t ReadBlock() {
  // Four chains, so that the adds do not wait for each other: what is
  // measured is the rate of loads.
  uint64_t a = 0, b = 0, c = 0, d = 0;
  for (size_t k = 0; k < kBlockBytes / sizeof(uint64_t); k += 4) {
    a += block[k];
    b += block[k + 1];
    c += block[k + 2];
    d += block[k + 3];
  }
  return a ^ b ^ c ^ d;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "--version") == 0)) {
    std::puts("sammalkuu-core-probe: prints the milliseconds that 1 GiB of reads from a 16 KB block takes");
    return 0;
  }
  for (size_t k = 0; k < kBlockBytes / sizeof(uint64_t); ++k) block[k] = k;
  uint64_t sum = 0;
  const auto start = std::chrono::steady_clock::now();
  for (size_t done = 0; done < kTotalBytes; done += kBlockBytes) {
    sum += ReadBlock();
    asm volatile("" : "+r"(sum) : : "memory");  // every pass reads the block afresh
  }
  const auto end = std::chrono::steady_clock::now();
  std::printf("%.2f\n", std::chrono::duration<double, std::milli>(end - start).count());
  return 0;
}
