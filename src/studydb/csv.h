#pragma once
// A table or view of a study database as CSV (RFC 4180): a header line of the column names, then the rows
// in key order, CR LF line ends; NULL as an empty field, reals in the shortest form that reads back
// exactly, text as UTF-8, quoted when it must be.
#include <ostream>
#include <string_view>

#include "studydb/database.h"

namespace rs::studydb {

// True for the tables and views of the schema, the names a CSV may be asked for.
bool isExportable(std::string_view name);

// Writes `name` (a table or view of the schema; std::out_of_range for any other name) to `out`.
void writeCsv(const Database& db, std::string_view name, std::ostream& out);

}  // namespace rs::studydb
