#include "app/cli.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // A fixed threshold: blocks from 128 KB up are mapped and go back to the system when freed.
    // Left to itself glibc raises the threshold to the largest block freed so far, so once a
    // full-size cover (4 MB of pixels, decoded on a worker and shrunk) was let go, every later
    // one came from the workers' heaps and stayed resident: a long song list grew by ~50 MB.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    return lumo::app::Main(argc, argv);
}
