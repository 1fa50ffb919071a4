#pragma once

namespace lumo::app {

// Seconds since this process started (Linux and Android: from /proc, to 10 ms; elsewhere from
// when the program's statics were set up).
double ProcessSeconds();

}  // namespace lumo::app
