// A fresh emulated PC with the in-memory host, made current for the test.
#pragma once

#include "host/memory/memory_host.h"
#include "platform/machine/machine.h"

namespace test {

inline machine::MachineConfig DefaultTestConfig() {
  machine::MachineConfig config;
  config.startTime = {12, 34, 56, 0};
  return config;
}

struct TestMachine {
  explicit TestMachine(const machine::MachineConfig& config = DefaultTestConfig(),
                       bool keepPixels = false)
      : host(keepPixels), pc(config, host), current(pc) {}

  host::MemoryHost host;
  machine::Machine pc;
  machine::CurrentMachine current;
};

}  // namespace test
