#include "platform/io/DiskSync.h"

namespace tiles {

// The file system is the disk: a write is durable when it returns.
void DiskSync::Changed() {}

}  // namespace tiles
