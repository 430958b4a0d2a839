// Start-up: the catalogue named on the command line, the last one used, the first-start
// catalogue, the update reminder, and the settings written back at the end.
#include "desktop_environment.h"
#include "gui_tests.h"
#include "item_list_model.h"
#include "jukora_app.h"
#include "main_frame.h"
#include "store/server_catalogue.h"
#include "support/catalogue_builder.h"
#include "support/private_postgres.h"
#include "window_fixture.h"

#include <QFileInfo>
#include <QTest>

using namespace tunebay;
using namespace tunebay::test;

namespace {

struct AppFixture {
    MemorySettingsStore store;
    FakePrompter prompter;
    FixedClock clock;

    std::unique_ptr<CJukoraApp> makeApp() {
        return std::make_unique<CJukoraApp>(store, prompter, clock, dataDirectory(),
                                            [] { return std::string(); });
    }
};

} // namespace

class StartUpTest : public QObject {
    Q_OBJECT
private slots:
    void commandLineCatalogueIsOpened() {
        TempCatalogue catalogue;
        AppFixture fixture;
        auto app = fixture.makeApp();
        QVERIFY(app->InitInstance({QString::fromStdString(catalogue.path().string())}, {}));
        QCOMPARE(app->MainFrame()->CataloguePath(),
                 QString::fromStdString(catalogue.path().string()));
    }

    void unopenableCommandLineCatalogueEndsStartUp() {
        AppFixture fixture;
        auto app = fixture.makeApp();
        QVERIFY(!app->InitInstance({"/nonexistent/x.tbf"}, {}));
        QCOMPARE(fixture.prompter.messages,
                 QStringList({"TBF file does not exist or is not accessible!"}));
    }

    void lastCatalogueIsOpenedWhenAsked() {
        TempCatalogue catalogue;
        AppFixture fixture;
        fixture.store.values["Recent File List/File1"] = catalogue.path().string();
        auto app = fixture.makeApp();
        QVERIFY(app->InitInstance({}, {}));
        QVERIFY(app->MainFrame()->IsCatalogueOpen());
    }

    void lastCatalogueStaysClosedWithoutLoadLastDocument() {
        TempCatalogue catalogue;
        AppFixture fixture;
        fixture.store.values["Recent File List/File1"] = catalogue.path().string();
        fixture.store.values["Settings/LoadLastDocument"] = "0";
        auto app = fixture.makeApp();
        QVERIFY(app->InitInstance({}, {}));
        QVERIFY(!app->MainFrame()->IsCatalogueOpen());
    }

    void aFreshListCountsAsWhollySelected() {
        TempCatalogue catalogue;
        CatalogueBuilder builder(catalogue.connection);
        builder.add(facts("One", "Band"));
        builder.add(facts("Two", "Band"));
        AppFixture fixture;
        auto app = fixture.makeApp();
        QVERIFY(app->InitInstance({QString::fromStdString(catalogue.path().string())}, {}));
        CMainFrame* frame = app->MainFrame();
        QVERIFY(QTest::qWaitForWindowActive(frame));
        QTRY_COMPARE(frame->ItemModel()->rowCount(), 2);
        QTRY_VERIFY(!frame->IsAnyOperationRunning());
        QCOMPARE(frame->CounterText(), QString("2/2 (2)"));
        frame->ShowStatistic();
        QCOMPARE(fixture.prompter.messages.size(), 1);
        QVERIFY(fixture.prompter.messages.front().contains(
            "\nSELECTED items...\nMediaItems \t2 (2)\n"));
    }

    void theRememberedSearchPaneListsWhatItFinds() {
        TempCatalogue catalogue;
        CatalogueBuilder builder(catalogue.connection);
        builder.add(facts("Blue Moon", "Band"));
        builder.add(facts("Sunshine", "Band"));
        AppFixture fixture;
        fixture.store.values["Settings/ExplorerbarView"] = "2";
        fixture.store.values["Settings/Search1Type"] = "Title";
        fixture.store.values["Settings/Search1Value"] = "moon";
        auto app = fixture.makeApp();
        QVERIFY(app->InitInstance({QString::fromStdString(catalogue.path().string())}, {}));
        QTRY_VERIFY(!app->MainFrame()->IsAnyOperationRunning());
        QCOMPARE(app->MainFrame()->CounterText(), QString("1/2 (1)"));
    }

    void aRecentCatalogueThatFailsToOpenLeavesTheList() {
        TempCatalogue catalogue;
        AppFixture fixture;
        fixture.store.values["Recent File List/File1"] = "/nonexistent/gone.tbf";
        fixture.store.values["Recent File List/File2"] = catalogue.path().string();
        auto app = fixture.makeApp();
        QVERIFY(app->InitInstance({}, {}));
        QCOMPARE(fixture.prompter.messages,
                 QStringList({"TBF file does not exist or is not accessible!"}));
        QCOMPARE(app->RecentFiles().Entries(),
                 std::vector<std::string>({catalogue.path().string()}));
    }

    void importFoldersStartInTheMusicFolder() {
        TempDir kept;
        const std::string music = DefaultMusicFolder();
        QVERIFY(QFileInfo(QString::fromStdString(music)).isDir());
        QVERIFY(music.back() == '/');
        const std::pair<std::string, std::string> cases[] = {
            {"c:", music},                                            // the first start's default
            {"", music},                                              // nothing stored
            {"/nonexistent/music/", music},                           // a folder since removed
            {"relative/folder/", music},                              // not a place to start from
            {kept.path().string() + "/", kept.path().string() + "/"}, // an existing folder stays
        };
        for (const auto& [stored, expected] : cases) {
            AppFixture fixture;
            fixture.store.values["Settings/ImportFolder"] = stored;
            fixture.store.values["Settings/ImportFilesDir"] = stored;
            auto app = fixture.makeApp();
            QCOMPARE(app->Settings().ImportFolder, expected);
            QCOMPARE(app->Settings().ImportFilesDir, expected);
        }
    }

    void firstStartCreatesACatalogue() {
        TempDir dir;
        AppFixture fixture;
        auto app = fixture.makeApp();
        const QString path = QString::fromStdString(dir.file("Tunebay/Catalogue.tbf").string());
        QVERIFY(app->InitInstance({}, path));
        QVERIFY(app->MainFrame()->IsCatalogueOpen());
        QVERIFY(std::filesystem::exists(dir.file("Tunebay/Catalogue.tbf")));
    }

    void firstReminderAsksNothing() {
        AppFixture fixture;
        auto app = fixture.makeApp();
        QVERIFY(app->InitInstance({}, {}));
        QVERIFY(fixture.prompter.questions.isEmpty());
        QCOMPARE(app->Settings().NextUpdate.size(), std::size_t(14));
    }

    void dueReminderAsksOnceAndMovesOn() {
        AppFixture fixture;
        fixture.store.values["Settings/NextUpdate"] = "20000101000000";
        auto app = fixture.makeApp();
        QVERIFY(app->InitInstance({}, {}));
        QCOMPARE(fixture.prompter.questions.size(), 1);
        QVERIFY(fixture.prompter.questions[0].startsWith(
            "Do you want to visit the Tunebay website for the latest update?"));
        QCOMPARE(fixture.prompter.opened.size(), 1);
        QVERIFY(app->Settings().NextUpdate > "20000101000000");
    }

    void settingsAreWrittenAtTheEnd() {
        TempCatalogue catalogue;
        AppFixture fixture;
        auto app = fixture.makeApp();
        QVERIFY(app->InitInstance({QString::fromStdString(catalogue.path().string())}, {}));
        app->Settings().ItemOrder = -9;
        QVERIFY(app->MainFrame()->close());
        app->ExitInstance();
        QCOMPARE(fixture.store.values["Settings/ItemOrder"], std::string("-9"));
        QCOMPARE(fixture.store.values["Recent File List/File1"], catalogue.path().string());
    }

    void serverCatalogueOpensFromItsAddressAndStaysInTheRecentList() {
        std::string why;
        PrivateServer* server = PrivateServer::Get(why);
        if (!server)
            QSKIP(why.c_str());
        const std::string uri = server->NewDatabase();
        {
            CCatalogueConnection connection;
            QCOMPARE(connection.Open(CatalogueConnectionString(uri)), 0);
            std::string reason;
            QVERIFY2(CreateServerCatalogue(connection, templatePath().string(), false, reason),
                     reason.c_str());
        }
        AppFixture fixture;
        auto app = fixture.makeApp();
        QVERIFY(app->InitInstance({}, {}));
        CMainFrame* frame = app->MainFrame();

        struct Refused {
            QString address;
            QString message;
        };
        // A password is refused before anything of the address is kept or shown.
        for (const Refused& refused :
             {Refused{"postgresql://me:s3cret@nas/music", "holds a password"},
              Refused{"postgresql:///music?password=s3cret", "holds a password"},
              Refused{"/music/catalogue.tbf", "begins with postgresql://"}}) {
            fixture.prompter.serverAddress = refused.address;
            QVERIFY(!frame->OpenServerCatalogue());
            QVERIFY2(fixture.prompter.messages.last().contains(refused.message),
                     qPrintable(fixture.prompter.messages.last()));
            QVERIFY(!fixture.prompter.messages.last().contains("s3cret"));
        }
        fixture.prompter.serverAddress = QString::fromStdString(uri);
        QVERIFY(frame->OpenServerCatalogue());
        QCOMPARE(frame->CataloguePath(), QString::fromStdString(uri));
        // Asked again, the dialog starts from the open server catalogue's address.
        fixture.prompter.serverAddress.clear();
        QVERIFY(!frame->OpenServerCatalogue());
        QCOMPARE(fixture.prompter.proposedAddresses.last(), QString::fromStdString(uri));

        QVERIFY(frame->close());
        app->ExitInstance();
        QCOMPARE(fixture.store.values["Recent File List/File1"], uri);
        for (const auto& [name, value] : fixture.store.values)
            QVERIFY2(value.find("s3cret") == std::string::npos, name.c_str());

        // The next start opens it again from the list.
        AppFixture next;
        next.store.values["Recent File List/File1"] = uri;
        auto again = next.makeApp();
        QVERIFY(again->InitInstance({}, {}));
        QCOMPARE(again->MainFrame()->CataloguePath(), QString::fromStdString(uri));

        // Named on the command line, the address is opened as it stands, never as a file.
        AppFixture named;
        auto third = named.makeApp();
        QVERIFY(third->InitInstance({QString::fromStdString(uri)}, {}));
        QCOMPARE(third->MainFrame()->CataloguePath(), QString::fromStdString(uri));
        QVERIFY(third->MainFrame()->windowTitle().endsWith(" - Tunebay"));
        QVERIFY(!third->MainFrame()->windowTitle().contains('/'));
    }
};

int RunStartUpTests(int argc, char** argv) {
    StartUpTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "start_up_test.moc"
