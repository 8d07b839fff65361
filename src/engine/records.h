#pragma once
// The job record and the file record in one translation unit. Both headers name the path
// kinds with the same values (the job header as enumerators, the file header as constants);
// the file header's constants are renamed while it is read so that both can be included.
// Include this header before any other header of the program.
#include "model/backup_job.h"

#define kPathLocal kFileRecordPathLocal
#define kPathNetwork kFileRecordPathNetwork
#define kPathFtp kFileRecordPathFtp
#include "util/file_record.h"
#undef kPathLocal
#undef kPathNetwork
#undef kPathFtp
