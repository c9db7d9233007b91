#pragma once

#include <QString>

namespace basQuilvex7 {
// The name of the report collection being run; empty outside a collection run.
extern QString CollectionName;
} // namespace basQuilvex7
