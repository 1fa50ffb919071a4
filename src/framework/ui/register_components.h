#pragma once

namespace framework {
// Registers the framework's component types, and the engine's (idempotent).
void RegisterFrameworkComponents();
}  // namespace framework
