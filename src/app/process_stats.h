#pragma once

namespace lumo::app {

// Seconds since this process started (Linux and Android: from /proc, to 10 ms; elsewhere from
// when the program's statics were set up).
double ProcessSeconds();
// Resident memory of the process now and at its peak, in megabytes; 0 where it cannot be read.
double ResidentMb();
double PeakResidentMb();
// CPU seconds used so far by the whole process (every thread: the GL driver's, decoders), and by
// the calling thread alone.
double ProcessCpuSeconds();
double ThreadCpuSeconds();

}  // namespace lumo::app
