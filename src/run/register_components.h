#pragma once

namespace lumo {
// Registers every component type a scene or template file may name (idempotent).
void RegisterGameComponents();
}  // namespace lumo
