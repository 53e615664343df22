// raster_job.h — PWG and Apple rasters (image/pwg-raster, image/urf): PAPPL hands each page
// line by line; the lines fill one card's picture, which the driver gets like any other.
// PAPPL repeats the pages for the copies, so the device mode asks for one.
#pragma once

#include <pappl/pappl.h>

bool StartRasterJob(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device);
bool StartRasterPage(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device, unsigned page);
bool WriteRasterLine(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device, unsigned y,
                     const unsigned char* line);
bool EndRasterPage(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device, unsigned page);
bool EndRasterJob(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device);
