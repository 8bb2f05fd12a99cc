#pragma once
// The values of a study database checked before a program relies on them: a file made by hand or damaged on
// the way may hold anything its columns' types allow (a slope 10^9 ft long, speeds of 1e308, a slope name of
// a million characters), and the report, merge and --resume would loop, run out of memory or overflow on it.
#include <string>

#include "studydb/database.h"

namespace rs::studydb {

// Longest text a study database may hold in a name-like column (slope, location, messages, the study's
// title), and in the study table's other values (the study file's text, the command lines).
inline constexpr int maxNameLength = 4096;
inline constexpr int maxStudyTextLength = 16 << 20;

// Checks every row of every table of the database attached as `schema` ("main": the database itself): each
// number within the range its quantity can take (by the column's unit), each text within its length, a
// slope's first x before its last. A DatabaseError "FILE is a damaged study database: ..." naming the first
// value outside, its table, column and row.
void checkValues(const Database& db, const std::string& schema = "main", const std::string& file = "");

}  // namespace rs::studydb
