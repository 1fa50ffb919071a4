#pragma once

#include "shared/seeded_random.h"

namespace lumo::content {

using Random = SeededRandom;

}  // namespace lumo::content
