/*
 * Checks a registry that keeps its keys in .reg text files, with one hive file for the current
 * user and one for the machine, as built by makeHiveRegistry from a RegistryLocations. Each test
 * gets its own temporary folder through the fixture and writes through one Registry. It then
 * checks the result either through a second instance, which holds nothing in memory from the
 * first, or by reading and parsing the file itself. Forked child processes exercise the file lock,
 * the rename that replaces a hive, and the removal of temporary files that killed writers leave.
 * Values under the Run key and the Shell Folders key do not live in the hive: they map to an
 * autostart desktop file and to the user's directories.
 */
#include "platform/reg_format.h"
#include "platform/registry.h"
#include "platform/user_dirs.h"

#include "tests/platform/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace platform {
namespace {

using testing::readFile;
using testing::writeFile;

// Path of the Run key. Its value named as in RunValueIsTheAutostartEntry lands in the autostart
// folder, while its other values stay in the hive.
constexpr std::string_view runKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Gives every test a fresh temporary folder, so each starts with no hive, lock or autostart file.
class RegistryTest : public ::testing::Test {
protected:
    // Builds the same paths on every call. A test can hand them to a second registry, or read the
    // files directly, and meet exactly what the first registry wrote.
    RegistryLocations locations() const
    {
        RegistryLocations l;
        // The user hive sits two folders deep, so a first write has to create config/lumbra;
        // WritesThatCannotLandAreErrors blocks that folder with a plain file.
        l.userHive = m_folder / "config/lumbra/user.reg";
        l.machineHive = m_folder / "machine.reg";
        l.autostartDir = m_folder / "config/autostart";
        // A fixed home makes shell folder paths predictable: "Personal" is expected to map to the
        // name DOCUMENTS, giving "/home/someone/DOCUMENTS".
        l.userDir = [](std::string_view name) { return "/home/someone/" + std::string(name); };
        return l;
    }
    // Each call builds a new instance over the same files, so a second one sees only what reached
    // the disk.
    std::unique_ptr<Registry> registry() const { return makeHiveRegistry(locations()); }

    testing::TempFolder m_folder;
};

TEST_F(RegistryTest, StoresValuesInRegFilesThatReadBack)
{
    auto reg = registry();
    // A current-user key goes to the user hive file.
    EXPECT_TRUE(reg->RegWriteString(RootKey::CurrentUser, "Software\\Lumbra", "BGImg", "#FF60AA17"));
    // RegWriteInteger takes the value first and the root last, unlike RegWriteString; a
    // LocalMachine key goes to machine.reg.
    EXPECT_TRUE(reg->RegWriteInteger(0, "Lumbra5", "SOFTWARE\\Microsoft\\Internet Explorer", RootKey::LocalMachine));
    // A text that a quoted string cannot hold still leaves a readable file.
    reg->RegWriteString(RootKey::CurrentUser, "Software\\Lumbra", "Note", std::string_view("a\nb\0c", 5));

    // The raw file is checked so that the on-disk format is pinned, not just the round trip: the
    // version 5 header, a section named with the full root name, and a quoted string value.
    const auto user = readFile(locations().userHive);
    EXPECT_TRUE(user.starts_with("Windows Registry Editor Version 5.00\n"));
    EXPECT_NE(user.find("[HKEY_CURRENT_USER\\Software\\Lumbra]\n\"BGImg\"=\"#FF60AA17\"\n"), std::string::npos);
    // A dword is written as "dword:" followed by eight hex digits.
    EXPECT_NE(readFile(locations().machineHive).find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Internet Explorer]\n"
                                                     "\"Lumbra5\"=dword:00000000\n"),
              std::string::npos);

    auto again = registry();  // a new process would see the same
    // Key path and value name are matched without regard to case: "software\\LUMBRA" and "bgimg"
    // find what was written as "Software\\Lumbra" and "BGImg".
    EXPECT_EQ(again->RegReadString(RootKey::CurrentUser, "software\\LUMBRA", "bgimg").text, "#FF60AA17");
    // Both sides are built with an explicit length of 5, so the newline and the NUL take part in
    // the comparison; a plain literal would end at the NUL.
    EXPECT_EQ(again->RegReadString(RootKey::CurrentUser, "Software\\Lumbra", "Note").text,
              std::string("a\nb\0c", 5));
    // ReadValueAsTypedText gives a non-string value with its type prefix, and the machine key and
    // value name are found in other case too.
    EXPECT_EQ(again->ReadValueAsTypedText(RootKey::LocalMachine, "Software\\Microsoft\\Internet Explorer", "LUMBRA5"),
              "dword:00000000");
}

// A write killed between its temporary file and the rename leaves that file; the next write of the
// hive removes such leftovers and nothing else beside the hive.
TEST_F(RegistryTest, TheNextWriteRemovesTemporaryFilesAKilledWriteLeft)
{
    // The hive's own folder, config/lumbra, where the user hive's temporary files are made.
    const auto folder = locations().userHive.parent_path();
    struct Case {
        const char* name;
        bool stale;
    };
    // Only "user.reg.tmp-" followed by exactly six letters or digits counts as a leftover. Five
    // ("short") or seven ("a1B2c3d") characters, the machine hive's temporary file, a backup and a
    // lock's temporary name must all survive.
    const Case cases[] = {
        {"user.reg.tmp-a1B2c3", true},   {"user.reg.tmp-ZZZZZZ", true},   {"user.reg.tmp-short", false},
        {"user.reg.backup", false},      {"user.reg.tmp-a1B2c3d", false}, {"machine.reg.tmp-a1B2c3", false},
        {"user.reg.lock.tmp-a1B2", false},
    };
    for (const Case& c : cases)
        writeFile(folder / c.name, "half a hive");
    auto reg = registry();
    EXPECT_TRUE(reg->RegWriteString(RootKey::CurrentUser, "Software\\Lumbra", "BGImg", "#FF60AA17"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A stale file must be gone, and every other file must still be there.
        EXPECT_EQ(std::filesystem::exists(folder / c.name), !c.stale);
    }
    // The leftovers have no effect on what the hive holds.
    EXPECT_EQ(reg->RegReadString(RootKey::CurrentUser, "Software\\Lumbra", "BGImg").text, "#FF60AA17");

    // And after writers that were really killed mid-way.
    for (int round = 0; round < 5; ++round) {
        // Each round forks a writer that rewrites the hive without end, cycling through value
        // names n0 to n99 so the hive stays small.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child never leaves the loop; only SIGKILL ends it, so no destructor or cleanup of
        // its own runs and any file it had open stays as it was.
        if (pid == 0) {
            auto writer = registry();
            for (int i = 0;; ++i)
                writer->RegWriteString(RootKey::CurrentUser, "Software\\Lumbra", "n" + std::to_string(i % 100), "v");
        }
        // The writer is killed after a different while each round, to catch it at other points of a write.
        std::this_thread::sleep_for(std::chrono::milliseconds(30 + 20 * round));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    // reg was made before the children ran, so whatever they left can only be swept by this write,
    // not by construction.
    EXPECT_TRUE(reg->RegWriteString(RootKey::CurrentUser, "Software\\Lumbra", "BGImg", "#FF000000"));
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // "user.reg.tmp-" is 13 characters, and 13 plus the six-character suffix is 19, which is
        // the stale shape from the table above.
        EXPECT_FALSE(name.starts_with("user.reg.tmp-") && name.size() == 19) << name;
    }
}

TEST_F(RegistryTest, ReadingCreatesTheKeyAndDeletingRemovesTrees)
{
    auto reg = registry();
    // Reading a key that does not exist opens it, creating it in the hive, and reports an empty
    // text rather than a failure.
    const auto missing = reg->RegReadString(RootKey::CurrentUser, "Software\\Lumbra\\Proxy", "Address");
    EXPECT_TRUE(missing.opened);
    EXPECT_EQ(missing.text, "");
    // The new key is saved to the file at once, with no value under it.
    EXPECT_NE(readFile(locations().userHive).find("[HKEY_CURRENT_USER\\Software\\Lumbra\\Proxy]"), std::string::npos);

    reg->RegWriteString(RootKey::CurrentUser, "Software\\Lumbra\\Proxy\\Deeper", "x", "1");
    reg->RegWriteString(RootKey::CurrentUser, "Software\\Lumbra", "savePath", "/music");
    // Deleting Proxy also removes Proxy\\Deeper and its value, and leaves the parent
    // Software\\Lumbra and its savePath in place.
    reg->RegDeleteKey(RootKey::CurrentUser, "Software\\Lumbra\\Proxy");
    // Deleting a key that never existed must return without throwing.
    reg->RegDeleteKey(RootKey::CurrentUser, "Software\\Nothing\\Here");
    // std::nullopt from ReadValueAsTypedText means the key itself is gone, as opposed to "" for a
    // missing value in an existing key.
    EXPECT_EQ(reg->ReadValueAsTypedText(RootKey::CurrentUser, "Software\\Lumbra\\Proxy\\Deeper", "x"), std::nullopt);
    EXPECT_EQ(reg->ReadValueAsTypedText(RootKey::CurrentUser, "Software\\Lumbra\\Proxy", "Address"), std::nullopt);
    EXPECT_EQ(reg->ReadValueAsTypedText(RootKey::CurrentUser, "Software\\Lumbra", "savePath"), "/music");

    // Value names are matched without regard to case when deleting too; deleting an absent value
    // is tolerated.
    reg->RegDeleteValue(RootKey::CurrentUser, "Software\\Lumbra", "SAVEPATH");
    reg->RegDeleteValue(RootKey::CurrentUser, "Software\\Lumbra", "never there");
    // The key survives, so the removed value reads as "" rather than std::nullopt.
    EXPECT_EQ(reg->ReadValueAsTypedText(RootKey::CurrentUser, "Software\\Lumbra", "savePath"), "");
}

// "AppUID" is written from outside; every stored type has its text form, and reading creates nothing.
TEST_F(RegistryTest, TypedTextOfValuesWrittenFromOutside)
{
    // The hive is written directly, with one value of each stored type, so reading has to
    // understand data the registry did not write itself.
    writeFile(locations().userHive,
              "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Lumbra]\n"
              "\"Text\"=\"1\"\n\"Dword\"=dword:000012ab\n\"Binary\"=hex:01,ab,ff\n"
              "\"Expand\"=hex(2):25,00,55,00,25,00,00,00\n\"Multi\"=hex(7):61,00,00,00,00,00\n"
              "\"Empty\"=hex:\n");
    auto reg = registry();
    // Each name with the text ReadValueAsTypedText should give. Hex digits come back upper case,
    // the hex(2) value comes back as text while hex(7) stays as hex bytes, empty binary data is
    // "hex:", and a value missing from an existing key is "".
    const struct {
        std::string_view name;
        std::optional<std::string> text;
    } cases[] = {
        {"Text", "1"},
        {"Dword", "dword:000012AB"},
        {"Binary", "hex:01,AB,FF"},
        {"Expand", "%U%"},
        {"Multi", "hex:61,00,00,00,00,00"},
        {"Empty", "hex:"},
        {"Missing", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reg->ReadValueAsTypedText(RootKey::CurrentUser, "Software\\Lumbra", c.name), c.text);
    }
    // A missing key gives std::nullopt and, unlike with RegReadString, is not created: the file
    // never gains the name "Absent".
    EXPECT_EQ(reg->ReadValueAsTypedText(RootKey::CurrentUser, "Software\\Absent", "x"), std::nullopt);
    EXPECT_EQ(readFile(locations().userHive).find("Absent"), std::string::npos);

    // RegReadString only gives string values: a dword throws RegistryError, whereas the hex(2)
    // value reads as its text.
    EXPECT_THROW(reg->RegReadString(RootKey::CurrentUser, "Software\\Lumbra", "Dword"), RegistryError);
    EXPECT_EQ(reg->RegReadString(RootKey::CurrentUser, "Software\\Lumbra", "Expand").text, "%U%");
}

TEST_F(RegistryTest, WritesThatCannotLandAreErrors)
{
    // A plain file where the hive's folder belongs makes that folder impossible to create.
    writeFile(m_folder / "config/lumbra", "a regular file where the hive folder should be");
    auto reg = registry();
    try {
        // The write must throw; reaching FAIL means it returned normally.
        reg->RegWriteInteger(0, "Lumbra5", "Software\\X", RootKey::CurrentUser);
        FAIL() << "no error";
    } catch (const RegistryError& error) {
        const std::string message = error.what();
        // The message names the value, the folder that could not be made and, after "cannot be
        // made: ", the reason.
        EXPECT_TRUE(message.starts_with("Failed to set data for 'Lumbra5': ")) << message;
        EXPECT_NE(message.find((m_folder / "config/lumbra").string()), std::string::npos) << message;
        EXPECT_NE(message.find("cannot be made: "), std::string::npos) << "the reason is named: " << message;
    }
    // A string write fails the same way.
    EXPECT_THROW(reg->RegWriteString(RootKey::CurrentUser, "Software\\Lumbra", "BGImg", "x"), RegistryError);
    // With no hive folder the read cannot create the key, so opened is false, unlike the read of a
    // missing key in ReadingCreatesTheKeyAndDeletingRemovesTrees.
    const auto read = reg->RegReadString(RootKey::CurrentUser, "Software\\Lumbra", "BGImg");
    EXPECT_FALSE(read.opened);
    EXPECT_EQ(read.text, "");
    // Deleting from a hive that cannot be written does not throw.
    EXPECT_NO_THROW(reg->RegDeleteKey(RootKey::CurrentUser, "Software\\Lumbra"));
}

// A hive edited by hand, with every shape regedit reads and some it cannot: the program's own writes
// keep every value and every line it could not read.
TEST_F(RegistryTest, AHandEditedHiveKeepsEveryValueThroughTheProgramsWrites)
{
    // The file uses CRLF line ends and holds a comment line and comments after values. It has a
    // hex continuation broken by a comment and a blank line and then resumed indented, and a value
    // deleted by "=-". It also has an unknown type number, a continuation cut off by the next
    // section, a machine section inside the user hive, and a last line with no line end.
    const std::string handEdited =
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "; settings copied from my old machine\r\n"
        "[HKEY_CURRENT_USER\\Software\\Lumbra]\r\n"
        "\"BGImg\"=\"year_2014\" ; my favourite\r\n"
        "\"Volume\"=dword:000000c8 ;comment\r\n"
        "\"Blob\"=hex:01,02,\\\r\n"
        "; a note inside the data\r\n"
        "\r\n"
        "  03,04\r\n"
        "\"Old\"=\"x\"\r\n"
        "\"Old\"=- ; gone\r\n"
        "\"Future\"=hex(12345678a):00\r\n"
        "\"Ending\"=hex(2):25,00,41,00,\\\r\n"
        "[HKEY_CURRENT_USER\\Software\\Lumbra\\Proxy]\r\n"
        "\"Address\"=\"proxy.example\"\r\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Other]\r\n"
        "\"Elsewhere\"=\"yes\"\r\n"
        "\"Last\"=hex:aa,bb,\\";
    writeFile(locations().userHive, handEdited);
    auto reg = registry();
    reg->RegWriteString(RootKey::CurrentUser, "Software\\Lumbra", "New", "value");
    // Adds a value to the Proxy key as well, so two sections of the file are written to.
    reg->RegWriteInteger(7, "Count", "Software\\Lumbra\\Proxy", RootKey::CurrentUser);

    // Reads through a new registry each time, so only what is in the file counts.
    const auto check = [&] {
        auto fresh = registry();
        const auto typed = [&](std::string_view key, std::string_view name) {
            // Turns std::nullopt, a missing key, into a text that shows up in a failed
            // expectation.
            return fresh->ReadValueAsTypedText(RootKey::CurrentUser, key, name).value_or("<no key>");
        };
        // The comment after the value is not part of it.
        EXPECT_EQ(typed("Software\\Lumbra", "BGImg"), "year_2014");
        EXPECT_EQ(typed("Software\\Lumbra", "Volume"), "dword:000000C8");
        // The continuation lines are joined across the comment and the blank line.
        EXPECT_EQ(typed("Software\\Lumbra", "Blob"), "hex:01,02,03,04");
        // "=-" deleted the earlier "Old", so the key holds no such value.
        EXPECT_EQ(typed("Software\\Lumbra", "Old"), "");
        EXPECT_EQ(typed("Software\\Lumbra", "Ending"), "");  // cut off by the next key: kept as written
        EXPECT_EQ(typed("Software\\Lumbra", "New"), "value");
        EXPECT_EQ(typed("Software\\Lumbra\\Proxy", "Address"), "proxy.example");
        EXPECT_EQ(typed("Software\\Lumbra\\Proxy", "Count"), "dword:00000007");
        // Lines are searched for with "\n" endings: the rewrite turns CRLF into LF. It keeps the
        // comment, the value of unknown type, the cut-off value and the machine section as
        // written, and the last line gains a line end.
        const auto file = readFile(locations().userHive);
        for (const char* line : {"; settings copied from my old machine\n", "\"Future\"=hex(12345678a):00\n",
                                 "\"Ending\"=hex(2):25,00,41,00,\\\n",
                                 "[HKEY_LOCAL_MACHINE\\Software\\Other]\n\"Elsewhere\"=\"yes\"\n\"Last\"=hex:aa,bb,\\\n"})
            EXPECT_NE(file.find(line), std::string::npos) << line;
    };
    check();
    // A second write of the same value must give the same bytes, so the rewritten file is a fixed
    // point of the write.
    const auto once = readFile(locations().userHive);
    reg->RegWriteString(RootKey::CurrentUser, "Software\\Lumbra", "New", "value");
    EXPECT_EQ(readFile(locations().userHive), once);  // rewriting changes nothing more
    check();
}

// A REGEDIT4 file someone wrote on a Western Windows and edited by hand, in Windows-1252: the
// program's first write turns it into UTF-8 and keeps every value, note and character.
TEST_F(RegistryTest, AHandEditedWindows1252HiveKeepsEveryValueThroughTheProgramsWrites)
{
    // A REGEDIT4 file whose non-ASCII bytes are in a single-byte charset. Literals are split after
    // some escapes, as in "\xE9" "chargements", so a following letter that is also a hex digit is
    // not swallowed into the escape.
    const std::string handEdited =
        "REGEDIT4\r\n\r\n"
        "; R\xE9glages de Lumbra \x96 copi\xE9s de l'ancien PC\r\n"
        "[HKEY_CURRENT_USER\\Software\\Lumbra]\r\n"
        "\"savePath\"=\"C:\\\\Users\\\\\xC9lodie\\\\Musique\\\\T\xE9l\xE9" "chargements\"\r\n"
        "\"Derni\xE8re cha\xEEne\"=\"Chansons fran\xE7" "aises \x97 ann\xE9" "es 80\"\r\n"
        "\"Remarque\"=\"caf\xE9 \xE0 8 h, r\xE9p\xE9tition \xE0 l'\xE9glise Saint-\xC9tienne (12 \x80)\"\r\n"
        "\"Volume\"=dword:000000c8\r\n"
        "\"Dossier\"=hex(2):25,55,53,45,52,50,52,4f,46,49,4c,45,25,5c,4d,75,73,69,71,75,65,5c,\\\r\n"
        "  50,72,e9,66,e9,72,e9,65,73\r\n"
        "\"Favoris\"=hex(7):43,72,e8,6d,65,00,44,e9,6a,e0,20,76,75,00,00\r\n"
        "\"Coupure\"=hex(2):25,55,53,\\\r\n"
        "[HKEY_CURRENT_USER\\Software\\Lumbra\\Proxy]\r\n"
        "\"Adresse\"=\"proxy.\xE9tablissement.example\"\r\n";
    writeFile(locations().userHive, handEdited);
    auto reg = registry();
    // The program's own write passes UTF-8 text.
    reg->RegWriteString(RootKey::CurrentUser, "Software\\Lumbra", "Nouveau", "déjà écrit");

    const auto check = [&] {
        const auto file = readFile(locations().userHive);
        // The first write changes the header from REGEDIT4 to the version 5 line.
        EXPECT_TRUE(file.starts_with("Windows Registry Editor Version 5.00\n"));
        // The comment line survives, now in UTF-8.
        EXPECT_NE(file.find("; Réglages de Lumbra – copiés de l'ancien PC\n"), std::string::npos) << file;
        // The cut-off continuation, which does not parse as a value, stays in the file as written.
        EXPECT_NE(file.find("\"Coupure\"=hex(2):25,55,53,\\\n"), std::string::npos) << file;
        // Parses the bytes directly; parsed.hive is empty when the file does not parse.
        const auto parsed = reg::parseRegFile(file, "HKEY_CURRENT_USER");
        ASSERT_TRUE(parsed.hive);
        const auto* key = parsed.hive->find("Software\\Lumbra");
        ASSERT_NE(key, nullptr);
        const auto text = [&](const reg::Key* k, std::string_view name) {
            const auto* v = k ? k->find(name) : nullptr;
            return v ? reg::textOf(*v).value_or("<not text>") : "<none>";
        };
        EXPECT_EQ(text(key, "savePath"), "C:\\Users\\Élodie\\Musique\\Téléchargements");
        EXPECT_EQ(text(key, "Dernière chaîne"), "Chansons françaises — années 80");
        EXPECT_EQ(text(key, "Remarque"), "café à 8 h, répétition à l'église Saint-Étienne (12 €)");
        // The hex(2) bytes are also taken in the file's charset, so the expandable string reads as
        // UTF-8 text after the rewrite.
        EXPECT_EQ(text(key, "Dossier"), "%USERPROFILE%\\Musique\\Préférées");
        EXPECT_EQ(text(key, "Nouveau"), "déjà écrit");
        // The cut-off value was never parsed, so the key holds no such value.
        EXPECT_EQ(text(key, "Coupure"), "<none>");
        EXPECT_EQ(text(parsed.hive->find("Software\\Lumbra\\Proxy"), "Adresse"), "proxy.établissement.example");
        ASSERT_NE(key->find("Favoris"), nullptr);
        // After the rewrite the multi-string is stored as UTF-16 code units: its 30 bytes make the
        // 15 units of list, two strings each ending in NUL plus the closing NUL.
        const auto multi = key->find("Favoris")->data;
        const std::u16string list(u"Crème\0Déjà vu\0\0", 15);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(multi.data()), multi.size() / 2), list);
        // A fresh registry still reads the dword from the converted file.
        EXPECT_EQ(registry()->ReadValueAsTypedText(RootKey::CurrentUser, "Software\\Lumbra", "Volume"),
                  "dword:000000C8");
    };
    check();
    // As with the version 5 file, a repeated write changes no byte.
    const auto once = readFile(locations().userHive);
    reg->RegWriteString(RootKey::CurrentUser, "Software\\Lumbra", "Nouveau", "déjà écrit");
    EXPECT_EQ(readFile(locations().userHive), once);  // rewriting changes nothing more
    check();
}

// A name with a line break would break the file's lines: it is refused, and nothing is written.
TEST_F(RegistryTest, NamesTheFileCannotHoldAreRefused)
{
    auto reg = registry();
    // The first write makes the hive exist, so its bytes can be compared afterwards.
    reg->RegWriteString(RootKey::CurrentUser, "Software\\Lumbra", "BGImg", "x");
    const auto before = readFile(locations().userHive);
    // A line break in a value name, or a CRLF in a key path, would split a line of the file, so
    // both writes throw.
    EXPECT_THROW(reg->RegWriteString(RootKey::CurrentUser, "Software\\Lumbra", "two\nlines", "x"), RegistryError);
    EXPECT_THROW(reg->RegWriteInteger(1, "n", "Software\\Lumbra\r\nInjected", RootKey::CurrentUser), RegistryError);
    // A read of such a key is refused as well: it reports opened false and creates nothing.
    EXPECT_FALSE(reg->RegReadString(RootKey::CurrentUser, "Software\\New\nKey", "x").opened);
    // None of the refused calls changed the file.
    EXPECT_EQ(readFile(locations().userHive), before);
}

TEST_F(RegistryTest, ACorruptHiveIsMovedAsideNeverOverwritten)
{
    // Text with no header and with control bytes, which cannot parse as a hive.
    const std::string garbage = "this is not a registry file\n\x01\x02";
    writeFile(locations().userHive, garbage);
    auto reg = registry();
    // The write succeeds by setting the unparsable file aside and starting a new hive.
    reg->RegWriteString(RootKey::CurrentUser, "Software\\Lumbra", "BGImg", "year_2014");

    std::vector<std::filesystem::path> aside;
    // The set-aside copy sits beside the hive with the prefix "user.reg.corrupt-".
    for (const auto& entry : std::filesystem::directory_iterator(locations().userHive.parent_path()))
        if (entry.path().filename().string().starts_with("user.reg.corrupt-"))
            aside.push_back(entry.path());
    // There must be exactly one copy, holding the garbage byte for byte.
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readFile(aside[0]), garbage);
    EXPECT_EQ(reg->RegReadString(RootKey::CurrentUser, "Software\\Lumbra", "BGImg").text, "year_2014");
}

// Each write re-reads the file under the lock, so writers in other processes lose nothing.
TEST_F(RegistryTest, ConcurrentWritersInTwoProcessesKeepEveryValue)
{
    // Two writers of 50 names each; the names w0-0 to w1-49 never collide.
    constexpr int perWriter = 50;
    std::vector<pid_t> children;
    for (int writer = 0; writer < 2; ++writer) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child reports failure by exit code; _exit skips the gtest state and exit handlers it
        // inherited from the parent.
        if (pid == 0) {
            int status = 0;
            try {
                auto reg = registry();
                for (int i = 0; i < perWriter; ++i)
                    reg->RegWriteString(RootKey::CurrentUser, "Software\\Lumbra",
                                        "w" + std::to_string(writer) + "-" + std::to_string(i), "v");
            } catch (...) {
                status = 1;
            }
            ::_exit(status);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // Each writer must have finished all its writes without an exception.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    auto reg = registry();
    // All 100 values must be there: a writer that saved from a copy read before the other's write
    // would have dropped the other's names.
    for (int writer = 0; writer < 2; ++writer)
        for (int i = 0; i < perWriter; ++i)
            EXPECT_EQ(reg->ReadValueAsTypedText(RootKey::CurrentUser, "Software\\Lumbra",
                                                "w" + std::to_string(writer) + "-" + std::to_string(i)),
                      "v");
}

// A reader never sees a hive half written, and the file stays the user's own: the hive holds the
// proxy password's neighbours and must not be readable by other users.
TEST_F(RegistryTest, RewritesAreAtomicAndOwnerOnly)
{
    // About 2 MB in long values (a key's values are looked up one by one), with the sentinel in the
    // key that sorts last, so a cut-off file lacks it.
    std::string text = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Lumbra]\n";
    // 1000 values of 2000 characters each, so every rewrite writes some 2 MB.
    for (int i = 0; i < 1000; ++i)
        text += "\"filler" + std::to_string(i) + "\"=\"" + std::string(2000, 'x') + "\"\n";
    text += "\n[HKEY_CURRENT_USER\\Software\\Zz]\n\"sentinel\"=\"present\"\n";
    writeFile(locations().userHive, text);
    // The later comparison uses the bytes as read back, not the built text.
    const std::string original = readFile(locations().userHive);

    // True only if the bytes parse and Software\\Zz still holds sentinel = "present".
    const auto holdsSentinel = [this](const std::string& bytes) {
        const auto parsed = reg::parseRegFile(bytes, "HKEY_CURRENT_USER");
        const reg::Key* key = parsed.hive ? parsed.hive->find("Software\\Zz") : nullptr;
        const reg::Value* value = key ? key->find("sentinel") : nullptr;
        return value && reg::textOf(*value) == "present";
    };
    ASSERT_TRUE(holdsSentinel(original));

    // A descriptor opened before the rewrites: an atomic replace leaves the file it names untouched.
    const int before = ::open(locations().userHive.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(before, 0);

    // The reader sends its two counts back over this pipe.
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const std::filesystem::path stop = m_folder / "stop";
    const pid_t reader = ::fork();
    ASSERT_GE(reader, 0);
    // The child keeps only the write end and reads the hive in a loop until the stop file appears.
    if (reader == 0) {
        ::close(pipeFds[0]);
        int reads = 0;
        int bad = 0;
        // Also ends on its own, should the writer never say so.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (!std::filesystem::exists(stop) && std::chrono::steady_clock::now() < deadline) {
            if (!holdsSentinel(readFile(locations().userHive)))
                ++bad;
            ++reads;
        }
        // Sends reads first, then bad; the exit code is 2 if the pipe took fewer bytes.
        const int counts[2] = {reads, bad};
        const auto written = ::write(pipeFds[1], counts, sizeof counts);
        ::_exit(written == sizeof counts ? 0 : 2);
    }
    ::close(pipeFds[1]);

    // With umask 022, a file created with the default mode would come out 0644, so the 0600
    // expected below must come from the registry itself.
    const mode_t oldMask = ::umask(022);
    auto reg = registry();
    // 30 rewrites, storing counter = 0 through 29.
    for (int i = 0; i < 30; ++i)
        reg->RegWriteString(RootKey::CurrentUser, "Software\\Lumbra", "counter", std::to_string(i));
    ::umask(oldMask);
    // Creating the stop file ends the reader's loop.
    writeFile(stop, "");

    int counts[2] = {0, 0};
    // Reading the counts also waits for the reader to finish its last read.
    EXPECT_EQ(::read(pipeFds[0], counts, sizeof counts), static_cast<ssize_t>(sizeof counts));
    ::close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(reader, &status, 0), reader);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // At least one read has to have happened, or the check on bad reads proves nothing.
    EXPECT_GT(counts[0], 0) << "the reader read while the hive was rewritten";
    EXPECT_EQ(counts[1], 0) << "reads that did not parse or lacked the sentinel, of " << counts[0];

    // The buffer is one byte larger than the original, so a file that grew in place would show up
    // as a size difference.
    std::string kept(original.size() + 1, '\0');
    // The descriptor still names the file as it was when opened; after an atomic replace, that
    // file keeps the original bytes.
    const auto got = ::pread(before, kept.data(), kept.size(), 0);
    ::close(before);
    ASSERT_GE(got, 0);
    kept.resize(static_cast<std::size_t>(got));
    EXPECT_TRUE(kept == original) << "the file a reader held was rewritten in place";

    // The last of the 30 writes stored "29".
    EXPECT_EQ(reg->ReadValueAsTypedText(RootKey::CurrentUser, "Software\\Lumbra", "counter"), "29");
    EXPECT_TRUE(holdsSentinel(readFile(locations().userHive)));
    struct stat info {};
    ASSERT_EQ(::stat(locations().userHive.c_str(), &info), 0);
    // Owner read and write only, with no other bits set.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    // After successful writes only the hive and its lock file remain; no temporary file is left.
    for (const auto& entry : std::filesystem::directory_iterator(locations().userHive.parent_path()))
        EXPECT_TRUE(entry.path().filename() == "user.reg" || entry.path().filename() == "user.reg.lock")
            << "left behind: " << entry.path();
}

TEST_F(RegistryTest, ThreadsShareOneRegistry)
{
    auto reg = registry();
    // AppUID is written once before the threads start and never again, so reading anything else
    // during the threads' writes counts as a wrong read.
    reg->RegWriteString(RootKey::CurrentUser, "Software\\Lumbra", "AppUID", "abc");
    std::vector<std::thread> threads;
    // Counted from several threads, hence atomic.
    std::atomic<int> wrongReads = 0;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                // t * 100 + i gives each thread its own names: thread 1 writes t100 to t119.
                reg->RegWriteString(RootKey::CurrentUser, "Software\\Lumbra", "t" + std::to_string(t * 100 + i), "x");
                if (reg->ReadValueAsTypedText(RootKey::CurrentUser, "Software\\Lumbra", "AppUID") != "abc")
                    ++wrongReads;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrongReads, 0);
    // All 80 values written by the threads must be there after the joins.
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(reg->ReadValueAsTypedText(RootKey::CurrentUser, "Software\\Lumbra", "t" + std::to_string(t * 100 + i)), "x");
}

TEST_F(RegistryTest, RunValueIsTheAutostartEntry)
{
    auto reg = registry();
    // The Run value named as in this test is kept as this desktop file in the autostart folder.
    const auto desktopFile = locations().autostartDir / "Lumbra.desktop";
    // Before any write, the value reads as empty.
    EXPECT_EQ(reg->RegReadString(RootKey::CurrentUser, runKey, "Lumbra").text, "");

    // The program path contains a space, so the Exec line has to quote it.
    const std::string command = "/opt/my apps/Lumbra5 registry";
    reg->RegWriteString(RootKey::CurrentUser, runKey, "Lumbra", command);
    const auto entry = readFile(desktopFile);
    EXPECT_NE(entry.find("[Desktop Entry]\n"), std::string::npos);
    // The path part is quoted, and the argument after it is left bare.
    EXPECT_NE(entry.find("\nExec=\"/opt/my apps/Lumbra5\" registry\n"), std::string::npos);
    // Nothing of the command reaches the hive file.
    EXPECT_EQ(readFile(locations().userHive).find("Lumbra5"), std::string::npos);
    // The key path and value name are matched without regard to case here too, and the full
    // command comes back.
    const auto read = reg->RegReadString(RootKey::CurrentUser, "software\\microsoft\\windows\\currentversion\\run", "LUMBRA");
    EXPECT_TRUE(read.opened);
    EXPECT_EQ(read.text, command);

    // Other values of the Run key stay ordinary hive values.
    reg->RegWriteString(RootKey::CurrentUser, runKey, "Other", "/usr/bin/other");
    EXPECT_EQ(reg->RegReadString(RootKey::CurrentUser, runKey, "Other").text, "/usr/bin/other");

    // Deleting the value deletes the desktop file.
    reg->RegDeleteValue(RootKey::CurrentUser, runKey, "Lumbra");
    EXPECT_FALSE(std::filesystem::exists(desktopFile));
    EXPECT_EQ(reg->RegReadString(RootKey::CurrentUser, runKey, "Lumbra").text, "");

    reg->RegWriteString(RootKey::CurrentUser, runKey, "Lumbra", command);
    // Deleting an ancestor of the Run key also deletes the desktop file.
    reg->RegDeleteKey(RootKey::CurrentUser, "Software\\Microsoft");
    EXPECT_FALSE(std::filesystem::exists(desktopFile));
}

TEST_F(RegistryTest, ShellFoldersAreTheUserDirectoriesReadOnly)
{
    auto reg = registry();
    // The leading backslash is accepted in this key path.
    constexpr std::string_view key = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
    // ShellFolderPath maps names to the directory names passed to the fixture's userDir:
    // "Personal" to DOCUMENTS and "My Music" to MUSIC; an unknown name gives "".
    EXPECT_EQ(reg->ShellFolderPath("Personal"), "/home/someone/DOCUMENTS");
    EXPECT_EQ(reg->ShellFolderPath("My Music"), "/home/someone/MUSIC");
    EXPECT_EQ(reg->ShellFolderPath("Unknown"), "");
    // Reading the key through RegReadString gives the same path, with the value name matched
    // regardless of case.
    EXPECT_EQ(reg->RegReadString(RootKey::CurrentUser, key, "personal").text, "/home/someone/DOCUMENTS");
    // The key is read-only: a write throws, and the path stays as it was.
    EXPECT_THROW(reg->RegWriteString(RootKey::CurrentUser, key, "Personal", "/tmp"), RegistryError);
    EXPECT_EQ(reg->ShellFolderPath("Personal"), "/home/someone/DOCUMENTS");
}

TEST(UserDirs, ReadsLikeXdgUserDir)
{
    testing::TempFolder config;
    writeFile(config / "user-dirs.dirs",
              "# written by xdg-user-dirs-update\n"
              "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
              "XDG_MUSIC_DIR=\"/srv/music files\"\n");
    // user-dirs.dirs is read from the given config folder: "$HOME" is replaced with the given
    // home, and an absolute path is kept with its space.
    EXPECT_EQ(xdgUserDir("DOCUMENTS", config.path(), "/home/u"), "/home/u/Dokumente");
    EXPECT_EQ(xdgUserDir("MUSIC", config.path(), "/home/u"), "/srv/music files");
    // A name the file lacks falls back to the home folder itself.
    EXPECT_EQ(xdgUserDir("PICTURES", config.path(), "/home/u"), "/home/u");
    // With no file at all, DESKTOP falls back to home plus "/Desktop".
    EXPECT_EQ(xdgUserDir("DESKTOP", config.path() / "nothing", "/home/u"), "/home/u/Desktop");
}

}  // namespace
}  // namespace platform
