#pragma once

namespace engine {
// Registers the engine's own component types for scene and template files (idempotent).
void RegisterEngineComponents();
}  // namespace engine
