/*
 * Looks at a pop-up from outside: what was saved is read back from the database file, not from the
 * record in memory, and nodes are found by path below the pop-up's children. A tap goes through
 * that same path lookup.
 */
#include "PopUpFixture.h"

#include "Kobal_Sqlite.h"

#include <sqlite3.h>

namespace kt {

int PopUpTest::storedColumn(const std::string& column) const {
    int value = -1;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(Kobal_Sqlite::getInstance()->dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        // The column name comes from the test's own constants.
        const std::string sql = "select " + column + " from kobal_slotmachine_table where ID = 0";
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW) {
            value = sqlite3_column_int(st, 0);
        }
        // Finalized before the close, since a connection with an open statement refuses to close.
        // A failed prepare leaves null here, which SQLite accepts.
        sqlite3_finalize(st);
    }
    // Outside the if because a failed open can still hand back a handle that has to be released.
    sqlite3_close(db);
    return value;
}

ke::Node* PopUpTest::popup(const char* typeName) const {
    std::vector<ke::Node*> found = popups(typeName);
    return found.empty() ? nullptr : found[0];
}

ke::Node* PopUpTest::layoutNode(ke::Node* popup, const std::string& path) {
    if (!popup) {
        return nullptr;
    }
    for (ke::Node* child : popup->getChildren()) {
        if (ke::Node* found = find(child, path)) {
            return found;
        }
    }
    return nullptr;
}

void PopUpTest::tapPath(ke::Node* popup, const std::string& path) {
    ke::Node* node = layoutNode(popup, path);
    // A failed assertion leaves only this helper, so the calling test runs on without the tap.
    ASSERT_NE(node, nullptr) << path;
    tapNode(node);
}

} // namespace kt
