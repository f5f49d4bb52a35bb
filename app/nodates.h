#pragma once
// The records whose date is no day of the calendar (20240230, 20231340): such a value is no
// date wherever the run reads it (no class, no time; its stored text as an attribute), and
// one warning names the records.
#include <vector>

#include "spatial/leftout.h"

class CDbfTable;
class CRecordSet;

// The records whose value in any of fields is set but no day of the calendar (DayOfDate), in
// record order, each once. Fields that are not date columns are passed over; without a date
// field among them the table is not read.
CLeftOutLog RecordsOfNoDate(CDbfTable& table, const CRecordSet& records, const std::vector<int>& fields);
