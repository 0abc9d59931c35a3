// Report of a mesh block that could not be unpacked for lack of memory.
#pragma once

#include <cstdint>

class VXUUID;

// A block of 4,000 compressed bytes or more only warns. Below that the whole process is out of memory: the
// report goes to the main thread's queue "mainloop", which shows the user the out-of-memory warning and
// ends the program there; without that queue (or when it refuses) a warning says so.
void vxReportMeshOutOfMemory(const VXUUID& mesh_id, int32_t compressed_size);
