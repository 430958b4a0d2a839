// The store on both engines: the same statements give the same rows in the same order on a
// catalogue file and on a catalogue in a PostgreSQL database (the test run's private server).
#include "store/catalogue_connection.h"
#include "store/catalogue_error.h"
#include "store/postgres_engine.h"
#include "store/server_catalogue.h"
#include "store/sql_dialect.h"
#include "support/child_processes.h"
#include "support/private_postgres.h"
#include "support/temp_catalogue.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

namespace tunebay {
namespace {

using test::Engine;
using test::EngineCatalogue;

class BothEngines : public testing::TestWithParam<Engine> {};

#define MAKE_CATALOGUE(name)                                                                       \
    EngineCatalogue name(GetParam());                                                              \
    if (!name.unavailable().empty())                                                               \
    GTEST_SKIP() << name.unavailable()

TEST_P(BothEngines, TemplateHoldsTheFixedRows) {
    MAKE_CATALOGUE(catalogue);
    EXPECT_EQ(catalogue.connection.CountItems(), 0);
    EXPECT_EQ(catalogue.scalar("SELECT COUNT(*) FROM tblGenre"), "127");
    EXPECT_EQ(catalogue.scalar("SELECT sName FROM tblGenre WHERE lID=17"), "Rock");
    EXPECT_EQ(catalogue.scalar("SELECT sValue FROM tblDBInfo WHERE sID='DBVERSION'"), "1,0");
    EXPECT_EQ(catalogue.scalar("SELECT COUNT(*) FROM tblOptionalType WHERE lTableType=9"), "8");
    ResultSet row = catalogue.connection.Execute("SELECT lID, sName AS Title FROM tblGenre");
    EXPECT_EQ(row.ColumnName(0), "lID");
    EXPECT_EQ(row.ColumnName(1), "Title");
}

TEST_P(BothEngines, HistoricalStatementsRunAsWritten) {
    MAKE_CATALOGUE(catalogue);
    auto& db = catalogue.connection;
    db.Execute("INSERT INTO tblGroup (sName) VALUES ('ABBA')");
    const long long abba = db.LastInsertedId();
    db.ExecuteWith("INSERT INTO tblGroup (sName) VALUES (?)", {std::string_view("Émile")});
    const long long emile = db.LastInsertedId();
    EXPECT_EQ(emile, abba + 1);
    EXPECT_EQ(catalogue.scalar("SELECT FIRST(lID) FROM tblGroup WHERE sName='abba'"),
              std::to_string(abba));
    // LIKE and the name columns ignore ASCII case only, as SQLite's NOCASE and LIKE do.
    EXPECT_EQ(catalogue.scalar("SELECT COUNT(*) FROM tblGroup WHERE sName LIKE 'ab%'"), "1");
    EXPECT_EQ(catalogue.scalar("SELECT COUNT(*) FROM tblGroup WHERE sName LIKE 'é%'"), "0");
    EXPECT_EQ(catalogue.scalar("SELECT COUNT(*) FROM tblGroup WHERE sName = 'éMILE'"), "0");
    EXPECT_EQ(catalogue.scalar("SELECT COUNT(*) FROM tblGroup WHERE sName = 'ÉMILE'"), "1");
    ResultSet found = db.ExecuteWith("SELECT lID FROM tblGroup WHERE sName = ?", {"abba"});
    ASSERT_FALSE(found.IsEof());
    EXPECT_EQ(found.GetInt64(0), abba);
    found = ResultSet();

    db.Execute("INSERT INTO tblOptional (lTableID, lOptionalTypeID, lValue, fValue) "
               "VALUES (1, 4118, 1, 1234567890123)");
    EXPECT_EQ(catalogue.scalar("SELECT COUNT(*) FROM tblOptional WHERE lValue=TRUE"), "1");
    EXPECT_EQ(catalogue.scalar("SELECT fValue FROM tblOptional"), "1234567890123");
    EXPECT_EQ(catalogue.scalar("SELECT AVG(lValue) FROM tblOptional"), "1");
    db.Execute("DELETE * FROM tblOptional");
    EXPECT_EQ(db.ChangedRows(), 1);
    db.Execute("DELETE * FROM tblGroup WHERE lID=" + std::to_string(emile));
    EXPECT_EQ(db.ChangedRows(), 1);
    // A deleted row's id is never handed out again.
    db.Execute("INSERT INTO tblGroup (sName) VALUES ('Queen')");
    EXPECT_EQ(db.LastInsertedId(), emile + 1);
}

TEST_P(BothEngines, FailedStatementInsideATransactionIsUndoneAlone) {
    MAKE_CATALOGUE(catalogue);
    auto& db = catalogue.connection;
    {
        CatalogueTransaction transaction(db);
        db.Execute("INSERT INTO tblGroup (sName) VALUES ('Kept')");
        EXPECT_THROW(db.Execute("INSERT INTO tblGroup (sName) VALUES ('kept')"), CatalogueError);
        EXPECT_THROW(db.Execute("SELECT nothing FROM tblNowhere"), CatalogueError);
        db.Execute("INSERT INTO tblFolder (sName) VALUES ('After')");
        transaction.Commit();
    }
    {
        CatalogueTransaction transaction(db);
        db.Execute("INSERT INTO tblFolder (sName) VALUES ('Rolled back')");
    }
    EXPECT_EQ(catalogue.rows("SELECT sName FROM tblGroup"), "Kept");
    EXPECT_EQ(catalogue.rows("SELECT sName FROM tblFolder WHERE sName <> 'Default'"), "After");
}

TEST_P(BothEngines, FileNamesThatAreNotUtf8ReadBackByteForByte) {
    MAKE_CATALOGUE(catalogue);
    auto& db = catalogue.connection;
    const std::vector<std::string> names = {"caf\xE9.mp3", "\xFF\xFE", "ok \xC3\xA9.mp3",
                                            "\xF4\x8F\xBF\xBD"
                                            "E9",
                                            "a\xC3"};
    for (const auto& name : names) {
        db.ExecuteWith("INSERT INTO tblMedia (sName, sFileName) VALUES ('x', ?)",
                       {std::string_view(name)});
        ResultSet row = db.ExecuteWith("SELECT sFileName FROM tblMedia WHERE sFileName = ?",
                                       {std::string_view(name)});
        ASSERT_FALSE(row.IsEof());
        EXPECT_EQ(row.GetText(0), name);
    }
    EXPECT_EQ(catalogue.scalar("SELECT COUNT(*) FROM tblMedia WHERE sFileName = 'caf\xE9.mp3'"),
              "1");
}

// Rows are read as they come: a reader may run other statements between its rows, or stop
// early, and a statement that fails after its first rows is reported, never cut short quietly.
TEST_P(BothEngines, RowsReadAlongsideOtherStatementsOrLeftEarly) {
    MAKE_CATALOGUE(catalogue);
    auto& db = catalogue.connection;
    long long expected = -1;
    int read = 0;
    for (ResultSet rows = db.Execute("SELECT a.lID * 1000 + b.lID FROM tblGenre a, tblGenre b "
                                     "ORDER BY a.lID, b.lID");
         !rows.IsEof(); rows.MoveNext(), ++read) {
        const long long value = rows.GetInt64(0);
        EXPECT_GT(value, expected);
        expected = value;
        if (read % 4000 == 0) {
            EXPECT_EQ(catalogue.scalar("SELECT COUNT(*) FROM tblGenre"), "127");
        }
    }
    EXPECT_EQ(read, 127 * 127);

    {
        // Two million rows, of which ten are read.
        ResultSet many = db.Execute("SELECT a.sName, b.sName, c.sName FROM tblGenre a, "
                                    "tblGenre b, tblGenre c");
        for (int row = 0; row < 10; ++row, many.MoveNext()) {
            ASSERT_FALSE(many.IsEof());
        }
    }
    EXPECT_EQ(catalogue.scalar("SELECT sName FROM tblGenre WHERE lID=17"), "Rock");

    // SQLite divides by zero into NULL; the server fails the statement.
    const auto readAll = [&] {
        int count = 0;
        for (ResultSet rows = db.Execute("SELECT 1 / (a.lID - 100) FROM tblGenre a, tblGenre b");
             !rows.IsEof(); rows.MoveNext())
            ++count;
        return count;
    };
    if (GetParam() == Engine::Server) {
        EXPECT_THROW(readAll(), CatalogueError);
    } else {
        EXPECT_EQ(readAll(), 127 * 127);
    }
    EXPECT_EQ(catalogue.scalar("SELECT COUNT(*) FROM tblGenre"), "127");
}

INSTANTIATE_TEST_SUITE_P(Store, BothEngines, testing::Values(Engine::File, Engine::Server),
                         [](const auto& info) { return test::EngineLabel(info.param); });

TEST(ServerCatalogue, NewRefusesAForeignDatabaseAndReplacesOnlyItsOwn) {
    std::string why;
    test::PrivateServer* server = test::PrivateServer::Get(why);
    if (!server)
        GTEST_SKIP() << why;
    CCatalogueConnection db;
    ASSERT_EQ(db.Open(CatalogueConnectionString(server->NewDatabase())), 0);
    std::string reason;
    ASSERT_TRUE(CreateServerCatalogue(db, test::templatePath().string(), false, reason)) << reason;
    db.Execute("INSERT INTO tblGroup (sName) VALUES ('Abba')");
    EXPECT_FALSE(CreateServerCatalogue(db, test::templatePath().string(), false, reason));
    EXPECT_NE(reason.find("--force"), std::string::npos);
    ASSERT_TRUE(CreateServerCatalogue(db, test::templatePath().string(), true, reason)) << reason;
    ResultSet groups = db.Execute("SELECT COUNT(*) FROM tblGroup");
    EXPECT_EQ(groups.GetText(0), "0");
    groups = ResultSet();

    db.Execute("CREATE TABLE accounts (id integer)");
    EXPECT_FALSE(CreateServerCatalogue(db, test::templatePath().string(), true, reason));
    EXPECT_NE(reason.find("accounts"), std::string::npos);
    ResultSet kept = db.Execute("SELECT COUNT(*) FROM accounts");
    EXPECT_EQ(kept.GetText(0), "0");
}

TEST(ServerCatalogue, AddressWithAPasswordIsRefusedWithoutShowingIt) {
    CCatalogueConnection db;
    EXPECT_NE(db.Open(CatalogueConnectionString("postgresql://me:s3cr3t@localhost/music")), 0);
    EXPECT_EQ(db.OpenError().find("s3cr3t"), std::string::npos);
    EXPECT_NE(db.Open(CatalogueConnectionString("postgresql:///music?password=s3cr3t")), 0);
    EXPECT_EQ(db.OpenError().find("s3cr3t"), std::string::npos);
}

TEST(ServerCatalogue, FourProcessesWritingKeepEveryEdit) {
    std::string why;
    test::PrivateServer* server = test::PrivateServer::Get(why);
    if (!server)
        GTEST_SKIP() << why;
    EngineCatalogue catalogue(Engine::Server);
    if (!catalogue.unavailable().empty())
        GTEST_SKIP() << catalogue.unavailable();
    constexpr int kWriters = 4;
    constexpr int kEdits = 50;
    std::vector<pid_t> children;
    for (int writer = 0; writer < kWriters; ++writer) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int status = 0;
            {
                CCatalogueConnection own;
                if (own.Open(CatalogueConnectionString(catalogue.name())) != 0)
                    ::_exit(2);
                try {
                    for (int edit = 0; edit < kEdits; ++edit) {
                        CatalogueTransaction transaction(own);
                        own.ExecuteWith("INSERT INTO tblPackage (sName) VALUES (?)",
                                        {std::string_view("w" + std::to_string(writer) + "-" +
                                                          std::to_string(edit))});
                        own.Execute("UPDATE tblGenre SET lID = lID WHERE lID = 255");
                        transaction.Commit();
                    }
                } catch (const CatalogueError&) {
                    status = 1;
                }
            }
            ::_exit(status); // never the parent's exit handlers: they stop the server
        }
        children.push_back(child);
    }
    test::ExpectChildrenSucceeded(children);
    EXPECT_EQ(catalogue.scalar("SELECT COUNT(DISTINCT sName) FROM tblPackage"),
              std::to_string(kWriters * kEdits));
}

// The statement text each engine is given.
TEST(ServerDialect, TranslatesTheHistoricalStatements) {
    const struct {
        const char* jet;
        const char* server;
    } cases[] = {
        {"SELECT * FROM tblMedia WHERE lID=? AND sFileName=?",
         "SELECT * FROM tblMedia WHERE lID=$1 AND sFileName=$2"},
        {"DELETE * FROM tblItem WHERE lValue=TRUE", "DELETE FROM tblItem WHERE lValue=1"},
        {"SELECT lID FROM tblGroup WHERE tblGroup.sName = ? AND x = '?'",
         "SELECT lID FROM tblGroup WHERE lower(tblGroup.sName) = lower($1 COLLATE \"C\") AND "
         "x = '?'"},
        {"UPDATE tblGroup SET sName = 'A' WHERE sName <> 'b'",
         "UPDATE tblGroup SET sName = 'A' WHERE lower(sName) <> lower('b' COLLATE \"C\")"},
        {"SELECT a FROM t WHERE b LIKE 'x%' ORDER BY a, b DESC",
         "SELECT a FROM t WHERE b ILIKE 'x%' ORDER BY a NULLS FIRST, b DESC NULLS LAST"},
        {"SELECT sName FROM g ORDER BY g.sName DESC, lID",
         "SELECT sName FROM g ORDER BY lower(g.sName) DESC NULLS LAST, lID NULLS FIRST"},
        {"SELECT DISTINCT a FROM g ORDER BY a", "SELECT DISTINCT a FROM g ORDER BY a NULLS FIRST"},
        // a DISTINCT of names takes names that differ in ASCII case for one
        {"SELECT DISTINCT sName FROM g ORDER BY sName",
         "SELECT min(sName) AS sName FROM g GROUP BY lower(sName) ORDER BY lower(sName) NULLS "
         "FIRST"},
        {"SELECT DISTINCT tblPackage.sName, tblItem.lGroupID AS g FROM tblPackage, tblItem WHERE "
         "tblItem.lPackageID=tblPackage.lID",
         "SELECT first(tblPackage.sName ORDER BY tblPackage.lID) AS sName, tblItem.lGroupID AS g "
         "FROM tblPackage, tblItem WHERE tblItem.lPackageID=tblPackage.lID GROUP BY "
         "lower(tblPackage.sName), tblItem.lGroupID"},
        {"SELECT (SELECT a FROM t ORDER BY lower(a) LIMIT 1), IFNULL(b, 0) FROM u ORDER BY 1",
         "SELECT (SELECT a FROM t ORDER BY lower(a) NULLS FIRST LIMIT 1), COALESCE(b, 0) FROM u "
         "ORDER BY 1 NULLS FIRST"},
        {"SELECT 'it''s TRUE LIKE ?' FROM t", "SELECT 'it''s TRUE LIKE ?' FROM t"},
        // names that ignore ASCII case group, match lists and compare in order by lower case;
        // a group shows the name of its first row
        {"SELECT sName, COUNT(*) FROM tblMedia GROUP BY sName HAVING COUNT(*) > 1",
         "SELECT first(sName ORDER BY lID) AS sName, COUNT(*) FROM tblMedia GROUP BY lower(sName) "
         "HAVING COUNT(*) > 1"},
        {"SELECT tblGroup.sName AS g, x FROM tblGroup, u GROUP BY tblGroup.sName, x",
         "SELECT first(tblGroup.sName ORDER BY tblGroup.lID) AS g, x FROM tblGroup, u "
         "GROUP BY lower(tblGroup.sName), x"},
        {"SELECT s.sName FROM (SELECT sName FROM t) s GROUP BY s.sName",
         "SELECT min(s.sName) AS sName FROM (SELECT sName FROM t) s GROUP BY lower(s.sName)"},
        {"SELECT lID FROM m WHERE m.sName IN (SELECT sName FROM v) AND sValue NOT IN ('a', ?)",
         "SELECT lID FROM m WHERE lower(m.sName) IN (SELECT lower(sName) FROM v) AND "
         "lower(sValue) NOT IN (lower('a' COLLATE \"C\"), lower($1 COLLATE \"C\"))"},
        {"SELECT lID FROM g WHERE sName >= 'b'",
         "SELECT lID FROM g WHERE lower(sName) >= lower('b' COLLATE \"C\")"},
        // what only SQLite reads
        {"SELECT lID FROM m WHERE sFileName GLOB '*.mp[34]' AND sName NOT GLOB 'a?(b)'",
         "SELECT lID FROM m WHERE sFileName ~ '^.*\\.mp[34]$' AND sName !~ '^a.\\(b\\)$'"},
        {"INSERT OR IGNORE INTO tblGenre (lID, sName) VALUES (1, 'x');",
         "INSERT INTO tblGenre (lID, sName) VALUES (1, 'x') ON CONFLICT DO NOTHING;"},
        {"SELECT COUNT(*) FROM (SELECT a FROM t GROUP BY a) WHERE x IN (SELECT b FROM (SELECT b "
         "FROM u) v)",
         "SELECT COUNT(*) FROM (SELECT a FROM t GROUP BY a) AS tb_derived1 WHERE x IN (SELECT b "
         "FROM (SELECT b FROM u) v)"},
        // Titles that occur twice: a namesake of each row, or, beside an OR, joined once.
        {"SELECT lID FROM tblMedia WHERE sComment = 'a OR b' AND (tblMedia.sName IN (SELECT "
         "sName FROM tblMediaDuplicates)) ORDER BY lID",
         "SELECT lID FROM tblMedia WHERE lower(sComment) = lower('a OR b' COLLATE \"C\") AND "
         "(EXISTS (SELECT 1 FROM tblMedia AS tb_namesake WHERE lower(tb_namesake.sName) = "
         "lower(tblMedia.sName COLLATE \"C\") AND tb_namesake.lID <> tblMedia.lID)) ORDER BY lID "
         "NULLS FIRST"},
        {"SELECT tblItem.lID FROM tblItem, tblMedia WHERE tblItem.lMediaID=tblMedia.lID AND (( "
         "(tblMedia.lLength > 9) OR (tblMedia.sName IN (SELECT sName FROM tblMediaDuplicates))))",
         "SELECT tblItem.lID FROM tblItem, tblMedia LEFT JOIN (SELECT lower(sName) AS sFolded FROM "
         "tblMedia GROUP BY lower(sName) HAVING COUNT(*) > 1) AS tb_duplicate ON "
         "tb_duplicate.sFolded = lower(tblMedia.sName) WHERE tblItem.lMediaID=tblMedia.lID AND (( "
         "(tblMedia.lLength > 9) OR (tb_duplicate.sFolded IS NOT NULL)))"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TranslateJetSqlForServer(c.jet), c.server) << c.jet;
}

TEST(ServerDialect, TextThatIsNotUtf8IsEscapedReversibly) {
    for (const std::string& bytes :
         {std::string("plain"), std::string("caf\xE9"), std::string("\xF4\x8F\xBF\xBD~"),
          std::string("\xC3"), std::string("\xED\xA0\x80"),
          std::string("\xF4\x8F\xBF\xBD"
                      "41")}) {
        const std::string server = BytesToServerText(bytes);
        EXPECT_EQ(ServerTextToBytes(server), bytes);
    }
    EXPECT_EQ(BytesToServerText("caf\xC3\xA9"), "caf\xC3\xA9");
}

} // namespace
} // namespace tunebay
