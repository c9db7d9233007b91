#pragma once

class clsSchedule;

// The process-wide record sets. Each is created on first use and lives until the process ends;
// every subsystem reads and changes it through its members. Other stores add their accessors to
// this namespace in their own files.
namespace qxShared {
clsSchedule& Schedule();
} // namespace qxShared
