#pragma once

// The entry point libFuzzer calls with each input; declared here because no header of the fuzzing
// runtime does.

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);
