#pragma once
// Study databases of earlier schema versions (1 to schemaVersion - 1), read through a copy in this version's
// schema. The older file is only ever read: readers (report, export, the viewer, Python's Study) get a copy
// made in the temporary folder and removed once opened; `rocksim_study upgrade OLD --out NEW` writes one to
// keep, which merge and --resume then take. The copy holds every row of the older file, each text as UTF-8
// (earlier versions stored a slope's PC letters raw: read through the PC character set), each column under its
// name of today; what the older version did not record is left empty (NULL) or, where a column must hold a
// value, given the value that says "not recorded" (0 analysis figures below the surface, plain collectors
// that the study file did not name). The crossings' translational and rotational energies, added in
// version 3, are computed from the rock's mass and moment of inertia and the crossing's speed and spin, as a
// run computes them. study('upgraded_from') records the version the copy was made from.
#include <filesystem>

#include "studydb/database.h"

namespace rs::studydb {

// The oldest version this program upgrades.
inline constexpr int oldestUpgradableVersion = 1;
// The first version that counted a run's analysis figures below the surface line
// (runs.analysis_below_surface): an older database's copy holds 0 there, meaning "not counted".
inline constexpr int belowSurfaceCountedSince = 3;

// The schema version a study database says it is of (study('schema'), else PRAGMA user_version); a
// DatabaseError when the file is not a study database at all.
int recordedSchemaVersion(const std::filesystem::path& file);

// Copies the rows of the older study database `old` (of version `version`, opened read only) into `target`,
// a database just made by Database::create. A DatabaseError names `old` when a row cannot be taken.
void upgradeInto(Database& target, const std::filesystem::path& old, int version);

// A study database opened to read: the file itself when it is of this version, else (versions
// oldestUpgradableVersion .. schemaVersion - 1) an upgraded copy made in the temporary folder, removed from
// the folder as soon as it is open, whose messages name `file`. Other versions are refused as
// Database::openReadOnly refuses them.
Database openForReading(const std::filesystem::path& file);

}  // namespace rs::studydb
