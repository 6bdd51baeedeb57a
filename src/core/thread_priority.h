#pragma once

namespace tessaly {

// Puts the calling thread's reads and writes behind everyone else's on the disk: the window's thread then gets its
// own code paged back in first, while a backup keeps the disk busy. For a thread that does only such long work.
void lowerThisThreadsDiskPriority();

// Puts the calling thread behind the window's thread for the processor, too (and lowers its disk priority). A
// process without special rights cannot raise a thread's priority again: only a thread that runs nothing but such
// work may call this.
void lowerThisThreadsPriority();

}  // namespace tessaly
