#pragma once

// What the program sets in its process before anything else runs: the C library's heap and the
// local zone. A program that runs the report engine as the scheduler does (a bench's export
// child) sets the same.
namespace ProcessTuning {
void apply();
}
