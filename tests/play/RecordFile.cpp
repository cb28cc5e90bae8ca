/*
 * Play tests prepare and inspect the SQLite record of a program run here, and pull numbers and
 * node types from what the run printed or dumped. makeRecord comes first on a fresh data
 * directory: connections are opened without the create flag, so they fail until the program has
 * made the file. It starts the program once, then goes through setColumns to executeSql. Reads
 * pass through storedText, and both paths close their connection before returning, so none is held
 * open while the program runs.
 */
#include "RecordFile.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <ctime>
#include <regex>

namespace kt {

std::string recordPath(const std::string& dataDir) {
    return dataDir + "/KobalDataBaseFile/slotMachine.db";
}

bool executeSql(const std::string& dbPath, const std::string& sql) {
    sqlite3* db = nullptr;
    const bool ok = sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok) {
        ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
    }
    // A failed open can still leave a handle that carries the error text, so the close runs on
    // both paths.
    sqlite3_close(db);
    return ok;
}

std::string storedText(const std::string& dbPath, const char* column, const char* nullText) {
    // This stays the answer when the query cannot be prepared or finds no row; only a failed open
    // is also reported to the test.
    std::string value = "<none>";
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        const std::string sql =
            std::string("select ") + column + " from kobal_slotmachine_table where ID = 0";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(st, 0);
            // The text belongs to the statement and dies with it, so it is copied before the
            // finalize.
            value = text ? reinterpret_cast<const char*>(text) : nullText;
        }
        sqlite3_finalize(st);
    } else {
        ADD_FAILURE() << "cannot open " << dbPath << ": " << sqlite3_errmsg(db);
    }
    sqlite3_close(db);
    return value;
}

long long storedInt(const std::string& dbPath, const char* column) {
    const std::string text = storedText(dbPath, column);
    // A NULL column arrives as empty text and gives -1 too; text that is not a number makes stoll
    // throw.
    return text == "<none>" || text.empty() ? -1 : std::stoll(text);
}

bool setColumns(const std::string& dbPath, const std::string& assignments) {
    return executeSql(dbPath, "update kobal_slotmachine_table set " + assignments + " where ID = 0");
}

int bonusDay() {
    // A bonus day runs from noon to noon: the calendar day twelve hours ago is the one it began on.
    const std::time_t began = std::time(nullptr) - 12 * 60 * 60;
    // At 11:00 on the 5th, twelve hours back is 23:00 on the 4th, giving 4; at 13:00 it gives 5.
    std::tm local{};
    if (localtime_r(&began, &local) == nullptr) {
        ADD_FAILURE() << "no local time";
        return -1;
    }
    return local.tm_mday;
}

bool makeRecord(const TempDir& dir, const std::string& dataDir, const std::string& assignments,
                const ProgramChild::Options& options) {
    const ProgramRun first = runKobalSlots(dir,
                                           {"--headless", "--mute", "--lang", "en", "--data-dir", dataDir,
                                            "--open", "title", "--seconds", "0.1"},
                                           options);
    if (first.status != 0) {
        ADD_FAILURE() << "the first start ended with " << first.status << "\n" << first.output;
        return false;
    }
    const int day = bonusDay();
    // `assignments` must not be empty, as the day is joined on with a comma: "money = 5" becomes
    // "money = 5, day = 4".
    return day > 0 && setColumns(recordPath(dataDir), assignments + ", day = " + std::to_string(day));
}

std::vector<long long> reported(const std::string& output, const std::string& pattern) {
    std::vector<long long> values;
    const std::regex re(pattern);
    for (std::sregex_iterator it(output.begin(), output.end(), re), end; it != end; ++it) {
        // The pattern needs a first group of digits: `paid (\d+),` on "paid 20, paid 35," gives 20
        // and 35.
        values.push_back(std::stoll((*it)[1]));
    }
    return values;
}

long long sum(const std::vector<long long>& values) {
    long long total = 0;
    for (long long v : values) {
        total += v;
    }
    return total;
}

std::vector<std::string> screens(const nlohmann::json& tree) {
    std::vector<std::string> out;
    for (const nlohmann::json& child : tree.at("children")) {
        out.push_back(child.at("type"));
    }
    return out;
}

bool hasType(const nlohmann::json& node, const std::string& type) {
    if (node.at("type") == type) {
        return true;
    }
    for (const nlohmann::json& child : node.at("children")) {
        if (hasType(child, type)) {
            return true;
        }
    }
    return false;
}

} // namespace kt
