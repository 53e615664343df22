// picture_job.h — documents in the picture formats of the host library (image_types.h):
// each format is a filter of the system into the driver, and a document sent as
// application/octet-stream is recognised by its first bytes. Such a job goes through
// RunPrintJob exactly as `quorl print` runs it.
#pragma once

#include <pappl/pappl.h>

// Registers the filters and the type recogniser with the system.
void AddPictureFormats(pappl_system_t* system);

// The job's picture printed through the host library (pappl_mime_filter_cb_t).
bool PrintPictureJob(pappl_job_t* job, pappl_device_t* device, void* context);
