// The player's record in the SQLite file a run of the real program leaves, and the numbers and scenes that
// run reports, as the play tests read them.
//
//   const std::string db = kt::recordPath(data);
//   ASSERT_TRUE(kt::makeRecord(dir, data, "expLevel = 10, money = 20000"));
//   EXPECT_EQ(kt::storedInt(db, "money"), start - kt::sum(kt::reported(run.output, R"(paid (\d+),)")));
#pragma once

#include "ProgramChild.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace kt {

// The record's file under a data directory.
std::string recordPath(const std::string& dataDir);

// Runs `sql` on the file; a failure is reported to the test and gives false.
bool executeSql(const std::string& dbPath, const std::string& sql);

// One column of the player's row as text: "<none>" when the file or the row cannot be read, `nullText`
// when the column is NULL.
std::string storedText(const std::string& dbPath, const char* column, const char* nullText = "");
// The same as a number; -1 when it cannot be read.
long long storedInt(const std::string& dbPath, const char* column);

// Sets `assignments` ("money = 5, name = 'A'") on the player's row; false (reported) when it fails.
bool setColumns(const std::string& dbPath, const std::string& assignments);

// The day of the month the current bonus day began on (today from noon, yesterday before), as the record
// keeps it.
int bonusDay();

// A first start on `dataDir` (headless, --open title for a moment) makes the new player's record; then
// `assignments` are set on it together with the current bonus day. False, with the run's output reported,
// when either fails.
bool makeRecord(const TempDir& dir, const std::string& dataDir, const std::string& assignments,
                const ProgramChild::Options& options = {});

// The numbers that the first group of a log line pattern matches, in order.
std::vector<long long> reported(const std::string& output, const std::string& pattern);
long long sum(const std::vector<long long>& values);

// The types of the screens in a dump's running scene.
std::vector<std::string> screens(const nlohmann::json& tree);
// Whether a node of that type is anywhere under `node` (itself included).
bool hasType(const nlohmann::json& node, const std::string& type);

} // namespace kt
