#include "engine/RunContext.h"

namespace basQuilvex7 {
QString CollectionName;
} // namespace basQuilvex7
